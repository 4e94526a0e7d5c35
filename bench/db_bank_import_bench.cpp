// Statement import and rule runs through dispatch on a book file set up from
// the Kenyan pack (its chart and its built-in rules) with 200 learned rules:
// a 10,000-line statement imported into a fresh book, the same file imported
// again (every line a duplicate), and applyRules over 10,000 waiting lines.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "core/testing/source_dir.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr int kLineCount = 10'000;
constexpr int kLearnedRules = 200;

Json call_or_abort(BooksContext& books, std::string_view method, std::span<const Json> args) {
  auto reply = dispatch(books, method, args);
  if (!reply) std::abort();
  return std::move(*reply);
}

Json kenyan_setup() {
  std::ifstream file(std::string(tavoro::test_paths::source_dir()) + "/apps/web/src/packs/ke.json");
  std::stringstream text;
  text << file.rdbuf();
  const Json pack = core::parse_json(text.str());
  if (!pack.is_object()) std::abort();
  return {{"name", "Duka"},
          {"packId", pack["id"]},
          {"packVersion", pack["version"]},
          {"currency", pack["currency"]["code"]},
          {"fiscalYearStart", pack["fiscalYearStart"]},
          {"startDate", "2024-01-01"},
          {"accounts", pack["chartOfAccounts"]},
          {"rules", pack["defaultRules"]}};
}

std::string account_with_code(BooksContext& books, std::string_view code) {
  const auto id =
      query_scalar(books.connection, "SELECT id FROM accounts WHERE code=?", {std::string(code)});
  if (!id || !std::holds_alternative<std::string>(*id)) std::abort();
  return std::get<std::string>(*id);
}

// A book set up from the pack, with learned rules for payees of which only a
// few appear on the statement, so most lines walk the whole list.
struct BankBook {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  std::string money_account;

  BankBook() {
    const std::array<Json, 1> setup{kenyan_setup()};
    call_or_abort(books, "setupCompany", setup);
    money_account = account_with_code(books, "1010");
    const std::string expense = account_with_code(books, "6900");
    std::string sql = "BEGIN;";
    for (int i = 0; i < kLearnedRules; ++i) {
      sql += "INSERT INTO rules(id,priority,match_json,account_id,label) VALUES('user.r" +
             std::to_string(i) + "',100,'{\"descriptionIncludes\":[\"payee " + std::to_string(i) +
             " ltd\"],\"direction\":\"out\"}','" + expense + "','learned');";
    }
    exec_or_abort(books, sql + "COMMIT;");
  }
};

// Until-paid M-PESA lines: pack payees (KPLC, water, airtime, fuel, charges),
// learned payees and strangers, with a running balance on every line.
Json statement_input(const std::string& money_account) {
  static const std::array<const char*, 8> kTexts = {
      "KPLC PREPAID TOKEN",       "NAIROBI WATER PAYBILL", "AIRTIME PURCHASE SAFARICOM",
      "TOTAL FUEL STATION",       "TRANSACTION CHARGES",   "PAYMENT TO PAYEE 7 LTD",
      "CUSTOMER TRANSFER J. DOE", "POS PURCHASE SUPERMART"};
  Json lines = Json::array();
  std::int64_t balance = 10'000'000;
  for (int i = 0; i < kLineCount; ++i) {
    const std::int64_t amount = i % 5 == 0 ? 250'000 + i : -(1'000 + (i % 997) * 13);
    balance += amount;
    const int day = 1 + (i * 28) / kLineCount;
    lines.push_back(
        {{"date", "2024-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day)},
         {"description", std::string(kTexts[static_cast<std::size_t>(i) % kTexts.size()]) +
                             " REF " + std::to_string(700'000 + i)},
         {"amount", amount},
         {"balance", balance},
         {"reference", "QX" + std::to_string(100'000 + i)},
         {"source", "ke.mpesa-statement"}});
  }
  return {{"lines", lines}, {"moneyAccountId", money_account}, {"sourceFileName", "feb.csv"}};
}

void BM_ImportStatement(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<BankBook>();
    const std::array<Json, 1> args{statement_input(book->money_account)};
    state.ResumeTiming();
    Json reply = call_or_abort(book->books, "importStatement", args);
    if (reply["added"] != kLineCount) std::abort();
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportStatement)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ImportTheSameFileAgain(benchmark::State& state) {
  BankBook book;
  const std::array<Json, 1> args{statement_input(book.money_account)};
  call_or_abort(book.books, "importStatement", args);
  for (auto _ : state) {
    Json reply = call_or_abort(book.books, "importStatement", args);
    if (reply["added"] != 0) std::abort();
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ImportTheSameFileAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every waiting line has lost its suggestion, so the run writes each match.
void BM_ApplyRulesToWaitingLines(benchmark::State& state) {
  BankBook book;
  const std::array<Json, 1> args{statement_input(book.money_account)};
  call_or_abort(book.books, "importStatement", args);
  for (auto _ : state) {
    state.PauseTiming();
    exec_or_abort(book.books,
                  "UPDATE statement_lines SET suggested_account_id=NULL,suggestion_source=NULL");
    state.ResumeTiming();
    Json reply = call_or_abort(book.books, "applyRules", {});
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ApplyRulesToWaitingLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
