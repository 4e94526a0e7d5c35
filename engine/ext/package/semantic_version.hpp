// Block versions are semantic versions (major.minor.patch, an optional
// pre-release after "-" and build after "+"), ordered by their precedence:
// build parts never count, and a pre-release comes before its release.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::ext {

struct SemanticVersion {
  // Decimal digits without leading zeros, of any length.
  std::string major;
  std::string minor;
  std::string patch;
  std::vector<std::string> pre_release;  // the dot-separated identifiers
};

// None for a text that is not a semantic version (leading zeros, empty
// identifiers, other characters).
std::optional<SemanticVersion> read_semantic_version(std::string_view text);

// Numbers by value, whatever their length.
std::strong_ordering version_number_order(std::string_view a, std::string_view b);
std::strong_ordering semantic_precedence(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tavoro::ext
