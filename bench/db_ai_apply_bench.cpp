// Applying one assistant change of 50 money operations (each one recorded
// spending) on a book file whose journal holds a million lines, as
// aiChangeApply applies it: the change planned again and hashed against its
// preview, its steps run and checked against the preview, the saved records
// read back and the receipt with the touched accounts' balances written. Each
// round proposes a fresh change first, outside the timing. And one change of
// one contact, stock item, bill, payment run or asset on a book of 100,000 of
// each (contacts, bills, supplier payments, stock items and their moves,
// payment runs, assets), its plan, save and apply timed apart: none may follow
// the size of those lists.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <variant>

#include "ai_bench_book.hpp"
#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/cloned_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The filling runs on a connection of its own that closes when fill_million_line_book returns; the
// rounds then use a freshly opened one. Nothing is undone between rounds, so each apply adds fifty
// more entries to the book the next round works on.
void BM_ApplyFiftyOperationsOnAMillionLines(benchmark::State& state) {
  // Declared before the connection so that it is destroyed after it: the file is closed first,
  // then its folder removed.
  TempBook book;
  const AiBenchChart chart = fill_million_line_book(book);
  BooksContext books = open_or_abort(book.path());
  const Json operations = fifty_spendings_json(chart);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The save yields the id and previewHash that the apply has to hand back, so it must come
    // first, with the clock stopped. The counter gives each round's change a call id of its own,
    // though the operations are the same.
    const Json proposed = bench_call(books, "aiChangeSave",
                                     {Json{{"callId", "call-" + std::to_string(++round)},
                                           {"title", "Count differences"},
                                           {"operations", operations}}});
    state.ResumeTiming();
    const Json outcome =
        bench_call(books, "aiChangeApply", {proposed["id"], proposed["previewHash"], "tap"});
    // A null code means the change was applied. SkipWithError only marks the run as failed and
    // does not leave the loop, hence the break.
    if (!outcome["code"].is_null()) {
      state.SkipWithError(outcome["message"].get<std::string>().c_str());
      break;
    }
  }
}
// Real time rather than CPU time, so that waiting for the disk counts.
BENCHMARK(BM_ApplyFiftyOperationsOnAMillionLines)->UseRealTime()->Unit(benchmark::kMillisecond);

// Copies per table, on top of the source row: contacts end at 100,002, with the customer and the
// supplier.
constexpr int kListRows = 100'000;

// The query's single value, which has to be text; a failed query or another type ends the run.
std::string text_of(BooksContext& books, const std::string& sql) {
  auto value = query_scalar(books.connection, sql);
  if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
  return std::get<std::string>(*value);
}

// kListRows copies of the row `id` of `table`.
void clone_rows(BooksContext& books, const std::string& table, const std::string& id,
                const test_support::ClonedColumns& changed) {
  // The values of `changed` are SQL expressions, not plain text: r is the source row and i the
  // number of the copy.
  const auto sql = test_support::clone_rows_sql(books.connection, table, id, kListRows, changed);
  if (!sql) std::abort();
  exec_or_abort(books, *sql);
}

// The records a round's change starts from, and the book large in each list.
struct ListsBook {
  AiBenchChart chart;
  // The contact that kContactEdited patches, apart from the supplier whose bills and runs the
  // other changes use.
  std::string customer;
  std::string supplier;
  std::string item;
  std::string asset_class;
};

// One line of 1 x 10,000 with no VAT, so a bill holding it comes to 10,000, the sum draft_run pays
// in full and kBillPaid writes as "100.00".
core::Json paper_line(const AiBenchChart& chart) {
  return {{"description", "Paper"},
          {"quantity", 1},
          {"unitPrice", 10'000},
          {"accountId", chart.adjustments},
          {"taxClass", "non_vat"}};
}

std::string open_bill(BooksContext& books, const ListsBook& lists) {
  const std::string bill =
      bench_call(books, "createBill",
                 {core::Json{{"contactId", lists.supplier},
                             {"issueDate", "2024-07-01"},
                             {"dueDate", "2024-07-20"},
                             {"lines", core::Json::array({paper_line(lists.chart)})}}})["id"];
  // Issued before it is handed back, because the callers put a payment or a run's line against it.
  bench_call(books, "issueBill", {core::Json(bill), core::Json::object()});
  return bill;
}

// A draft run paying a fresh bill of the supplier.
std::string draft_run(BooksContext& books, const ListsBook& lists) {
  // Each run gets a bill of its own, so no two runs pay the same one.
  const core::Json line{{"billId", open_bill(books, lists)}, {"amount", 10'000}};
  return bench_call(books, "createPaymentRun",
                    {core::Json{{"moneyAccountId", lists.chart.bank},
                                {"paymentDate", "2024-07-20"},
                                {"lines", core::Json::array({line})}}})["id"];
}

std::string new_asset(BooksContext& books, const ListsBook& lists, std::string_view date) {
  return bench_call(books, "createAsset",
                    {core::Json{{"name", "Laptop"},
                                {"classId", lists.asset_class},
                                {"acquisitionDate", date},
                                {"cost", 100'000},
                                {"fundingAccount", lists.chart.bank}}})["id"];
}

// Makes one real record of each kind through the engine's entry, then multiplies its row with
// plain SQL. Only the tables named in the clone calls grow: the journal entries and bill lines
// behind the source records are not copied, so the lists are large while the journal stays small.
ListsBook fill_lists_book(BooksContext& books) {
  set_up_stock_company(books);
  // Written straight into the table, before the first asset and payment run calls below. The
  // replace lets this work whether or not the module already has a row.
  for (const std::string_view module : {"assets", "payment_runs"}) {
    exec_or_abort(books, "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES('" +
                             std::string(module) + "',1,'2024-01-01T00:00:00Z')");
  }
  ListsBook lists;
  lists.chart = AiBenchChart{bench_account(books, "1020"), bench_account(books, "1300"),
                             bench_account(books, "2000"), bench_account(books, "5000"),
                             bench_account(books, "5100")};
  // Ids by account code. The stock company's chart has none of these four, and the asset class
  // below needs them all.
  std::map<std::string, std::string> accounts;
  for (const auto& [code, name, type] :
       {std::tuple{"1500", "Equipment", "asset"}, std::tuple{"1510", "Depreciation held", "asset"},
        std::tuple{"6500", "Depreciation", "expense"}, std::tuple{"4900", "Disposals", "income"}}) {
    accounts[code] = bench_call(books, "createAccount",
                                {core::Json{{"code", code}, {"name", name}, {"type", type}}})["id"];
  }
  lists.asset_class = bench_call(books, "saveAssetClass",
                                 {core::Json{{"name", "Computers"},
                                             {"method", "straight_line"},
                                             {"lifeMonths", 36},
                                             {"annualRateBps", 0},
                                             {"residualBps", 0},
                                             {"costAccount", accounts["1500"]},
                                             {"accumulatedAccount", accounts["1510"]},
                                             {"expenseAccount", accounts["6500"]},
                                             {"gainLossAccount", accounts["4900"]}}})["id"];
  lists.customer = bench_call(books, "upsertContact",
                              {core::Json{{"kind", "customer"}, {"name", "Wanjiru Stores"}}})["id"];
  lists.supplier = bench_call(books, "upsertContact",
                              {core::Json{{"kind", "supplier"}, {"name", "Mkulima"}}})["id"];
  bench_call(books, "saveSupplierPaymentDetails",
             {core::Json{{"contactId", lists.supplier},
                         {"method", "bank_transfer"},
                         {"bank", "KCB"},
                         {"account", "1234567890"},
                         {"accountName", "Mkulima"}}});
  lists.item = bench_call(books, "saveStockItem",
                          {core::Json{{"name", "Maize flour"}, {"taxClass", "standard"}}})["id"];
  // The item's only move, which the stock_moves clone below looks up by item. Its count of 3 is
  // also where the kStockCounted rounds start from.
  bench_call(
      books, "recordStockMove",
      {core::Json{
          {"itemId", lists.item}, {"date", "2024-02-01"}, {"kind", "count"}, {"quantity", 3}}});
  const std::string bill = open_bill(books, lists);
  // Pays 100 of the bill's 10,000, so 9,900 is still owed when the rows are cloned.
  const std::string payment = bench_call(
      books, "recordBillPayment",
      {core::Json{{"contactId", lists.supplier},
                  {"date", "2024-07-10"},
                  {"moneyAccountId", lists.chart.bank},
                  {"amount", 100},
                  {"allocations",
                   core::Json::array({core::Json{{"billId", bill}, {"amount", 100}}})}}})["id"];
  const std::string run = draft_run(books, lists);
  // Acquired after the 2024-08-15 on which the rounds dispose of theirs. The clones keep this
  // date, so none of them is held yet on that day.
  const std::string asset = new_asset(books, lists, "2024-12-31");
  // Opens an SQL string that each use below has to close: mark + "contact-'||i" becomes
  // 'many-contact-'||i, which for copy 7 is many-contact-7.
  const std::string mark = "'many-";
  // Contacts go before the bills and payments that name them. Copy i of a bill or payment belongs
  // to copy i of the contact, so the supplier the rounds use keeps only its own few bills.
  clone_rows(books, "contacts", lists.supplier,
             {{"id", mark + "contact-'||i"}, {"name", "r.name||' '||i"}});
  clone_rows(books, "bills", bill,
             {{"id", mark + "bill-'||i"},
              {"number", "r.number||'-'||i"},
              {"contact_id", mark + "contact-'||i"}});
  clone_rows(books, "supplier_payments", payment,
             {{"id", mark + "payment-'||i"}, {"contact_id", mark + "contact-'||i"}});
  clone_rows(books, "stock_items", lists.item,
             {{"id", mark + "item-'||i"}, {"key", mark + "item-'||i"}, {"name", "r.name||' '||i"}});
  // Move i belongs to item i. The seq counts down below zero, so that copy 5 gets -6 and no two
  // copies share a number.
  clone_rows(books, "stock_moves",
             text_of(books, "SELECT id FROM stock_moves WHERE item_id='" + lists.item + "'"),
             {{"id", mark + "move-'||i"}, {"item_id", mark + "item-'||i"}, {"seq", "-1-i"}});
  clone_rows(books, "payment_runs", run, {{"id", mark + "run-'||i"}});
  // An asset's id and tag stand both in columns and inside its JSON, so both places are changed
  // alike; the id built in json_set must match the one made from `mark`.
  clone_rows(books, "assets", asset,
             {{"id", mark + "asset-'||i"},
              {"tag", "r.tag||'-'||i"},
              {"data", "json_set(r.data,'$.id','many-asset-'||i,'$.tag',r.tag||'-'||i)"}});
  clone_rows(books, "asset_events",
             text_of(books, "SELECT id FROM asset_events WHERE asset_id='" + asset + "'"),
             {{"id", mark + "event-'||i"}, {"asset_id", mark + "asset-'||i"}});
  return lists;
}

// The values are the benchmark's argument, 0 to 5, and DenseRange below runs from the first name
// to the last. A change added outside those two would not be run.
enum ListChange : std::int64_t {
  kContactCreated,
  kContactEdited,
  kStockCounted,
  kBillPaid,
  kRunSubmitted,
  kAssetDisposed
};

// The round's change, its record made fresh first where it needs one.
core::Json list_change(BooksContext& books, const ListsBook& lists, ListChange change, int round) {
  // Keeps names, phone numbers and references different from round to round.
  const std::string n = std::to_string(round);
  switch (change) {
    case kContactCreated:
      return {{"op", "contact.create"}, {"name", "Kamau Hardware " + n}, {"kind", "supplier"}};
    case kContactEdited:
      return {{"op", "contact.update"},
              {"id", lists.customer},
              {"patch", {{"phone", "07220000" + n}, {"name", nullptr}}}};
    case kStockCounted:
      // Round 1 counts 5, round 2 counts 6: never the 3 on hand at the start nor the count before,
      // so each round has a difference to post.
      return {{"op", "stock.adjust"},
              {"itemId", lists.item},
              {"reason", "count"},
              {"quantity", std::to_string(4 + round)}};
    case kBillPaid:
      // The bill is made while the operation is being built, before take_change starts its clocks.
      // The run and the asset below are made the same way.
      return {{"op", "bill.pay"},     {"id", open_bill(books, lists)}, {"amount", "100.00"},
              {"date", "2024-07-20"}, {"accountId", lists.chart.bank}, {"reference", "EFT-" + n}};
    case kRunSubmitted:
      return {{"op", "payment_run.submit"}, {"id", draft_run(books, lists)}};
    case kAssetDisposed:
      return {{"op", "asset.dispose"},
              {"id", new_asset(books, lists, "2024-01-10")},
              {"date", "2024-08-15"},
              {"proceeds", "0"},
              {"proceedsAccount", lists.chart.bank},
              {"writeOff", true},
              {"note", "Broken"}};
  }
  // Reached only with a value outside the enum.
  std::abort();
}

// Arg: the change. The book is made once for each.
void BM_OneRecordChangedAmongAHundredThousand(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  const ListsBook lists = fill_lists_book(books);
  const auto change = static_cast<ListChange>(state.range(0));
  Phases phases;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const core::Json operations = core::Json::array({list_change(books, lists, change, round)});
    // The time reported is the sum take_change returns, here plan, save and apply without an undo;
    // making the round's records stays out of it.
    state.SetIterationTime(
        take_change(books, operations, "call-" + std::to_string(round), false, phases));
  }
  // The phases hold sums in seconds, reported as means: 0.25 s of applies over 5 rounds shows as
  // apply_ms 50.
  report_phases(state, phases, false);
}
// The fixed count keeps the library from calling the function again with more rounds to reach its
// minimum time, which would fill the whole book anew. Manual time makes it use the seconds set in
// the loop.
BENCHMARK(BM_OneRecordChangedAmongAHundredThousand)
    ->DenseRange(kContactCreated, kAssetDisposed)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
