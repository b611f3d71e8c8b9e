#pragma once
// One output file of qel, written owner-only (0600) under a temporary name in
// its directory and renamed over its name only when complete, so that an
// interrupted or failed run never leaves a partial file under the real name
// (and an existing file of that name stays whole until then). A file not
// finished is removed when the object goes.
//
// Writes are gathered in a buffer and go to the disk in large pieces.

#include <string>
#include <string_view>

class OwnerOnlyFile {
public:
    // Creates the temporary file in `directory`. Throws std::runtime_error
    // naming the file and the system's reason.
    OwnerOnlyFile(const std::string& directory, const std::string& name);
    ~OwnerOnlyFile();
    OwnerOnlyFile(const OwnerOnlyFile&) = delete;
    OwnerOnlyFile& operator=(const OwnerOnlyFile&) = delete;

    void write(std::string_view bytes);
    // Writes what is left, closes and renames; the file is in place when this returns.
    void finish();

private:
    void flush();
    void writeAll(const char* data, size_t size);
    [[noreturn]] void fail(const char* doing, int error);

    std::string FPath;
    std::string FTemporary;
    int FDescriptor = -1;
    std::string FBuffer;
};
