#pragma once
// The main() of a benchmark program that runs its measurement once: an error
// ends the program with status 1, its message after the program's name.

#include "data/DataError.h"

#include <cstdio>
#include <exception>

namespace bench {

template <typename Run>
int runReportingErrors(const char* program, Run&& run) {
    try {
        run();
    } catch (const qel::data::DataError& e) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.text()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    return 0;
}

}  // namespace bench
