// Group 4: stock, sync, group and import, with the meta methods. Its bodies land
// with their domains; until then it serves only what is built.
#include <nlohmann/json.hpp>

#include "db/command_group.hpp"

namespace tavoro::db {

GroupOutcome stock_sync_group_commands(BooksContext&, std::string_view,
                                       std::span<const core::Json>) {
  return std::optional<core::Json>{};
}

}  // namespace tavoro::db
