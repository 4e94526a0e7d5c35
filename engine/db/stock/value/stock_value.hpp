// The rules every stock figure follows alike: quantities to three decimals,
// computed amounts back to whole minor units, the moving average by which
// goods coming in re-price an item, and the two accounts an item posts to.
#pragma once

#include <string>
#include <string_view>

#include "core/account_role.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

inline constexpr double kMostStockQuantity = 1'000'000'000;
inline constexpr std::string_view kStockQuantityLimit =
    "This movement exceeds the stock quantity limit";

// Three decimals, half away from zero (a value that is not finite passes
// through for the checks that refuse it). Every sum or difference of stock
// quantities passes through here before it is compared or stored.
double round3(double quantity);

// A finite value within the safe range, rounded half away from zero; else
// INVALID_AMOUNT.
core::Result<core::Amount> round_to_safe_integer(double value);

// a - b, refused when the difference leaves the safe range of amounts.
core::Result<core::Amount> amount_difference(core::Amount a, core::Amount b);

// The unit cost after `quantity` comes in at `unit_cost` onto `on_hand` at
// `cost`: unchanged when nothing is left on hand afterwards, the incoming cost
// when it fills a shortfall, else the value-weighted average.
core::Result<core::Amount> moving_average_cost(double on_hand, core::Amount cost, double quantity,
                                               core::Amount unit_cost);

// The id of the account holding the role.
core::Result<std::string> stock_role_account(BooksContext& books, core::AccountRole role);

// The item's own inventory account (which must exist and not be archived),
// else the account of role inventory.
core::Result<std::string> inventory_account_for_item(BooksContext& books, const StockItem& item);

// The item's own cost-of-sales account (which must exist and not be archived),
// else the account of role costOfSales.
core::Result<std::string> cost_of_sales_account_for_item(BooksContext& books,
                                                         const StockItem& item);

}  // namespace tavoro::db
