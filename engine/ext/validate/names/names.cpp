/*
 * Tests short names byte by byte, and hands version text to the semantic version reader, keeping
 * only whether it parsed.
 */
#include "ext/validate/names/names.hpp"

#include "ext/package/semantic_version.hpp"

namespace tavoro::ext {
namespace {

constexpr std::size_t kMaxSnakeNameBytes = 40;

bool snake_lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_snake_name(std::string_view text) {
  if (text.empty() || text.size() > kMaxSnakeNameBytes) return false;
  // The loop below accepts digits and underscores anywhere, so the stricter rules for both ends
  // are settled here: `2fleet` and `fleet_` stop at this line.
  if (text.front() < 'a' || text.front() > 'z' || text.back() == '_') return false;
  for (const char c : text) {
    if (!snake_lower_or_digit(c) && c != '_') return false;
  }
  return true;
}

bool is_semver(std::string_view text) {
  return read_semantic_version(text).has_value();
}

}  // namespace tavoro::ext
