// report_book_totals BOOK
// Prints each account's balance at the report book's last day as the engine
// reports it, one "<journal account name><TAB><minor units>" line per account
// with a non-zero balance, in byte order of the names: what the comparison
// script sets beside the other ledger programs' totals. The figures come from
// trialBalance; an engine that does not serve it yet gets the daily table's
// totals instead, said on stderr, so the comparison itself stays proven.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "report_book.hpp"

namespace {

using tavoro::core::Json;
using tavoro::core::Result;
using tavoro::db::BooksContext;

using Totals = std::vector<std::pair<std::string, std::int64_t>>;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Rows of the total trial balance: debit minus credit is the signed balance.
Result<Totals> totals_of_trial_balance(const Json& reply) {
  const auto bad_reply = [] {
    return std::unexpected(tavoro::core::invalid_input("trialBalance replied an unknown shape"));
  };
  if (!reply.is_object() || !reply.contains("total") || !reply["total"].is_object()) {
    return bad_reply();
  }
  const Json& total = reply["total"];
  if (!total.contains("rows") || !total["rows"].is_array()) return bad_reply();
  Totals totals;
  for (const Json& row : total["rows"]) {
    if (!row.is_object()) return bad_reply();
    for (const char* text : {"type", "code", "name"}) {
      if (!row.contains(text) || !row[text].is_string()) return bad_reply();
    }
    for (const char* number : {"debit", "credit"}) {
      if (!row.contains(number) || !row[number].is_number_integer()) return bad_reply();
    }
    totals.emplace_back(tavoro::db::journal_account_name(row["type"].get_ref<const std::string&>(),
                                                         row["code"].get_ref<const std::string&>(),
                                                         row["name"].get_ref<const std::string&>()),
                        row["debit"].get<std::int64_t>() - row["credit"].get<std::int64_t>());
  }
  return totals;
}

Result<Totals> totals_of_daily_table(BooksContext& books) {
  const auto rows = TAVORO_TRY(tavoro::db::query_all_rows(
      books.connection,
      "SELECT a.type,a.code,a.name,SUM(d.signed) AS signed FROM account_daily d "
      "JOIN accounts a ON a.id=d.account_id WHERE d.date<=?1 GROUP BY d.account_id "
      "HAVING SUM(d.signed)<>0",
      {std::string(tavoro::db::kReportBookLastDay)}));
  Totals totals;
  for (const tavoro::db::RowMap& row : rows) {
    const auto type = TAVORO_TRY(tavoro::db::row_str(row, "type"));
    const auto code = TAVORO_TRY(tavoro::db::row_str(row, "code"));
    const auto name = TAVORO_TRY(tavoro::db::row_str(row, "name"));
    const auto amount = TAVORO_TRY(tavoro::db::row_int(row, "signed"));
    totals.emplace_back(tavoro::db::journal_account_name(type, code, name), amount);
  }
  return totals;
}

Result<Totals> book_totals(BooksContext& books) {
  const std::array<Json, 2> args{Json{{"to", std::string(tavoro::db::kReportBookLastDay)}},
                                 Json(nullptr)};
  const auto reply = tavoro::db::dispatch(books, "trialBalance", args);
  if (reply) {
    std::fputs("report_book_totals: totals from trialBalance\n", stderr);
    return totals_of_trial_balance(*reply);
  }
  if (reply.error().message != tavoro::core::kUnknownRequest) return std::unexpected(reply.error());
  std::fputs("report_book_totals: trialBalance is not served yet; totals from the daily table\n",
             stderr);
  return totals_of_daily_table(books);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: report_book_totals BOOK\n", stderr);
    return kExitUsage;
  }
  // Opening makes a missing file into an empty book, which would compare as no totals.
  if (!std::filesystem::is_regular_file(argv[1])) {
    std::fprintf(stderr, "report_book_totals: no book at %s\n", argv[1]);
    return kExitFailure;
  }
  BooksContext books = tavoro::db::open_report_book(argv[1]);
  auto totals = book_totals(books);
  if (!totals) {
    std::fprintf(stderr, "report_book_totals: %s %s\n", totals.error().code.c_str(),
                 totals.error().message.c_str());
    return kExitFailure;
  }
  std::ranges::sort(*totals);
  for (const auto& [account, amount] : *totals) {
    std::printf("%s\t%lld\n", account.c_str(), static_cast<long long>(amount));
  }
  return 0;
}
