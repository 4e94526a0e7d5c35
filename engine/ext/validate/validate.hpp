// Judging a block manifest: the one entry through which every caller
// (inspection, reading a package to install it, the rebuild of the installed
// index, applying a synced transition) learns what is wrong with a manifest.
// It never fails: every problem is a finding, and each caller decides what
// the findings mean. It reads nothing but its inputs, so the same inputs
// always give the same findings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ext/finding.hpp"
#include "ext/golden_test.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

// The manifest text a validation reads at most; a longer one is refused
// before it is read.
inline constexpr std::size_t kMaxManifestTextBytes = 524'288;

struct ValidationInput {
  std::string_view text;                         // UTF-8 JSON text
  std::optional<std::vector<GoldenTest>> tests;  // the package's, when there is a package
};

struct ValidateOptions {
  std::uint64_t stage_cap = kMaxFindingsPerStage;
  // Blocks signed by the maker may use the names reserved for the maker's own.
  bool allow_reserved_names = false;
};

struct ValidationResult {
  std::vector<Finding> findings;     // in listing order
  std::optional<Manifest> manifest;  // absent when the text did not read that far
};

ValidationResult validate_manifest(const ValidationInput& input, const Capabilities& catalogue,
                                   const ValidateOptions& options);

}  // namespace tavoro::ext
