#pragma once
// An export file (ExportFile.h: owner-only, written without a name or under a
// hidden one and named when complete) fed through a buffer, so that many
// small pages reach the disk in a few large writes.

#include "cli/ExportFile.h"

#include <string>
#include <string_view>

namespace qel {

class BufferedPageFile {
public:
    // Throws FileError naming the file and the reason.
    BufferedPageFile(const ExportDirectory& directory, const std::string& name);

    void write(std::string_view bytes);
    void finish();

private:
    void flush();

    ExportFile FFile;
    std::string FBuffer;
};

}  // namespace qel
