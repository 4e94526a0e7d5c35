// The repository folder the build was configured from, for tests and benchmarks
// that read the repository's own files (the interface's country packs, statement
// fixtures). Defined in a source the build generates (tavoro_source_dir), so that
// the folder of one checkout is compiled into that one small unit and not into
// every test that reads a file: their objects are then the same in every
// checkout, and the compiler cache serves a fresh clone.
#pragma once

namespace tavoro::core::testing {

const char* source_dir();

}  // namespace tavoro::core::testing
