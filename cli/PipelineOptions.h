#pragma once
// The options every bulk subcommand takes: --jobs and --quiet.

#include <CLI/CLI.hpp>

namespace qel {

struct PipelineOptions {
    int jobs = 0;  // 0: one per usable CPU
    bool quiet = false;

    void addTo(CLI::App& sub);
    int workers() const;
};

}  // namespace qel
