#pragma once
// --encoding: the code page of pages (and fields) that neither declare one nor
// are valid UTF-8; else PageEncoding in the user's settings file; else
// windows-1252, as browsers read such pages in Western Europe and America.

#include "encodings/PageEncoding.h"

#include <CLI/CLI.hpp>

#include <string>

namespace qel {

struct EncodingOption {
    std::string name;

    void addTo(CLI::App& sub);
    // Throws SettingsError naming the option or the setting when qel does not
    // know the encoding.
    Encoding fallback() const;
};

}  // namespace qel
