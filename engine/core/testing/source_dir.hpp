// The repository folder the build was configured from, for tests and benchmarks
// that read the repository's own files (the interface's country packs, statement
// fixtures). Defined in the unit tavoro_test_path generates for tavoro_source_dir
// (cmake/TavoroTargets.cmake says why it is a unit of its own).
#pragma once

namespace tavoro::test_paths {

const char* source_dir();

}  // namespace tavoro::test_paths
