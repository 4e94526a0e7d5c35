// Recognition over a group's method table: straight exact comparisons in table
// order, with no allocation and no access to the book before a name matches.
#include "db/groups/group_table.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

std::optional<MethodBody> recognise_method(std::span<const MethodRun> runs,
                                           std::string_view method) {
  for (const MethodRun& run : runs) {
    for (const GroupMethod& row : run.rows) {
      if (row.name == method) return row.body;
    }
    for (std::string_view name : run.shared_names) {
      if (name == method) return run.shared_body;
    }
  }
  return std::nullopt;
}

GroupOutcome serve_method_table(std::span<const MethodRun> runs, BooksContext& books,
                                std::string_view method, std::span<const core::Json> args) {
  const std::optional<MethodBody> body = recognise_method(runs, method);
  if (!body || *body == nullptr) return std::optional<core::Json>{};
  core::Result<core::Json> reply = (*body)(books, method, args);
  if (!reply) return std::unexpected(std::move(reply).error());
  return std::optional<core::Json>{std::move(*reply)};
}

}  // namespace tavoro::db
