// Dotted member paths over JSON replies.
#include "db/base/json_path.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

const core::Json* value_at_path(const core::Json& value, std::string_view path) {
  const core::Json* current = &value;
  if (path.empty()) return current;
  while (true) {
    const std::size_t dot = path.find('.');
    // Without a dot, dot is npos and substr takes all that is left, which makes this the last
    // piece.
    const std::string_view piece = path.substr(0, dot);
    if (!current->is_object()) return nullptr;
    const auto found = current->find(piece);
    if (found == current->end()) return nullptr;
    // Points into the caller's value, so the result lasts only as long as that value.
    current = &*found;
    if (dot == std::string_view::npos) return current;
    path.remove_prefix(dot + 1);
  }
}

}  // namespace tavoro::db
