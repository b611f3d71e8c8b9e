#pragma once
// The benchmark families of this program, registered for the databases that
// were given (see bench_form.h). Names: BM_<workload>/<case>.

namespace bench {

// BM_Display1000/show and /decipher_only; BM_ShowTask/small, /large and
// /large_read_only.
void RegisterDisplayBenchmarks();
// BM_OpenWindow/{first,first_cold,later}/{small,large}.
void RegisterOpenBenchmarks();

}  // namespace bench
