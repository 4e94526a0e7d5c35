/*
 * Narrows a list read to given ids by turning an optional `ids` argument into a WHERE clause with
 * one bound parameter. read_named_ids gives the ids or nothing, require_ids_alone refuses them
 * beside another filter, and where_id_in adds the clause with the JSON text from named_ids_param.
 * One placeholder serves a list of any length.
 */
#include "db/base/named_rows.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"

namespace tavoro::db {
namespace {

struct NamedIds {
  std::optional<std::vector<std::string>> ids;
};

constexpr auto record_fields(core::RecordTag<NamedIds>) {
  return core::fields(core::member<&NamedIds::ids, core::as_text_list>("ids"));
}

}  // namespace

core::Result<std::optional<std::vector<std::string>>> read_named_ids(const core::Json& argument) {
  if (!argument.is_object() || !argument.contains("ids"))
    return std::optional<std::vector<std::string>>();
  // Only `ids` goes on to the checked read: {"today": "x", "ids": ["a"]} is checked as {"ids":
  // ["a"]}.
  const core::Json ids_alone = {{"ids", argument["ids"]}};
  NamedIds named = TAVORO_TRY(core::read_checked_record<NamedIds>(ids_alone));
  return std::move(named.ids);
}

core::Result<SqlValue> named_ids_param(std::span<const std::string> ids) {
  std::string text =
      TAVORO_TRY(compact_json_text(core::Json(std::vector<std::string>(ids.begin(), ids.end()))));
  return SqlValue(std::move(text));
}

core::Status where_id_in(std::string& sql, std::vector<SqlValue>& params, std::string_view column,
                         std::span<const std::string> ids) {
  // Made before `sql` is touched, so a failure here leaves both statement and parameters as they
  // were.
  SqlValue named = TAVORO_TRY(named_ids_param(ids));
  sql += " WHERE " + std::string(column) + " IN (SELECT value FROM json_each(?))";
  params.push_back(std::move(named));
  return {};
}

core::Status require_ids_alone(const std::optional<std::vector<std::string>>& ids,
                               bool other_filter, std::string_view records,
                               std::string_view filter) {
  // An empty list still counts as given, since the optional is tested and not its size.
  if (!ids || !other_filter) return {};
  return std::unexpected(core::invalid_input("Give the " + std::string(records) + "' ids or " +
                                             std::string(filter) + ", not both"));
}

}  // namespace tavoro::db
