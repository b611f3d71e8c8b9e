/*
 * Adds the --jobs and --quiet options to a subcommand and turns the jobs value, where 0 means the
 * default, into a thread count.
 */
#include "cli/PipelineOptions.h"

#include "search/Pipeline.h"

namespace qel {

void PipelineOptions::addTo(CLI::App& sub) {
    sub.add_option("-j,--jobs", jobs, "Deciphering threads (default: one per CPU this process may use)")
        ->check(CLI::Range(1, 1024));
    sub.add_flag("-q,--quiet", quiet, "No progress line");
}

int PipelineOptions::workers() const {
    return jobs > 0 ? jobs : defaultJobs();
}

}  // namespace qel
