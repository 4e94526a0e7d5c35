// Applying one change set of 10,000 rows that each record a consequence, on a
// book of about a million rows, through the engine entry (syncApply): 4,000
// approval steps of waiting journals, 4,000 days of leave taken on approved
// requests and 2,000 pay rises recorded at once. Every row is taken only with
// its cause, read by its key from tables of 200,000 rows each (submissions,
// decisions, leave requests and movements, their stamps) and 10,000 employees,
// so the figure is what the cause reads cost at scale. The second run holds a
// policy for employment changes above every rise, so each rise's employee's
// pay is worked out to find that nothing held it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bench_books.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/entry/entry.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Fills a book with copies of a few rows the engine made itself, turns sharing on, then times
// syncApply on sets from a peer. Numbered ids tie the two halves together: make_book writes
// employees 'e-n', leave requests 'lr-n' and submissions 's-n', and caused_set names those ids as
// the causes of its rows, so a prefix has to change in both. make_book must finish before
// turn_sync_on, or the capture triggers would stamp the filled rows into the outbox.
constexpr int kEmployees = 10'000;
constexpr int kRows = 200'000;
// kSteps and kLeave may not pass kRows, nor kRises kEmployees, or caused_set would name causes
// that the fill never made.
constexpr int kSteps = 4'000;
constexpr int kLeave = 4'000;
constexpr int kRises = 2'000;

constexpr std::string_view kCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "2300", "name": "PAYE payable", "type": "liability"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "6100", "name": "Salaries", "type": "expense"}
  ],
  "rules": []
})";

// Finds the id of a row to copy. A failed read or a value that isn't text aborts, so no fill goes
// on without its source row.
std::string text_of(BooksContext& books, const std::string& sql) {
  auto value = query_scalar(books.connection, sql);
  if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
  return std::get<std::string>(*value);
}

// The table's columns as a select list, each named one replaced by its
// expression over the numbers n of the fill.
std::string select_list(BooksContext& books, std::string_view table,
                        const std::vector<std::pair<std::string, std::string>>& replaced) {
  // Reading the columns from the table itself keeps the copies whole when a column is added.
  auto columns = query_all_rows(books.connection, "SELECT name FROM pragma_table_info(?)",
                                {std::string(table)});
  if (!columns) std::abort();
  std::string names;
  std::string values;
  for (const RowMap& column : *columns) {
    const std::string& name = std::get<std::string>(column.at("name"));
    std::string value = "t." + quote_identifier(name);
    // The replacement goes in as raw SQL, so callers bring their own quotes ('ST-'||n) or a bare
    // NULL. A name that matches no column is passed over without an error.
    for (const auto& [from, to] : replaced) {
      if (from == name) value = to;
    }
    names += (names.empty() ? "" : ",") + quote_identifier(name);
    values += (values.empty() ? "" : ",") + value;
  }
  // With columns id and name and id replaced by 'e-'||n, this gives (id,name) SELECT
  // 'e-'||n,t.name, quoting aside. The caller's FROM must therefore call the table t and supply n.
  return "(" + names + ") SELECT " + values;
}

// `count` copies of the table's row `id`, numbered n from 0.
void fill(BooksContext& books, std::string_view table, const std::string& id, int count,
          const std::vector<std::pair<std::string, std::string>>& replaced) {
  exec_or_abort(books, "BEGIN");
  // The recursion starts at 0 and adds one while n < count - 1, so a count of 10,000 gives 0 to
  // 9,999. Row 0 is made before the test, so a count of 0 would still copy one row. The source row
  // stays in the table too.
  exec_or_abort(books, "WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM seq WHERE n<" +
                           std::to_string(count - 1) + ") INSERT INTO " + std::string(table) +
                           select_list(books, table, replaced) + " FROM " + std::string(table) +
                           " t, seq WHERE t.id=" + sql_text_literal(id));
  exec_or_abort(books, "COMMIT");
}

// The book: the genuine rows made through the engine, then copied by the
// thousand (capture still off, so nothing of the fill travels).
void make_book(BooksContext& books, bool change_policy) {
  exec_or_abort(books, "PRAGMA cache_size=-2000000; PRAGMA temp_store=MEMORY");
  bench_call(books, "setupCompany", {core::parse_json(kCompany)});
  for (const char* module : {"hr", "leave", "payroll", "approvals"})
    bench_call(books, "setModuleEnabled", {module, true});
  EmployeeInput amina{};
  amina.name = "Amina";
  amina.kra_pin = "A123456789B";
  amina.nssf_number = "NS-1";
  amina.sha_number = "SHA-1";
  amina.payment_method = BankPayment{
      .bank = "01", .branch = "001", .account = "0123456789", .account_name = std::nullopt};
  amina.start_date = "2024-01-01";
  amina.basic_pay = 30'000'00;
  const std::string employee =
      bench_call(books, "saveEmployee", {employee_input_to_json(amina)})["id"].get<std::string>();
  // Leaves a leave request and a 'taken' ledger row behind, the two that are copied below.
  bench_call(books, "recordLeave",
             {Json{{"employeeId", employee},
                   {"typeId", "lt:ke.annual"},
                   {"startDate", "2026-03-23"},
                   {"endDate", "2026-03-24"},
                   {"halfStart", false},
                   {"halfEnd", false},
                   {"reason", "Family"},
                   {"attachmentId", nullptr},
                   {"expectedReturnDate", nullptr},
                   {"overrideNote", "Agreed"}}});
  // Has to be saved before postEntry: with a minimum of 0 it makes the journal of 70,000 wait for
  // Finance, and the submissions below are copied from that waiting journal.
  bench_call(books, "saveApprovalPolicy",
             {Json{{"docKind", "journal"},
                   {"minAmount", 0},
                   {"steps", Json::array({Json{{"kind", "role"}, {"id", "Finance"}}})}}});
  // The limit of 1,000,000,000,000 is far above a rise to 3,100,000, so the policy is there to be
  // weighed yet holds nothing.
  if (change_policy) {
    bench_call(books, "saveApprovalPolicy",
               {Json{{"docKind", "employee_change"},
                     {"minAmount", 1'000'000'000'000},
                     {"steps", Json::array({Json{{"kind", "role"}, {"id", "HR"}}})}}});
  }
  bench_call(books, "postEntry",
             {Json{{"date", "2026-03-05"},
                   {"memo", "Casual labour"},
                   {"source", "manual"},
                   {"lines",
                    {{{"accountId", bench_account(books, "6100")}, {"amount", 70'000}},
                     {{"accountId", bench_account(books, "1020")}, {"amount", -70'000}}}}}});

  const std::string employee_n = "'e-'||n";
  fill(books, "employees", employee, kEmployees,
       {{"id", employee_n}, {"staff_number", "'ST-'||n"}, {"user_id", "NULL"}});
  fill(books, "employee_events", text_of(books, "SELECT id FROM employee_events WHERE kind='hire'"),
       kEmployees, {{"id", "'ev-'||n"}, {"employee_id", employee_n}});
  // Gives each of the 10,000 employees 20 of the 200,000 rows: n = 10,003 goes to e-3. The
  // brackets matter, as || binds tighter than % in SQLite and without them the result would be the
  // number 0.
  const std::string on_employee = "'e-'||(n%" + std::to_string(kEmployees) + ")";
  fill(books, "leave_requests", text_of(books, "SELECT id FROM leave_requests"), kRows,
       {{"id", "'lr-'||n"}, {"employee_id", on_employee}});
  fill(books, "leave_ledger", text_of(books, "SELECT id FROM leave_ledger WHERE kind='taken'"),
       kRows, {{"id", "'ll-'||n"}, {"employee_id", on_employee}, {"source_id", "'lr-'||n"}});
  // A submission's id is 'approval|journal|' followed by the journal's id, so each copy keeps that
  // form and agrees with its own doc_id.
  fill(books, "approval_submissions",
       "approval|journal|" + text_of(books, "SELECT id FROM approval_journals"), kRows,
       {{"id", "'approval|journal|j-'||n"}, {"doc_id", "'j-'||n"}, {"submission_id", "'s-'||n"}});
  // Decisions of other documents, and the stamps of the submissions and decisions.
  exec_or_abort(
      books, "BEGIN; WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM seq WHERE n<" +
                 std::to_string(kRows - 1) +
                 ") INSERT INTO approvals(id,doc_kind,doc_id,submission_id,step,status,actor_id,"
                 "actor_name,at,note,claim_id) SELECT 'ap-'||n,'journal','old-'||n,'os-'||n,1,"
                 "'approved','m-2','Finance','2026-03-01T08:00:00.000Z',NULL,'c-'||n FROM seq; "
                 "INSERT INTO sync_clock(tbl,pk,col,hlc) SELECT 'approval_submissions',"
                 "json_array(id),'*','001760000000000.000000.ab12cd34' FROM approval_submissions; "
                 "INSERT INTO sync_clock(tbl,pk,col,hlc) SELECT 'approvals',json_array(id),'*',"
                 "'001760000000000.000001.ab12cd34' FROM approvals; COMMIT");
  // Moves the fill's log into the book file and empties it, so the timed writes do not start
  // behind a huge log. It has to follow the COMMIT, as a checkpoint can't run inside a write
  // transaction.
  exec_or_abort(books, "PRAGMA wal_checkpoint(TRUNCATE)");
}

// Zero padding makes text order match number order: 1,800,000,000,000 with counter 7 is
// 001800000000000.000007.zz99zz99. That is 31 characters and the closing zero, within the 40.
std::string peer_stamp(std::int64_t ms, int counter) {
  char text[40];
  std::snprintf(text, sizeof text, "%015lld.%06d.zz99zz99", static_cast<long long>(ms), counter);
  return text;
}

// The base time lies above the 1,760,000,000,000 stamped on the filled rows, and adding the round
// puts each round above the one before.
Json insert(int round, int counter, std::string_view table, std::string id, Json cols) {
  return Json{{"txn", round + 1}, {"hlc", peer_stamp(1'800'000'000'000LL + round, counter)},
              {"tbl", table},     {"pk", Json::array({std::move(id)})},
              {"op", "i"},        {"cols", std::move(cols)}};
}

// One round's set: its own row ids, each row's cause in the book.
Json caused_set(int round) {
  // The round in each id (pa-0-17, then pa-1-17) makes the rows new every time, while the causes
  // they name stay the same.
  const std::string tag = std::to_string(round) + "-";
  Json ops = Json::array();
  // Runs on through the three loops, so no two stamps of a round are equal: steps take 0 to 3,999,
  // leave 4,000 to 7,999, rises 8,000 to 9,999.
  int counter = 0;
  for (int i = 0; i < kSteps; ++i) {
    // Step i names j-i and s-i, the pair of one filled submission. Its actor m-2 is the member
    // listed below with the role Finance, which the journal policy asks for.
    ops.push_back(insert(round, counter++, "approvals", "pa-" + tag + std::to_string(i),
                         Json{{"doc_kind", "journal"},
                              {"doc_id", "j-" + std::to_string(i)},
                              {"submission_id", "s-" + std::to_string(i)},
                              {"step", 1},
                              {"status", "approved"},
                              {"actor_id", "m-2"},
                              {"actor_name", "Finance"},
                              {"at", "2026-03-21T08:00:00.000Z"},
                              {"note", nullptr},
                              {"claim_id", "pc-" + tag + std::to_string(i)}}));
  }
  for (int i = 0; i < kLeave; ++i) {
    // The employee must be the one on request lr-i, hence the same i % kEmployees as in the fill.
    // The -2,000 is the request's two days in thousandths.
    ops.push_back(insert(round, counter++, "leave_ledger", "pl-" + tag + std::to_string(i),
                         Json{{"employee_id", "e-" + std::to_string(i % kEmployees)},
                              {"type_id", "lt:ke.annual"},
                              {"kind", "taken"},
                              {"days_milli", -2'000},
                              {"effective_date", "2026-03-23"},
                              {"leave_year", "2026"},
                              {"source_id", "lr-" + std::to_string(i)},
                              {"reverses_id", nullptr},
                              {"note", ""},
                              {"actor_id", "m-2"},
                              {"created_at", "2026-03-21T08:00:00.000Z"},
                              {"claim_id", nullptr},
                              {"expires_on", nullptr}}));
  }
  for (int i = 0; i < kRises; ++i) {
    // data_json is a text column that itself holds JSON; its 3,100,000 is a rise from the
    // 3,000,000 set in make_book.
    ops.push_back(insert(round, counter++, "employee_events", "pe-" + tag + std::to_string(i),
                         Json{{"employee_id", "e-" + std::to_string(i)},
                              {"kind", "pay"},
                              {"effective_date", "2026-03-01"},
                              {"data_json", R"({"basicPay":3100000})"},
                              {"note", "Annual review"},
                              {"reverses_id", nullptr},
                              {"approval_id", nullptr},
                              {"actor_id", "m-hr"},
                              {"actor_name", "HR"},
                              {"created_at", "2026-03-21T08:00:00.000Z"}}));
  }
  // The space's member list names Finance's approver, who decided every step.
  return Json{{"ops", std::move(ops)},
              {"claims", Json::array()},
              {"cursor", static_cast<std::uint64_t>(round + 1)},
              {"resolver", 6u},
              {"members", Json::array({Json{{"id", "m-2"},
                                            {"role", "Finance"},
                                            {"grants", Json::array({"approvals.approve"})}}})}};
}

void BM_SyncApplyCausedRowsOnAMillionRowBook(benchmark::State& state) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  make_book(books, state.range(0) != 0);
  turn_sync_on(books);
  // Has to grow with every turn: the turns share one book, and a repeated round would send ids and
  // stamps it already holds.
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Json set = caused_set(round++);
    state.ResumeTiming();
    const Json reply = bench_call(books, "syncApply", {std::move(set)});
    // All 10,000 rows must be taken; a round that left some out would not measure the full load.
    // The reply is printed first to help find the cause.
    if (reply["applied"] != kSteps + kLeave + kRises) {
      std::fprintf(stderr, "%s\n", reply.dump().c_str());
      std::abort();
    }
  }
  state.SetItemsProcessed(state.iterations() * (kSteps + kLeave + kRises));
}
// Argument 1 adds the employee change policy. Each argument fills its own book, and the fixed
// count of three keeps the library from calling the function again, with another fill, to find an
// iteration count.
BENCHMARK(BM_SyncApplyCausedRowsOnAMillionRowBook)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tavoro::db
