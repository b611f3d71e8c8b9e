#pragma once
// One file of an export (files/WholeFile.h): owner-only from its creation,
// kept out of view until complete, without a name where the export's
// directory allows it (ExportDirectory::unnamedFiles). Several may be written
// at the same time from different threads. Every failure throws FileError
// naming the file and the system's reason.

#include "files/WholeFile.h"

#include <string>
#include <string_view>

namespace qel {

class ExportDirectory;

class ExportFile : public WholeFile {
public:
    ExportFile(const ExportDirectory& directory, std::string name);

    // A whole file in one go.
    static void writeWhole(const ExportDirectory& directory, std::string name, std::string_view bytes);
};

}  // namespace qel
