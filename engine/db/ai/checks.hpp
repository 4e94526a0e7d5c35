// The assistant's book checks: named reviews of a period, each answering
// findings that name the records behind them, the amount at stake and, for
// some, the change that would deal with it. Checks only read. Most are one
// query over the book; the business checks weigh the domains' own figures,
// which the entry hands in as `BusinessCheckReads`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_period.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct CheckFinding {
  std::string id;
  std::string summary;
  std::vector<std::string> evidence_ids;
  std::optional<core::Json> impact;  // a ReadMoney; none is null
  std::optional<std::string> suggested_op;

  bool operator==(const CheckFinding&) const = default;
};

// The most findings one check answers; its scope counts the rest.
inline constexpr std::size_t kCheckFindingsShown = 200;

struct CheckResult {
  std::string check;
  ReadScope scope;
  std::vector<CheckFinding> findings;
};

core::Json write_check_finding(const CheckFinding& finding);
// {check, scope, findings}.
core::Json write_check_result(const CheckResult& result);

// The summary a finding of the check carries; empty for a name outside the
// catalogue.
std::string_view check_summary(std::string_view check);

// What the business checks ask of the domains, answered from their own records.
struct BudgetVersion {
  std::string id;
  std::string family_id;
  std::uint32_t version = 0;
  bool approved = false;
};
struct AccountVariance {
  std::string account_id;
  bool expense = false;
  core::Amount variance = 0;
  bool budgeted = true;  // the budget has a line for the account
};
struct AssetDepreciation {
  std::string asset_id;
  core::Amount amount = 0;
};
struct OrderBudget {
  core::Amount total = 0;
  std::vector<std::string> warnings;
};
struct ChecklistStep {
  std::string kind;
  bool done = false;
};
struct CompanyDates {
  std::optional<std::string> start_date;
  std::optional<std::string> lock_date;
};

struct BusinessCheckReads {
  std::function<core::Result<core::Amount>(BooksContext&, std::string_view bill_id)>
      bill_outstanding;
  // The bill's line id for each match warning, in warning order; none for a
  // warning whose line lies beyond the bill's lines.
  std::function<core::Result<std::vector<std::optional<std::string>>>(BooksContext&,
                                                                      std::string_view bill_id)>
      bill_match_lines;
  std::function<core::Result<CompanyDates>(BooksContext&)> company_dates;
  // The months ("YYYY-MM") of the depreciation runs not undone.
  std::function<core::Result<std::vector<std::string>>(BooksContext&)> live_depreciation_months;
  std::function<core::Result<std::vector<AssetDepreciation>>(BooksContext&, std::string_view month)>
      depreciation_preview;
  // Every version, in order of id.
  std::function<core::Result<std::vector<BudgetVersion>>(BooksContext&)> budget_versions;
  std::function<core::Result<std::vector<AccountVariance>>(
      BooksContext&, std::string_view budget_id, std::string_view from, std::string_view to)>
      budget_variances;
  std::function<core::Result<OrderBudget>(BooksContext&, std::string_view order_id)> order_budget;
  std::function<core::Result<double>(BooksContext&, std::string_view item_id,
                                     std::string_view location_id, std::string_view date)>
      quantity_at_location;
  std::function<core::Result<core::Amount>(std::string_view stored_line)> payroll_net_pay;
  std::function<core::Result<std::vector<ChecklistStep>>(BooksContext&, std::string_view end)>
      close_checklist_steps;
};

// What the check runner needs beyond the book's own tables.
struct AiCheckServices {
  std::function<core::Status(BooksContext&, std::string_view module)> feature_enabled;
  std::function<core::Result<ResolvedReadPeriod>(BooksContext&, const std::optional<ReadPeriod>&)>
      resolve_period;
  std::function<core::Result<core::CurrencyStyle>(BooksContext&)> money_style;
  BusinessCheckReads business;
};

// One finding: id "<check>:" and the evidence ids joined by colons, the
// check's summary, and the amount as a ReadMoney.
core::Result<CheckFinding> build_check_finding(const core::CurrencyStyle& style,
                                               std::string_view check,
                                               std::vector<std::string> evidence_ids,
                                               std::optional<core::Amount> impact,
                                               std::optional<std::string_view> suggested_op);

// The period a check reads: ?1 is its start, or "0001-01-01" without one.
struct CheckPeriod {
  std::string start;
  std::string end;
  bool has_start = false;
};

// The findings of a business check, or none when the check is not one.
core::Result<std::optional<std::vector<CheckFinding>>> run_business_check(
    BooksContext& books, const AiCheckServices& services, const core::CurrencyStyle& style,
    const AiReadRow& row, const CheckPeriod& period);

// What a check of the book that finds its records itself gives: the first
// ids in id order, at most the number asked for, and how many there are.
struct FoundRecords {
  std::vector<std::string> first;
  std::uint64_t total = 0;
};

// The first findings of a check that is one query, at most kCheckFindingsShown,
// and how many its rows give in all: the rows past those shown are counted and
// checked, never built, so a check whose pairs grow with the square of a group
// (the same payment entered 2,000 times) costs no more than reading them.
struct BookCheckFindings {
  std::vector<CheckFinding> findings;
  std::uint64_t total = 0;
};
core::Result<BookCheckFindings> run_book_check(BooksContext& books,
                                               const core::CurrencyStyle& style,
                                               std::string_view check, const CheckPeriod& period);

// The check whose method is the name, under its grant and module, over the
// period; OUT_OF_COVERAGE "Choose a registered check." for any other name.
core::Result<CheckResult> run_ai_check(BooksContext& books, const AiCheckServices& services,
                                       std::string_view method,
                                       const std::optional<ReadPeriod>& period);

// The bodies: a check method takes an optional period, aiCheck a CheckQuery.
core::Result<core::Json> run_check_method(BooksContext& books, const AiCheckServices& services,
                                          std::string_view method,
                                          std::span<const core::Json> args);
core::Result<core::Json> run_check_query(BooksContext& books, const AiCheckServices& services,
                                         std::span<const core::Json> args);

inline constexpr std::string_view kChooseRegisteredCheck = "Choose a registered check.";

}  // namespace tavoro::db
