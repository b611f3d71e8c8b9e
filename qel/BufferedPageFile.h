#pragma once
// A page file (files/PageFile.h: owner-only, written under a temporary name
// and renamed into place when complete) fed through a buffer, so that many
// small pages reach the disk in a few large writes.

#include "PageFile.h"

#include <string>
#include <string_view>

class BufferedPageFile {
public:
    // Throws PageFileError naming the file and the reason.
    BufferedPageFile(const std::string& directory, const std::string& name);

    void write(std::string_view bytes);
    void finish();

private:
    void flush();

    PageFile FFile;
    std::string FBuffer;
};
