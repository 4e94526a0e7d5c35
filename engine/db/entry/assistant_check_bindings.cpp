/*
 * Answers the questions the assistant's checks ask of other domains, and binds the check methods.
 * Each adapter calls a domain's own read and keeps just the fields a check needs, so the checks
 * see small plain structs. The adapters are gathered into one service table, which both method
 * bodies pass on to the check runner with the book of the current call. A domain's error is
 * returned unchanged by TAVORO_TRY.
 */
#include "db/entry/assistant_check_bindings.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "core/result.hpp"
#include "db/ai/document_status_sql.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"
#include "db/books/company/close_checklist.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/metrics/read_period.hpp"
#include "db/books/metrics/read_scope.hpp"
#include "db/budgets/budgets.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/stock/locations/location_stock.hpp"

namespace tavoro::db {
namespace {

// The bill's total less what its live payments paid, as the bill itself reads
// it, without reading the rest of the bill: the check asks it of every bill due.
core::Result<core::Amount> check_bill_outstanding(BooksContext& books, std::string_view bill_id) {
  // The paid sum comes from a shared SQL fragment that expects the bills row under the alias d, so
  // the alias must stay.
  const SqlValue open = TAVORO_TRY(query_scalar(
      books.connection, "SELECT d.total-" TAVORO_AI_BILL_PAID " FROM bills d WHERE d.id=?",
      {std::string(bill_id)}));
  // A result that is not an integer is taken to mean that no such bill exists, and is refused
  // instead of being read as 0.
  const auto* amount = std::get_if<std::int64_t>(&open);
  if (amount == nullptr) return std::unexpected(core::invalid_input("Bill not found"));
  return core::safe_amount(*amount);
}

core::Result<std::vector<std::optional<std::string>>> check_bill_match_lines(
    BooksContext& books, std::string_view bill_id) {
  const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
  const std::vector<PurchaseWarning> warnings = TAVORO_TRY(check_bill_match(books, bill_id));
  std::vector<std::optional<std::string>> lines;
  for (const PurchaseWarning& warning : warnings) {
    // A warning's line is a zero-based position; one at or past the end of the bill's lines
    // belongs to no line and becomes an empty entry, which keeps the count equal to the warnings.
    if (warning.line < bill.line_ids.size()) {
      lines.emplace_back(bill.line_ids[warning.line]);
    } else {
      lines.emplace_back();
    }
  }
  return lines;
}

core::Result<CompanyDates> check_company_dates(BooksContext& books) {
  const Company company = TAVORO_TRY(require_company(books));
  return CompanyDates{company.start_date, company.lock_date};
}

core::Result<std::vector<std::string>> check_live_depreciation_months(BooksContext& books) {
  const std::vector<DepreciationRun> runs = TAVORO_TRY(list_depreciation_runs(books));
  std::vector<std::string> months;
  for (const DepreciationRun& run : runs) {
    // An undone run no longer counts for its month, so a month whose runs are all undone is left
    // out.
    if (!run.undone) months.push_back(run.preview.period);
  }
  return months;
}

core::Result<std::vector<AssetDepreciation>> check_depreciation_preview(BooksContext& books,
                                                                        std::string_view month) {
  // Asks for a preview of the month with the second input field left empty, and copies the asset
  // and amount of each item it gives.
  const DepreciationPreview preview =
      TAVORO_TRY(preview_depreciation(books, DepreciationInput{std::string(month), {}}));
  std::vector<AssetDepreciation> items;
  for (const DepreciationItem& item : preview.items) {
    items.push_back(AssetDepreciation{item.asset_id, item.amount});
  }
  return items;
}

core::Result<std::vector<BudgetVersion>> check_budget_versions(BooksContext& books) {
  const std::vector<Budget> budgets = TAVORO_TRY(list_budgets(books));
  std::vector<BudgetVersion> versions;
  for (const Budget& budget : budgets) {
    // The check needs only a yes or no on approval: every status other than Approved becomes
    // false.
    versions.push_back(BudgetVersion{budget.id, budget.family_id, budget.version,
                                     budget.status == BudgetStatus::Approved});
  }
  return versions;
}

// Joins the budget's report with its own lines, so a check can tell a variance on a planned
// account from one on an account the budget has no line for.
core::Result<std::vector<AccountVariance>> check_budget_variances(BooksContext& books,
                                                                  std::string_view budget_id,
                                                                  std::string_view from,
                                                                  std::string_view to) {
  const BudgetReportQuery query{std::string(budget_id), std::string(from), std::string(to), {}};
  const std::vector<BudgetReportRow> rows = TAVORO_TRY(budget_report(books, query));
  const Budget budget = TAVORO_TRY(load_budget(books, budget_id));
  // Holds views into the ids of budget.lines, so budget must stay alive and unchanged until the
  // last lookup below.
  std::set<std::string_view> planned;
  for (const BudgetLine& line : budget.lines) planned.insert(line.account_id);
  std::vector<AccountVariance> variances;
  for (const BudgetReportRow& row : rows) {
    variances.push_back(AccountVariance{row.account_id,
                                        row.account_type == core::AccountType::Expense,
                                        row.variance, planned.contains(row.account_id)});
  }
  return variances;
}

// The order's own budget preview, as the order screen asks it.
core::Result<OrderBudget> check_order_budget(BooksContext& books, std::string_view order_id) {
  const PurchaseOrder order = TAVORO_TRY(get_purchase_order(books, order_id));
  // Found by name when the check runs and called through its binding, so the warnings come from
  // the same body that the bound method uses.
  const MethodBody preview = bound_body("previewPurchaseOrderBudget");
  // A null body means the name is not bound; it must be caught before the call through the pointer
  // below.
  if (preview == nullptr) return std::unexpected(core::internal_error("unbound budget preview"));
  const std::array<core::Json, 1> args{purchase_order_input_json(order.input)};
  const core::Json reply = TAVORO_TRY(preview(books, "previewPurchaseOrderBudget", args));
  // The total is the stored order's own; only the warnings are taken from the preview's reply.
  OrderBudget budget{order.total, {}};
  const auto warnings = reply.find("warnings");
  // A reply without a list of warnings is an error, so that it can't pass for an order with no
  // warnings.
  if (warnings == reply.end() || !warnings->is_array()) {
    return std::unexpected(core::storage_error());
  }
  for (const core::Json& warning : *warnings) {
    if (warning.is_string()) budget.warnings.push_back(warning.get<std::string>());
  }
  return budget;
}

// Works on the stored text alone and needs no book; a line that can't be read returns the reader's
// error.
core::Result<core::Amount> check_payroll_net_pay(std::string_view stored_line) {
  const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(stored_line));
  return line.result.net_pay;
}

core::Result<std::vector<ChecklistStep>> check_close_steps(BooksContext& books,
                                                           std::string_view end) {
  const CloseChecklist checklist = TAVORO_TRY(close_checklist(books, end));
  std::vector<ChecklistStep> steps;
  for (const CloseCheck& check : checklist.checks) {
    steps.push_back(ChecklistStep{
        std::string(kCloseCheckKindWords[static_cast<std::size_t>(check.kind)]), check.done});
  }
  return steps;
}

// One body serves every row of the check catalogue, so the method name it was called by is passed
// on to tell the runner which check to run.
core::Result<core::Json> check_method_body(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args) {
  return run_check_method(books, assistant_check_services(), method, args);
}

core::Result<core::Json> check_query_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return run_check_query(books, assistant_check_services(), args);
}

}  // namespace

const AiCheckServices& assistant_check_services() {
  // Built on the first call and shared by reference after that. The lambdas capture nothing and
  // take the book as an argument, so one table serves any book.
  static const AiCheckServices kServices{
      .feature_enabled = [](BooksContext& books,
                            std::string_view module) { return feature_enabled(books, module); },
      .resolve_period =
          [](BooksContext& books, const std::optional<ReadPeriod>& period) {
            return resolve_read_period(books, period);
          },
      .money_style = [](BooksContext& books) { return ai_money_style(books); },
      .business =
          BusinessCheckReads{
              .bill_outstanding = check_bill_outstanding,
              .bill_match_lines = check_bill_match_lines,
              .company_dates = check_company_dates,
              .live_depreciation_months = check_live_depreciation_months,
              .depreciation_preview = check_depreciation_preview,
              .budget_versions = check_budget_versions,
              .budget_variances = check_budget_variances,
              .order_budget = check_order_budget,
              .quantity_at_location = check_stock_item_dims,
              .payroll_net_pay = check_payroll_net_pay,
              .close_checklist_steps = check_close_steps,
          },
  };
  return kServices;
}

std::span<const BindingTable> assistant_check_bindings() {
  // Filled once from the check catalogue, so a check added there is bound without a change here.
  // aiCheck is the one row added by hand, with a body of its own.
  static const std::vector<MethodBinding> kBindings = [] {
    std::vector<MethodBinding> rows{{"aiCheck", check_query_body}};
    for (const AiCheckRow& row : ai_checks()) rows.push_back({row.read.method, check_method_body});
    return rows;
  }();
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
