// Recognition over a group's method table through its index: exact names, the
// first row of a name winning, no access to the book before a name matches.
#include "db/groups/group_table.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

MethodIndex::MethodIndex(std::span<const MethodRun> runs) {
  // try_emplace keeps the first row of a name in table order.
  for (const MethodRun& run : runs) {
    for (const GroupMethod& row : run.rows) bodies_.try_emplace(row.name, row.body);
    for (std::string_view name : run.shared_names) bodies_.try_emplace(name, run.shared_body);
  }
}

std::optional<MethodBody> MethodIndex::recognise(std::string_view method) const {
  const auto found = bodies_.find(method);
  if (found == bodies_.end()) return std::nullopt;
  return found->second;
}

GroupOutcome serve_method_table(const MethodIndex& index, BooksContext& books,
                                std::string_view method, std::span<const core::Json> args) {
  const std::optional<MethodBody> body = index.recognise(method);
  if (!body || *body == nullptr) return std::optional<core::Json>{};
  core::Result<core::Json> reply = (*body)(books, method, args);
  if (!reply) return std::unexpected(std::move(reply).error());
  return std::optional<core::Json>{std::move(*reply)};
}

}  // namespace tavoro::db
