// Block versions are semantic versions (major.minor.patch, an optional
// pre-release after "-" and build after "+"), ordered by their precedence:
// build parts never count, and a pre-release comes before its release.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::ext {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // the dot-separated identifiers
};

// None for a text that is not a semantic version (leading zeros, empty
// identifiers, numbers past 64 bits, other characters).
std::optional<SemanticVersion> read_semantic_version(std::string_view text);

std::strong_ordering semantic_precedence(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tavoro::ext
