// Byte limits and required texts.
#include "db/base/text_rules.hpp"

#include "db/base/text_util.hpp"

namespace tavoro::db {

core::Status check_text_limit(std::string_view text, std::size_t max_bytes) {
  return core::check_text_length(text.size(), max_bytes);
}

core::Status check_required_text(std::string_view text, std::size_t max_bytes,
                                 std::string_view blank_message) {
  // The limit is tested on the text as given, outer white space included: with a limit of 2, "  a"
  // fails here although only one byte would be left after trimming.
  if (auto limited = check_text_limit(text, max_bytes); !limited) return limited;
  if (trim_white_space(text).empty()) return std::unexpected(core::invalid_input(blank_message));
  return {};
}

}  // namespace tavoro::db
