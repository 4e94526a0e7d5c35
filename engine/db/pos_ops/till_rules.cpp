/*
 * Turns loosely typed input and lookups into plain values for the till operations, with failures
 * passed back as results instead of thrown.
 */
#include "db/pos_ops/till_rules.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "db/approvals/branch_scope.hpp"

namespace tavoro::db {

const AuditAction kAuditPosOverride{"pos.override", kAuditOpen};

core::Result<double> till_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

// A null value counts as no row, so the query should select a column that cannot be null.
core::Result<bool> till_row_exists(BooksContext& books, std::string_view sql, std::string_view id) {
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, sql, {std::string(id)}));
  return !std::holds_alternative<std::monostate>(found);
}

// Null and an empty list differ: no scope gives null, while a scope without branches gives "[]",
// which names no branch at all.
SqlValue branch_scope_param(const BooksContext& books) {
  const std::optional<std::span<const std::string>> scope = session_branch_scope(books);
  if (!scope) return SqlValue{};
  core::Json ids = core::Json::array();
  for (const std::string& id : *scope) ids.push_back(id);
  return SqlValue{ids.dump()};
}

}  // namespace tavoro::db
