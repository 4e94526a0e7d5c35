// Recognition over a group's method table through its index: exact names, the
// first row of a name winning, no access to the book before a name matches.
#include "db/entry/groups/group_table.hpp"

#include <nlohmann/json.hpp>

#include "db/entry/bound_methods.hpp"

namespace tavoro::db {

MethodIndex::MethodIndex(std::span<const MethodNames> order) {
  for (const MethodNames& names : order) {
    for (std::string_view name : names) bodies_.try_emplace(name, bound_body(name));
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

std::vector<std::string_view> names_in_order(std::span<const MethodNames> order) {
  std::vector<std::string_view> names;
  for (const MethodNames& run : order) names.insert(names.end(), run.begin(), run.end());
  return names;
}

}  // namespace tavoro::db
