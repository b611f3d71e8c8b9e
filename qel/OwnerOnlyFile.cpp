/*
 * Gathers bytes in a buffer and passes them through flush and writeAll to a temporary file, which
 * finish renames into place. FDescriptor and FTemporary tell the destructor what is left to do: -1
 * means already closed, an empty name means nothing to unlink. Call finish once, after the last
 * write.
 */
#include "OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t BufferSize = size_t(256) << 10;

}  // namespace

OwnerOnlyFile::OwnerOnlyFile(const std::string& directory, const std::string& name)
    : FPath(directory + '/' + name), FTemporary(directory + "/." + name + ".XXXXXX")
{
    // mkstemp creates the file 0600, exclusively, under a fresh name.
    FDescriptor = mkostemp(FTemporary.data(), O_CLOEXEC);
    if (FDescriptor < 0) {
        const int error = errno;
        FTemporary.clear();
        fail("create", error);
    }
    FBuffer.reserve(BufferSize);
}

OwnerOnlyFile::~OwnerOnlyFile()
{
    if (FDescriptor >= 0)
        close(FDescriptor);
    if (!FTemporary.empty())
        unlink(FTemporary.c_str());
}

void OwnerOnlyFile::fail(const char* doing, int error)
{
    throw std::runtime_error("Cannot " + std::string(doing) + " " + FPath + ": " + std::strerror(error));
}

void OwnerOnlyFile::write(std::string_view bytes)
{
    if (FBuffer.size() + bytes.size() > BufferSize)
        flush();
    // The buffer is empty by now if these bytes are this large, so writing them directly keeps the
    // order. With 200 KiB buffered and 100 KiB coming, the buffer goes out and the new bytes take
    // its place.
    if (bytes.size() >= BufferSize)
        writeAll(bytes.data(), bytes.size());
    else
        FBuffer.append(bytes);
}

void OwnerOnlyFile::flush()
{
    writeAll(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
}

void OwnerOnlyFile::writeAll(const char* data, size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(FDescriptor, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", errno);
        }
        data += written;
        left -= size_t(written);
    }
}

void OwnerOnlyFile::finish()
{
    flush();
    const int descriptor = FDescriptor;
    // Cleared before close, so that the destructor does not close the same number again when close
    // or rename fails.
    FDescriptor = -1;
    if (close(descriptor) != 0)
        fail("write", errno);
    if (rename(FTemporary.c_str(), FPath.c_str()) != 0)
        fail("replace", errno);
    FTemporary.clear();
}
