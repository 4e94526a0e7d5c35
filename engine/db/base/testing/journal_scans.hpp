// Tests only: which of the statements a trace saw read the whole journal. A
// preview, an undo or a write starts from what it touched (an entry's id, the
// entries after a sequence mark), so its plans search `entries` and
// `entry_lines` by a key and never walk every row of them: such a walk grows
// with the book, however small the change. A plan's SCAN counts when the
// statement did step through a full scan as it ran: the plan of a write
// also shows the foreign-key checks of a parent row's insert, which walk its
// children only while a deferred violation is outstanding, and a walk in key
// order cut off by LIMIT 1 steps through none.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/base/connection.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/statement_trace.hpp"

namespace tavoro::db::test_support {

inline bool is_journal_table(std::string_view table) {
  return table == "entries" || table == "entry_lines";
}

// The table a plan step's SCAN walks: the name it gives when that is a table,
// else the table of the index it walks, else the table the statement gave
// that alias ("FROM entry_lines l", "JOIN entries AS e").
inline std::string scanned_table(Connection& connection, std::string_view sql,
                                 std::string_view detail) {
  constexpr std::string_view kScan = "SCAN ";
  if (!detail.starts_with(kScan)) return "";
  std::string_view rest = detail.substr(kScan.size());
  const std::string name(rest.substr(0, rest.find(' ')));
  if (is_journal_table(name)) return name;
  if (const std::size_t index = rest.find("INDEX "); index != std::string_view::npos) {
    std::string_view index_name = rest.substr(index + 6);
    index_name = index_name.substr(0, index_name.find(' '));
    const auto table = query_scalar(connection, "SELECT tbl_name FROM sqlite_schema WHERE name=?",
                                    {std::string(index_name)});
    if (table && std::holds_alternative<std::string>(*table)) {
      return std::get<std::string>(*table);
    }
  }
  for (const std::string_view table : {"entries", "entry_lines"}) {
    for (const std::string_view joiner : {" ", " AS ", " as "}) {
      const std::string aliased = std::string(table) + std::string(joiner) + name;
      for (std::size_t at = sql.find(aliased); at != std::string_view::npos;
           at = sql.find(aliased, at + 1)) {
        const std::size_t end = at + aliased.size();
        const bool word_before =
            at > 0 && (std::isalnum(static_cast<unsigned char>(sql[at - 1])) || sql[at - 1] == '_');
        const bool word_after =
            end < sql.size() &&
            (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_');
        if (!word_before && !word_after) return std::string(table);
      }
    }
  }
  return name;
}

// Each distinct statement the trace saw whose plan walks every row of the
// journal, with that plan; a statement that no longer prepares is listed too,
// since its plan cannot be seen.
inline std::vector<std::string> journal_scans(Connection& connection, const StatementTrace& trace) {
  std::vector<std::string> found;
  // A copy: the plans asked for below are statements the trace records too.
  const std::vector<std::string> texts = trace.texts();
  std::set<std::string_view> seen;
  for (const std::string& sql : texts) {
    if (sql.starts_with("--") || !seen.insert(sql).second) continue;
    if (trace.full_scan_steps(sql) == 0) continue;
    std::string plan;
    bool scans = false;
    const auto step = [&](RowMap&& row) -> core::Result<RowFlow> {
      const std::string_view detail = TAVORO_TRY(row_str(row, "detail"));
      plan += "\n  " + std::string(detail);
      scans = scans || is_journal_table(scanned_table(connection, sql, detail));
      return RowFlow::Continue;
    };
    const core::Status explained =
        query_each_row(connection, "EXPLAIN QUERY PLAN " + sql, {}, step);
    if (!explained) {
      found.push_back(sql + "\n  (no plan: " + explained.error().message + ")");
    } else if (scans) {
      found.push_back(sql + plan);
    }
  }
  return found;
}

// Each statement the trace saw one run of which took `steps` steps or more,
// with the most it took. On a journal of that many rows more than the test's
// own, a statement that reads the journal from what it touched stays far
// below: a wide search by date, which a plan's SCAN does not show, does not.
inline std::vector<std::string> statements_of_many_steps(const StatementTrace& trace,
                                                         std::int64_t steps) {
  std::vector<std::string> found;
  for (const auto& [sql, most] : trace.most_steps()) {
    if (most >= steps) found.push_back(sql + "\n  " + std::to_string(most) + " steps");
  }
  return found;
}

}  // namespace tavoro::db::test_support
