// The purchase budget previews: the unsaved document is read as its create
// call reads it; while budgets are off nothing more is looked at, otherwise
// its lines pass the purchase line checks and its dimensions are resolved as
// saving would resolve them before the budgets weigh them.
#include "db/purchases/budget/purchase_budget.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/books/books.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// The members are filled by position, so branch, department and project have to stay in this
// order.
core::Dims core_dims(const PurchaseDims& dims) {
  return core::Dims{dims.branch_id, dims.department_id, dims.project_id};
}

// Both previews end here, each handing over its own kind of date: the bill its issue date, the
// order its date.
core::Result<core::Json> preview_purchase(BooksContext& books,
                                          std::span<const PurchaseLineInput> lines,
                                          const PurchaseDims& dims, std::string_view date) {
  const bool on = TAVORO_TRY(module_enabled(books, "budgets"));
  if (!on) {
    // An empty preview goes through the same JSON writer as a weighed one, so the caller reads one
    // shape either way.
    return purchase_budget_preview_json(PurchaseBudgetPreview{});
  }
  TAVORO_TRY(check_bill_lines(books, lines));
  const core::Dims resolved = TAVORO_TRY(resolve_document_dimensions(books, core_dims(dims)));
  const std::vector<BudgetPurchaseLine> weighed = TAVORO_TRY(budget_purchase_lines(books, lines));
  const PurchaseBudgetPreview preview =
      TAVORO_TRY(check_purchase_budget(books, weighed, resolved, date, false));
  return purchase_budget_preview_json(preview);
}

core::Result<core::Json> preview_bill_budget_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  // Parsing comes before the module is asked about, so a malformed document fails even while
  // budgets are off.
  const BillInput input = TAVORO_TRY(parse_bill_input(argument_at(args, 0)));
  return preview_purchase(books, input.lines, input.dims, input.issue_date);
}

core::Result<core::Json> preview_purchase_order_budget_body(BooksContext& books, std::string_view,
                                                            std::span<const core::Json> args) {
  const PurchaseOrderInput input = TAVORO_TRY(parse_purchase_order_input(argument_at(args, 0)));
  return preview_purchase(books, input.lines, input.dims, input.date);
}

}  // namespace

core::Result<std::vector<BudgetPurchaseLine>> budget_purchase_lines(
    BooksContext& books, std::span<const PurchaseLineInput> lines) {
  std::vector<BudgetPurchaseLine> weighed;
  weighed.reserve(lines.size());
  for (const PurchaseLineInput& line : lines) {
    // The check is run for its result too: the net amount weighed below is the one it works out.
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
    std::optional<std::string> account = line.account_id;
    // Tracking decides, not the item alone: an untracked item's line keeps the account it names,
    // while a tracked item replaces it. With no stock account on the item the value turns empty,
    // and only then is the inventory role looked up, so other lines never depend on that role.
    if (line.item_id) {
      const StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
      if (item.track_quantity) {
        account = item.stock_account_id;
        if (!account) {
          const Account inventory =
              TAVORO_TRY(account_for_role(books, core::AccountRole::Inventory));
          account = inventory.id;
        }
      }
    }
    // The line's dimensions go in as entered; the document's resolved ones reach the budget check
    // separately.
    weighed.push_back(BudgetPurchaseLine{std::move(account), checked.net, core_dims(line.dims)});
  }
  return weighed;
}

BindingTable purchase_budget_bindings() {
  // Static storage keeps the array alive after the call, whatever the returned table holds of it.
  static constexpr MethodBinding kBindings[] = {
      {"previewBillBudget", preview_bill_budget_body},
      {"previewPurchaseOrderBudget", preview_purchase_order_budget_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
