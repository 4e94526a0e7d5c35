// The consolidation of a group of five companies for a year (the goal: under
// 500 ms): the parent's own book holds 1,000,000 journal lines over the year,
// and each of its four sister companies, whose books of the same size the
// interface has already read, hands in its chart of 2,000 accounts with its
// balances at the start and the end of the year. The run reads the parent's
// balances from its book, translates the two companies in foreign currencies,
// maps every account, eliminates the investments, the outside shareholders and
// four intercompany loans, and writes the group statements, through
// consolidateGroup as the interface calls it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bench_books.hpp"
#include "core/dates.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds a repeatable group in which an account's index alone decides its type, its group code and
// its part in the setup, so the parent's book, the group setup and the sisters' figures agree
// without a shared chart. BM_ConsolidateGroup fills the parent's book, opens it again, saves the
// setup and the rates, and makes the sisters' figures in memory; only the consolidation and its
// balance check are timed. Account ids such as p-7 and s1-7 are spelled out in several functions
// and must match in each.
constexpr int kParentAccounts = 200;
constexpr int kSisterAccounts = 2'000;
// Must stay a multiple of the five types, so that an account and its code share one: account 1203
// and its code G3 are both income. With 199 codes, account 199, an expense, would land on G0, an
// asset.
constexpr int kGroupCodes = 200;
constexpr std::int64_t kParentEntries = 500'000;  // two lines each

// The order counts: fill_parent's SQL repeats it in its CASE, and group_setup picks its asset,
// liability and equity accounts by index.
constexpr std::string_view kTypes[] = {"asset", "liability", "equity", "income", "expense"};

std::string_view type_of(int index) {
  return kTypes[index % 5];
}

// Cash is G0 alone. Of the rest, G3 is income and so operating, while G5 is an asset and so
// financing.
std::string_view section_of(int code) {
  if (code == 0) return "cash";
  const std::string_view type = type_of(code);
  return type == "income" || type == "expense" ? "operating" : "financing";
}

std::string group_code(int index) {
  return "G" + std::to_string(index % kGroupCodes);
}

struct Sister {
  std::string id;
  std::string currency;
  std::uint32_t ownership;
};

// Ownership is in basis points: 8,000 and 6,000 leave 20% of s2 and 40% of s3 to outside
// shareholders. The order fixes which parent accounts stand for each sister in group_setup, and
// the benchmark's rates repeat the ids s3 and s4, whose currencies are not the group's KES.
const Sister kSisters[] = {
    {"s1", "KES", 10'000}, {"s2", "KES", 8'000}, {"s3", "USD", 6'000}, {"s4", "EUR", 10'000}};

// The parent's chart "p-0" to "p-199" (p-0 its bank), and its year: each entry
// moves money between two of its accounts on a day of 2025.
void fill_parent(BooksContext& books) {
  set_up_stock_company(books);
  exec_or_abort(books,
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
                    std::to_string(kParentAccounts - 1) +
                    ") INSERT INTO accounts(id,code,name,type,archived) SELECT 'p-'||i,"
                    "'P'||(10000+i),'Parent account '||i,"
                    "CASE i%5 WHEN 0 THEN 'asset' WHEN 1 THEN 'liability' WHEN 2 THEN 'equity' "
                    "WHEN 3 THEN 'income' ELSE 'expense' END,0 FROM n");
  std::int64_t next = 0;
  // Gives one draft per call and nullopt after the last; the count lives outside the lambda so
  // that it carries over between calls. Entry 1 puts 101 on p-1 and -101 on p-10, dated 2 January,
  // so every entry sums to zero.
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (next == kParentEntries) return std::nullopt;
    const std::int64_t i = next++;
    const int from = static_cast<int>(i % kParentAccounts);
    const int to = static_cast<int>((i * 7 + 3) % kParentAccounts);
    const core::Amount amount = 100 + i % 9'000;
    core::JournalDraft draft;
    draft.date = core::add_days("2025-01-01", i % 365).value();
    draft.memo = "Entry " + std::to_string(i);
    draft.source = core::EntrySource::Manual;
    draft.lines = {
        core::JournalLine{"p-" + std::to_string(from), amount, std::nullopt, std::nullopt, {}},
        core::JournalLine{"p-" + std::to_string(to == from ? (to + 1) % kParentAccounts : to),
                          -amount,
                          std::nullopt,
                          std::nullopt,
                          {}}};
    return draft;
  });
}

Json group_setup() {
  Json entities = Json::array();
  entities.push_back(
      {{"id", "parent"}, {"name", "Parent"}, {"currency", "KES"}, {"ownershipBps", 10'000}});
  int sister_index = 0;
  for (const Sister& sister : kSisters) {
    ++sister_index;
    // The parent's investments sit in p-5, p-10, p-15 and p-20, all assets, against account 2 of
    // each sister, which is equity.
    entities.push_back({{"id", sister.id},
                        {"name", "Sister " + sister.id},
                        {"currency", sister.currency},
                        {"ownershipBps", sister.ownership},
                        {"book", {{"mode", "device"}, {"id", "book-" + sister.id}}},
                        {"investmentAccountIds", {"p-" + std::to_string(sister_index * 5)}},
                        {"capitalAccountIds", {sister.id + "-2"}}});
  }
  Json accounts = Json::array();
  for (int code = 0; code < kGroupCodes; ++code) {
    accounts.push_back({{"code", group_code(code)},
                        {"name", "Group account " + std::to_string(code)},
                        {"type", type_of(code)},
                        {"cashFlow", section_of(code)}});
  }
  Json mappings = Json::array();
  for (int i = 0; i < kParentAccounts; ++i) {
    mappings.push_back({{"entityId", "parent"},
                        {"accountId", "p-" + std::to_string(i)},
                        {"groupCode", group_code(i)}});
  }
  Json pairs = Json::array();
  sister_index = 0;
  for (const Sister& sister : kSisters) {
    ++sister_index;
    for (int i = 0; i < kSisterAccounts; ++i) {
      mappings.push_back({{"entityId", sister.id},
                          {"accountId", sister.id + "-" + std::to_string(i)},
                          {"groupCode", group_code(i)}});
    }
    // Adding 100 keeps the loans, p-105 to p-120, apart from the investment accounts while they
    // remain assets; the sister's side is her account 1, a liability.
    pairs.push_back({{"id", "loan-" + sister.id},
                     {"name", "Loan to " + sister.id},
                     {"kind", "loan"},
                     {"a",
                      {{"entityId", "parent"},
                       {"accountIds", {"p-" + std::to_string(sister_index * 5 + 100)}}}},
                     {"b", {{"entityId", sister.id}, {"accountIds", {sister.id + "-1"}}}}});
  }
  return Json{{"name", "Benchmark group"}, {"currency", "KES"},    {"entities", entities},
              {"accounts", accounts},      {"mappings", mappings}, {"pairs", pairs}};
}

// One sister's chart with its balances a year apart; each list sums to zero.
Json sister_figures(const Sister& sister) {
  Json accounts = Json::array();
  Json opening = Json::array();
  Json closing = Json::array();
  core::Amount opening_sum = 0;
  core::Amount closing_sum = 0;
  for (int i = 0; i < kSisterAccounts; ++i) {
    const std::string id = sister.id + "-" + std::to_string(i);
    accounts.push_back({{"id", id},
                        {"code", std::to_string(10'000 + i)},
                        {"name", "Account " + std::to_string(i)},
                        {"type", type_of(i)}});
    // The last account takes minus the sum of the other 1,999, which makes both lists balance
    // whatever the formulas below give.
    if (i + 1 == kSisterAccounts) {
      opening.push_back({{"accountId", id}, {"signed", -opening_sum}});
      closing.push_back({{"accountId", id}, {"signed", -closing_sum}});
      break;
    }
    // Account 0 goes from -1,000,000 to -975,000 and account 1 from 1,000,037 to 975,026. Only the
    // index counts, so the four sisters hand in equal numbers, each in her own currency.
    const core::Amount before = (i % 3 == 0 ? -1 : 1) * (1'000'000 + i * 37);
    const core::Amount after = before + (i % 2 == 0 ? 1 : -1) * (25'000 + i * 11);
    opening_sum += before;
    closing_sum += after;
    opening.push_back({{"accountId", id}, {"signed", before}});
    closing.push_back({{"accountId", id}, {"signed", after}});
  }
  return Json{{"entityId", sister.id},
              {"currency", sister.currency},
              {"accounts", accounts},
              {"opening", opening},
              {"closing", closing}};
}

void BM_ConsolidateGroup(benchmark::State& state) {
  TempBook book;
  {
    BooksContext filler = open_or_abort(book.path());
    fill_parent(filler);
  }
  // The filler's context ended with the block above, so the timed calls run on one that took no
  // part in writing the entries.
  BooksContext books = open_or_abort(book.path());
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                "VALUES('consolidation',1,'2025-01-01T00:00:00Z')");
  bench_call(books, "saveGroupSetup", {group_setup()});
  bench_call(books, "saveGroupRates",
             {core::parse_json(R"({"to":"2025-12-31","rates":[)"
                               R"(["s3",129500000,131250000,133000000,110000000],)"
                               R"(["s4",140250000,142000000,139000000,120000000]]})")});
  Json figures = Json::array();
  for (const Sister& sister : kSisters) figures.push_back(sister_figures(sister));
  const Json input{{"from", "2025-01-01"}, {"to", "2025-12-31"}, {"figures", figures}};
  for (auto _ : state) {
    const Json report = bench_call(books, "consolidateGroup", {input});
    if (!report["consolidation"]["trialBalance"]["balanced"].get<bool>()) std::abort();
    benchmark::DoNotOptimize(report);
  }
  state.counters["companies"] = 5;
  state.counters["parent lines"] = static_cast<double>(2 * kParentEntries);
}
// The fixed count matters because the book is made inside the function: left to find its own
// count, the library would call it again and again and refill a million lines each time.
BENCHMARK(BM_ConsolidateGroup)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
