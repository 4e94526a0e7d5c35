// Journal rows written straight into a test book, for reads that need posted
// entries before the entry writer is at hand: accounts, dimensions, entries
// with their lines (the schema's triggers keep entry_state and the daily
// totals), and a lock date in force.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

struct LineRow {
  std::string account;
  std::int64_t amount = 0;
  std::optional<std::string> memo = std::nullopt;
  std::optional<std::string> branch = std::nullopt;
  std::optional<std::string> department = std::nullopt;
  std::optional<std::string> project = std::nullopt;
};

struct EntryRow {
  std::string id;
  std::string date;
  std::string memo;
  std::vector<LineRow> lines;
  std::string source = "manual";
  std::optional<std::string> reverses_id = std::nullopt;
};

inline SqlValue optional_text(const std::optional<std::string>& text) {
  return sql_optional_text(text);
}

inline void run_sql(Connection& connection, std::string_view sql, SqlParams params = {}) {
  const auto done = sql_execute(connection, sql, params);
  ASSERT_TRUE(done) << sql << ": " << done.error().message;
}

inline void insert_account(Connection& connection, std::string id, std::string code,
                           std::string name, std::string type,
                           std::optional<std::string> role = std::nullopt) {
  run_sql(connection, "INSERT INTO accounts(id,code,name,type,role) VALUES(?,?,?,?,?)",
          {SqlValue(std::move(id)), SqlValue(std::move(code)), SqlValue(std::move(name)),
           SqlValue(std::move(type)), optional_text(role)});
}

inline void insert_dimension(Connection& connection, std::string id, std::string kind,
                             std::string code, bool archived = false, bool is_default = false) {
  run_sql(
      connection,
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES(?,?,?,?,?,?)",
      {SqlValue(std::move(id)), SqlValue(std::move(kind)), SqlValue(code), SqlValue(code + " name"),
       SqlValue(std::int64_t{archived ? 1 : 0}), SqlValue(std::int64_t{is_default ? 1 : 0})});
}

// Appended after the book's last entry in seq; the hashes are placeholders.
inline void insert_entry(Connection& connection, const EntryRow& entry) {
  run_sql(connection,
          "INSERT INTO entries(id,seq,date,memo,source,reverses_id,claim_id,created_at,prev_hash,"
          "hash) VALUES(?1,(SELECT COALESCE(MAX(seq),0)+1 FROM entries),?2,?3,?4,?5,'claim-0',"
          "'2024-03-01T09:30:00.000Z',?6,?6)",
          {SqlValue(entry.id), SqlValue(entry.date), SqlValue(entry.memo), SqlValue(entry.source),
           optional_text(entry.reverses_id), SqlValue(std::string(64, '0'))});
  std::int64_t line_no = 0;
  for (const LineRow& line : entry.lines) {
    run_sql(connection,
            "INSERT INTO entry_lines(entry_id,line_no,account_id,amount,memo,branch_id,"
            "department_id,project_id) VALUES(?,?,?,?,?,?,?,?)",
            {SqlValue(entry.id), SqlValue(++line_no), SqlValue(line.account), SqlValue(line.amount),
             optional_text(line.memo), optional_text(line.branch), optional_text(line.department),
             optional_text(line.project)});
  }
}

// The lines negated under a new entry that reverses the given one.
inline void insert_reversal(Connection& connection, const EntryRow& original, std::string id,
                            std::string date) {
  EntryRow reversal{std::move(id),  std::move(date), "Reversal of: " + original.memo,
                    original.lines, "reversal",      original.id};
  for (LineRow& line : reversal.lines) line.amount = -line.amount;
  insert_entry(connection, reversal);
}

// A lock claim, as locking the books to the date records it.
inline void lock_books_to(Connection& connection, const std::string& date) {
  run_sql(connection,
          "INSERT INTO doc_claims(id,node,action,effect_json,created_at) "
          "VALUES('lock-' || ?1,'node-1','lock',json_object('date',?1),'2024-03-01T09:30:00.000Z')",
          {SqlValue(date)});
}

// Money accounts of each role, a second bank, and the other sides.
inline void insert_money_chart(Connection& connection) {
  insert_account(connection, "acc-bank", "1010", "Equity Bank", "asset", "bank");
  insert_account(connection, "acc-bank2", "1020", "KCB Bank", "asset", "bank");
  insert_account(connection, "acc-cash", "1000", "Cash box", "asset", "cash");
  insert_account(connection, "acc-mpesa", "1030", "M-Pesa", "asset", "mobileMoney");
  insert_account(connection, "acc-sales", "4000", "Sales", "income", "sales");
  insert_account(connection, "acc-rent", "6100", "Rent", "expense");
  insert_account(connection, "acc-salaries", "6200", "Salaries", "expense", "salaries");
}

}  // namespace tavoro::db::test_support
