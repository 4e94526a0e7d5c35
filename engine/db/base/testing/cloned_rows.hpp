// Tests and benchmarks only: a table made large by one insert, each new row a
// copy of one the engine wrote, so that a list many times what a change
// touches is as readable as the row it was copied from.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "db/base/connection.hpp"
#include "db/base/store.hpp"

namespace tavoro::db::test_support {

// Column names to the SQL of their value in the copy numbered i (0 to count -
// 1), which may name the copied row's columns as r.<column>.
using ClonedColumns = std::map<std::string, std::string, std::less<>>;

// The insert of `count` copies of the row `id` of `table`, each column as the
// row has it but those `changed` gives; nothing when the table has no columns
// or the schema cannot be read.
inline std::optional<std::string> clone_rows_sql(Connection& connection, std::string_view table,
                                                 std::string_view id, std::int64_t count,
                                                 const ClonedColumns& changed) {
  const auto columns =
      query_all_rows(connection, "SELECT name FROM pragma_table_info(?)", {std::string(table)});
  if (!columns || columns->empty()) return std::nullopt;
  std::string names;
  std::string values;
  for (const RowMap& column : *columns) {
    const auto name = row_str(column, "name");
    if (!name) return std::nullopt;
    const std::string text(*name);
    const auto change = changed.find(text);
    names += (names.empty() ? "" : ",") + text;
    values +=
        (values.empty() ? "" : ",") + (change == changed.end() ? "r." + text : change->second);
  }
  return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
         std::to_string(count - 1) + ") INSERT INTO " + std::string(table) + "(" + names +
         ") SELECT " + values + " FROM n, " + std::string(table) + " r WHERE r.id='" +
         std::string(id) + "'";
}

}  // namespace tavoro::db::test_support
