/*
 * Hands WholeFile the directory's open descriptor and its settings for names and modes, so that
 * the files of one export follow the same rules.
 */
#include "cli/ExportFile.h"

#include "cli/ExportDirectory.h"

namespace qel {

namespace {

WholeFile::Options optionsFor(const ExportDirectory& directory) {
    WholeFile::Options options;
    options.unnamed = directory.unnamedFiles();
    options.setMode = directory.modeNeedsSetting();
    return options;
}

}  // namespace

// `name` is needed twice, so it is copied and not moved.
ExportFile::ExportFile(const ExportDirectory& directory, std::string name)
    : WholeFile(directory.descriptor(), name, directory.path() + '/' + name, optionsFor(directory)) {}

void ExportFile::writeWhole(const ExportDirectory& directory, std::string name, std::string_view bytes) {
    ExportFile file(directory, std::move(name));
    file.write(bytes);
    file.finish();
}

}  // namespace qel
