/*
 * Refuses text that is blank or longer than a byte limit, giving one error for both cases.
 */
#include "db/ai/text_within.hpp"

namespace tavoro::db {

core::Status require_text_within(std::string_view text, std::size_t limit_bytes) {
  const bool blank = text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
  if (blank || text.size() > limit_bytes) {
    return std::unexpected(core::invalid_input(kAiTextWithin));
  }
  return {};
}

}  // namespace tavoro::db
