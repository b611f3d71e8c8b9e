/*
 * Gathers small writes in memory and passes them on in large ones, keeping their order.
 */
#include "cli/BufferedPageFile.h"

namespace qel {

namespace {

constexpr size_t BufferSize = size_t(256) << 10;

}  // namespace

BufferedPageFile::BufferedPageFile(const ExportDirectory& directory, const std::string& name)
    : FFile(directory, name) {}

void BufferedPageFile::write(std::string_view bytes) {
    if (FBuffer.size() + bytes.size() > BufferSize) flush();
    // Nothing is held at this point: with even one byte buffered, the sum above exceeded the limit
    // and flushed.
    if (bytes.size() >= BufferSize)
        FFile.write(bytes);
    else
        FBuffer.append(bytes);
}

void BufferedPageFile::flush() {
    if (!FBuffer.empty()) FFile.write(FBuffer);
    FBuffer.clear();
}

void BufferedPageFile::finish() {
    flush();
    FFile.finish();
}

}  // namespace qel
