// Reading the report methods' arguments: the first argument is read first and
// its failure ends the call; the dimension options come second.
#include "db/books/reports/report_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/query_records.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/reports/account_activity.hpp"
#include "db/books/reports/account_balances.hpp"
#include "db/books/reports/ageing.hpp"
#include "db/books/reports/book_counts.hpp"
#include "db/books/reports/ledger_statements.hpp"
#include "db/books/reports/monthly_totals.hpp"
#include "db/books/reports/practice_summary.hpp"
#include "db/books/reports/receivables_summary.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {
namespace {

// Turns the JSON arguments of the report calls into typed queries and hands them to the report
// functions. report_bindings is the way in: it pairs method names with handlers, and three of the
// names share ledger_statement_command. A handler reads argument 0 first and, where the report can
// be filtered or split, the dimension options from argument 1 through options_at. TAVORO_TRY
// returns the first error, so when both arguments are wrong the caller hears about the first, and
// the report function does not run. The handlers keep no state between calls.
core::Result<DimensionReportOptions> options_at(std::span<const core::Json> args) {
  return parse_dimension_report_options(argument_at(args, 1));
}

}  // namespace

// Argument 0 carries both the period and the optional ids. This works because the period reader
// picks out only the two dates of an object and ignores its other members.
static core::Result<core::Json> balances_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const LedgerPeriod period = TAVORO_TRY(read_report_period_arg(argument_at(args, 0)));
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const DimensionReportOptions options = TAVORO_TRY(options_at(args));
  const PeriodBalances balances = TAVORO_TRY(period_balances(books, period, options, ids));
  return serialize_period_balances(balances);
}

static core::Result<core::Json> ledger_statement_command(BooksContext& books,
                                                         std::string_view method,
                                                         std::span<const core::Json> args) {
  LedgerPeriod period;
  // Trial balance is the fallback: a method name that matches neither comparison below runs as
  // one. Another statement bound to this handler therefore needs its own branch.
  LedgerStatement statement = LedgerStatement::TrialBalance;
  if (method == "balanceSheet") {
    statement = LedgerStatement::BalanceSheet;
    // A balance sheet takes a bare date, not a period object. Only the end is set, so the start
    // keeps its default: "2024-06-30" covers 0100-01-01 to 2024-06-30.
    period.to = TAVORO_TRY(read_as_at_arg(argument_at(args, 0)));
  } else {
    if (method == "profitAndLoss") statement = LedgerStatement::ProfitAndLoss;
    period = TAVORO_TRY(read_report_period_arg(argument_at(args, 0)));
  }
  const DimensionReportOptions options = TAVORO_TRY(options_at(args));
  return ledger_statement(books, statement, period, options);
}

// The options are read before the report runs, so a bad second argument ends the call before any
// ledger work.
static core::Result<core::Json> account_activity_command(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const AccountActivityInput input =
      TAVORO_TRY(core::read_checked_record<AccountActivityInput>(argument_at(args, 0)));
  const DimensionReportOptions options = TAVORO_TRY(options_at(args));
  return account_activity_report(books, input, options);
}

static core::Result<core::Json> monthly_totals_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const MonthlyTotalsInput input =
      TAVORO_TRY(core::read_checked_record<MonthlyTotalsInput>(argument_at(args, 0)));
  const DimensionReportOptions options = TAVORO_TRY(options_at(args));
  return monthly_totals(books, input, options);
}

// The day to count for comes from the argument if it names one, otherwise from the books.
static core::Result<core::Json> counts_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  std::optional<std::string> today;
  // A null argument is allowed here and means no window, so the record reader is not run on it.
  if (!argument.is_null()) {
    const DateWindowQuery window = TAVORO_TRY(core::read_checked_record<DateWindowQuery>(argument));
    today = window.today;
  }
  // The books are asked only while no day is known, so a failure in books_today cannot end a call
  // that named its day.
  if (!today) today = TAVORO_TRY(books_today(books));
  return book_counts(books, *today);
}

// Only the period end is passed on, and a second argument is not looked at.
static core::Result<core::Json> practice_summary_command(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const PracticeSummaryQuery query =
      TAVORO_TRY(core::read_checked_record<PracticeSummaryQuery>(argument_at(args, 0)));
  return practice_summary(books, query.period_end);
}

static core::Result<core::Json> aged_receivables_command(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const ReceivablesAgeingQuery query =
      TAVORO_TRY(core::read_checked_record<ReceivablesAgeingQuery>(argument_at(args, 0)));
  return aged_receivables(books, query.as_at);
}

// The whole query goes to the report, unlike aged_receivables_command, which passes only the as-at
// date.
static core::Result<core::Json> aged_payables_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const PayablesQuery query =
      TAVORO_TRY(core::read_checked_record<PayablesQuery>(argument_at(args, 0)));
  return aged_payables(books, query);
}

// The checks are spread over three steps: the record read refuses a missing dueWithinDays or an
// asAt of "2024-6-30", options_at refuses a split by "region", and receivables_summary itself
// refuses a horizon of 367 days.
static core::Result<core::Json> receivables_summary_command(BooksContext& books, std::string_view,
                                                            std::span<const core::Json> args) {
  const ReceivablesSummaryQuery query =
      TAVORO_TRY(core::read_checked_record<ReceivablesSummaryQuery>(argument_at(args, 0)));
  const DimensionReportOptions options = TAVORO_TRY(options_at(args));
  return receivables_summary(books, query, options);
}

BindingTable report_bindings() {
  // Static storage keeps the array alive after the return, so a table that refers to it stays
  // valid. ledger_statement_command compares the method name with the same texts: renaming
  // "balanceSheet" only here would send it down the trial balance path.
  static constexpr MethodBinding kBindings[] = {
      {"receivablesSummary", receivables_summary_command},
      {"agedReceivables", aged_receivables_command},
      {"agedPayables", aged_payables_command},
      {"monthlyTotals", monthly_totals_command},
      {"counts", counts_command},
      {"practiceSummary", practice_summary_command},
      {"balances", balances_command},
      {"accountActivity", account_activity_command},
      {"profitAndLoss", ledger_statement_command},
      {"trialBalance", ledger_statement_command},
      {"balanceSheet", ledger_statement_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
