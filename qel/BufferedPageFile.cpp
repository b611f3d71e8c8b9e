/*
 * Gathers small writes up to 256 KiB and hands them on in order; finish() has to be called, since
 * destruction drops what is still buffered.
 */
#include "BufferedPageFile.h"

#include <QString>

namespace {

constexpr size_t BufferSize = size_t(256) << 10;

}  // namespace

BufferedPageFile::BufferedPageFile(const std::string& directory, const std::string& name)
    : FFile(QString::fromStdString(directory + '/' + name))
{
}

void BufferedPageFile::write(std::string_view bytes)
{
    // Flushing first keeps the order when a large piece bypasses the buffer.
    if (FBuffer.size() + bytes.size() > BufferSize)
        flush();
    if (bytes.size() >= BufferSize)
        FFile.write(bytes.data(), qint64(bytes.size()));
    else
        FBuffer.append(bytes);
}

void BufferedPageFile::flush()
{
    if (!FBuffer.empty())
        FFile.write(FBuffer.data(), qint64(FBuffer.size()));
    FBuffer.clear();
}

void BufferedPageFile::finish()
{
    flush();
    FFile.finish();
}
