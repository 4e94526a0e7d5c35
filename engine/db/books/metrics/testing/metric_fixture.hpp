// A small book for metric tests: a company in Kenya shillings, a chart with
// money, income, expense, VAT and payroll accounts, and entries written straight
// into the journal (with contacts and branches) so every figure can be checked
// by hand. Statement lines, budgets and asset events are written the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

// One journal line, filled by position, so `{"sales", -1000, "ann", "b1"}` sets account, amount,
// contact and branch. The amount is signed, in minor units. Nothing here checks that the lines of
// an entry sum to zero; the test that writes them must balance them.
struct MetricLine {
  std::string account;
  std::int64_t amount = 0;
  std::optional<std::string> contact = std::nullopt;
  std::optional<std::string> branch = std::nullopt;
};

// Also filled by position: `reverses` stays last so that ordinary entries can leave it out.
struct MetricEntry {
  std::string id;
  std::string date;
  std::string source;
  std::vector<MetricLine> lines;
  std::optional<std::string> reverses = std::nullopt;
};

// (key joined by "|", value_minor) of each row, in order.
using RowValues = std::vector<std::pair<std::string, std::int64_t>>;

class MetricTest : public DispatchTest {
 public:
  // The base set-up runs first because the inserts below need its database. Account ids are plain
  // words, so a test's lines and its expected keys can name them directly.
  void SetUp() override {
    DispatchTest::SetUp();
    exec(R"(INSERT INTO meta(key,value) VALUES('company','{"name":"Duka","packId":"ke",)"
         R"("packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
         R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":"2024-01-01","lockDate":null}'))");
    // Services, rent and supplies have no role, while sales and salaries do, so a figure chosen by
    // role can be told from one chosen by account type.
    exec(
        "INSERT INTO accounts(id,code,name,type,role) VALUES"
        "('bank','1010','Bank','asset','bank'),('cash','1000','Cash','asset','cash'),"
        "('stock','1200','Stock','asset','inventory'),('vat_in','1300','VAT "
        "in','asset','vatInput'),"
        "('vat_out','2100','VAT out','liability','vatOutput'),"
        "('paye','2200','PAYE','liability','payePayable'),"
        "('sales','4000','Sales','income','sales'),('services','4100','Services','income',NULL),"
        "('rent','6000','Rent','expense',NULL),('supplies','6100','Supplies','expense',NULL),"
        "('salaries','6200','Salaries','expense','salaries')");
    exec("INSERT INTO dimensions(id,kind,code,name) VALUES('b1','branch','B1','Town')");
  }

  // The ledger every test starts from (amounts in minor units):
  //   e1 2024-01-10 invoice: bank 1160, sales -1000 (ann, b1), VAT out -160
  //   e2 2024-01-15 bill:    rent 300 (land), supplies 700 (land), VAT in 160, bank -1160
  //   e3 2024-02-05 payroll: salaries 500 (emp), bank -400, PAYE -100
  //   e4 2024-02-20 manual:  cash 200, services -200
  //   e5 2024-02-10 manual:  supplies 50, cash -50; e6 2024-02-28 reverses e5
  void post_ledger() {
    // Each entry sums to zero, here 1160 - 1000 - 160. Over the whole ledger income is 1200 (sales
    // 1000, services 200) and expenses are 1500 (rent 300, supplies 700, salaries 500), leaving
    // bank at -400 and cash at 200. Adding or changing an entry moves these totals for every test
    // that calls this.
    post({"e1",
          "2024-01-10",
          "invoice",
          {{"bank", 1160}, {"sales", -1000, "ann", "b1"}, {"vat_out", -160}}});
    post({"e2",
          "2024-01-15",
          "bill",
          {{"rent", 300, "land"}, {"supplies", 700, "land"}, {"vat_in", 160}, {"bank", -1160}}});
    post({"e3",
          "2024-02-05",
          "payroll",
          {{"salaries", 500, "emp"}, {"bank", -400}, {"paye", -100}}});
    post({"e4", "2024-02-20", "manual", {{"cash", 200}, {"services", -200}}});
    // Posted after e4 but dated before it, so the order of `seq` differs from the order of dates.
    post({"e5", "2024-02-10", "manual", {{"supplies", 50}, {"cash", -50}}});
    // Names e5 as the entry it reverses, so e5 is written first. Both fall in February, where
    // supplies and cash from the pair net to zero.
    post({"e6", "2024-02-28", "reversal", {{"supplies", -50}, {"cash", 50}}, "e5"});
  }

  // Writes the entry row before its lines, since the lines refer to it by id.
  void post(const MetricEntry& entry) {
    // `seq` is one more than the highest stored, starting at 1 in an empty journal, so the order
    // of calls decides it, not the date. Both hash columns take the same parameter: entries
    // written here carry filler, not a computed chain.
    run("INSERT INTO entries(id,seq,date,memo,source,reverses_id,claim_id,created_at,prev_hash,"
        "hash) VALUES(?1,(SELECT COALESCE(MAX(seq),0)+1 FROM entries),?2,'Test entry',?3,?4,"
        "'claim-0','2024-03-01T09:30:00.000Z',?5,?5)",
        {SqlValue(entry.id), SqlValue(entry.date), SqlValue(entry.source),
         sql_optional_text(entry.reverses), SqlValue(std::string(64, '0'))});
    std::int64_t line_no = 0;
    for (const MetricLine& line : entry.lines) {
      // `entry_date` is filled only for a line with a contact and is null otherwise. In e1 the
      // sales line gets 2024-01-10 and the bank line gets null.
      run("INSERT INTO entry_lines(entry_id,line_no,account_id,amount,contact_id,branch_id,"
          "entry_date) VALUES(?,?,?,?,?,?,?)",
          {SqlValue(entry.id), SqlValue(++line_no), SqlValue(line.account), SqlValue(line.amount),
           sql_optional_text(line.contact), sql_optional_text(line.branch),
           line.contact ? SqlValue(entry.date) : SqlValue()});
    }
  }

  // Callers give only what varies; every line belongs to the single statement st-1 on the bank
  // account.
  void statement_line(std::string id, std::string date, std::int64_t amount,
                      std::optional<std::string> suggested, std::string status = "new") {
    // The first call creates the statement and later calls leave it as it is. Its period stays
    // 2024-01-01 whatever dates the lines have.
    run("INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
        "period_start,period_end,currency,imported_at) VALUES('st-1','bank','s.csv','h',"
        "'2024-01-01','2024-01-01','KES','t')");
    // `?1` is used twice, so the line's id is its fingerprint too and distinct ids give distinct
    // fingerprints.
    run("INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,suggested_account_id,imported_at) VALUES(?1,'st-1',?1,'csv',"
        "'bank',?2,'Line',?3,?4,?5,'2024-03-01T09:30:00.000Z')",
        {SqlValue(std::move(id)), SqlValue(std::move(date)), SqlValue(amount),
         SqlValue(std::move(status)), sql_optional_text(suggested)});
  }

  // A failed assertion returns from this helper only; the calling test is marked failed but
  // carries on.
  void run(std::string_view sql, SqlParams params = {}) {
    const auto done = sql_execute(db(), sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error().message;
  }

  // Wraps the query as the sole element of the argument array: `{"limit":5}` is sent as
  // `[{"limit":5}]`.
  core::Result<core::Json> metric(std::string_view method, std::string_view query) {
    return call(method, "[" + std::string(query) + "]");
  }

  // A refusal is recorded as a failure with its code and message, and the caller then gets a null
  // value, without rows or a total.
  core::Json metric_ok(std::string_view method, std::string_view query) {
    const auto reply = metric(method, query);
    EXPECT_TRUE(reply) << query << ": " << reply.error().code << " " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // A key of `["2024-01","sales"]` becomes `2024-01|sales`, and an empty key becomes empty text.
  // Every part must be text.
  static std::string joined_key(const core::Json& key) {
    std::string out;
    for (const core::Json& part : key) {
      if (!out.empty()) out += "|";
      out += part.get<std::string>();
    }
    return out;
  }

  // Keeps the reply's row order, so comparing the result checks sorting as well as values. It
  // needs a successful reply that has `rows`.
  static RowValues row_values(const core::Json& result) {
    RowValues out;
    for (const core::Json& row : result["rows"]) {
      out.emplace_back(joined_key(row["key"]), row["value"]["value_minor"].get<std::int64_t>());
    }
    return out;
  }

  // Read from the reply rather than added up from its rows, so a test can check the two against
  // each other.
  static std::int64_t total_of(const core::Json& result) {
    return result["total"]["value_minor"].get<std::int64_t>();
  }
};

}  // namespace tavoro::db::test_support
