#include "db/ai/page_cursor.hpp"

#include <nlohmann/json.hpp>

#include "core/compact_json.hpp"

namespace tavoro::db {

std::string page_cursor_text(const core::Json& parts) {
  return core::compact_json(parts);
}

core::Result<core::Json> page_cursor_parts(std::string_view text, std::size_t count) {
  core::Json parts = core::parse_json(text);
  if (!parts.is_array() || parts.size() != count) {
    return std::unexpected(core::invalid_input(kUseTheCursor));
  }
  return parts;
}

}  // namespace tavoro::db
