// What the budgets are asked of a purchase: its lines as the budgets weigh
// them, and the budget previews of an unsaved bill or purchase order.
#pragma once

#include <span>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/budgets/budgets.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

// Each line's budget account (a tracked stock item's inventory account: the
// item's own stock account, else the account of role inventory; otherwise the
// line's account), its net amount after discount and before VAT, and its own
// dimensions. The line arithmetic fails as the line check does.
core::Result<std::vector<BudgetPurchaseLine>> budget_purchase_lines(
    BooksContext& books, std::span<const PurchaseLineInput> lines);

// previewBillBudget and previewPurchaseOrderBudget.
BindingTable purchase_budget_bindings();

}  // namespace tavoro::db
