// Bundle versions: Semantic Versioning 2.0.0 texts, their normalised form and
// their order. Precedence is the standard's; at equal precedence the build
// metadata decides, so two versions are equal only when all five parts are.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::desktop::screens {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // identifiers between "-" and "+"
  std::vector<std::string> build;        // identifiers after "+"

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }
};

// Nothing for a text that is not a version: no leading "v", no spaces, no
// leading zeros in numbers, no empty identifiers, numbers within 64 bits.
std::optional<Version> parse_version(std::string_view text);

// major.minor.patch, then "-" and the pre-release identifiers, then "+" and the
// build metadata ("1.4.0", "2.0.0-rc.1+exp.sha.5114f85").
std::string version_text(const Version& version);

}  // namespace tavoro::desktop::screens
