/*
 * Puts whole-number amounts on stock held or coming in and finds the accounts an item posts to.
 * Each step that can fail returns a result, and TAVORO_TRY hands the first error straight to the
 * caller, so later steps work on checked values. The moving average runs through the rounding
 * helpers in a fixed order: quantity first, then the two line values and their sum, and the
 * quotient last. No state is kept between calls.
 */
#include "db/stock/value/stock_value.hpp"

#include <cmath>

#include "core/account_role.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/books/chart/account.hpp"

namespace tavoro::db {
namespace {

// This is 2^53 - 1. Above it a double can no longer hold every whole number, so a value may
// already stand for its neighbour.
constexpr double kMostSafeAmount = 9'007'199'254'740'991.0;

core::Result<std::string> own_or_role_account(BooksContext& books,
                                              const std::optional<std::string>& own,
                                              core::AccountRole role) {
  // An archived own account is refused rather than quietly passed over for
  // the role's: the user chose it for this item.
  if (own) {
    const Account account = TAVORO_TRY(get_active_account(books, *own));
    return account.id;
  }
  const Account account = TAVORO_TRY(account_for_role(books, role));
  return account.id;
}

}  // namespace

core::Result<std::string> stock_role_account(BooksContext& books, core::AccountRole role) {
  const Account account = TAVORO_TRY(account_for_role(books, role));
  return account.id;
}

double round3(double quantity) {
  return core::round_quantity(quantity).value_or(quantity);
}

core::Result<core::Amount> amount_difference(core::Amount a, core::Amount b) {
  // The subtraction is done in Wide so that the range check sees the true difference.
  return core::safe_amount(static_cast<core::Wide>(a) - static_cast<core::Wide>(b));
}

core::Result<core::Amount> round_to_safe_integer(double value) {
  if (!std::isfinite(value) || std::fabs(value) > kMostSafeAmount) {
    return std::unexpected(core::unsafe_amount());
  }
  const double rounded = std::round(value);
  if (std::fabs(rounded) > kMostSafeAmount) return std::unexpected(core::unsafe_amount());
  return static_cast<core::Amount>(rounded);
}

core::Result<core::Amount> moving_average_cost(double on_hand, core::Amount cost, double quantity,
                                               core::Amount unit_cost) {
  const double after = round3(on_hand + quantity);
  if (after <= 0) return cost;
  // Stock ends above zero here, so what is left came in at unit_cost: -2 plus 5 leaves 3.
  if (on_hand < 0) return unit_cost;
  const core::Amount held = TAVORO_TRY(core::line_amount(on_hand, cost));
  const core::Amount incoming = TAVORO_TRY(core::line_amount(quantity, unit_cost));
  const core::Amount total = TAVORO_TRY(core::add_amounts(held, incoming));
  // 10 at 100 and 6 at 130 make 1,780; over 16 that is 111.25, giving 111.
  return round_to_safe_integer(static_cast<double>(total) / after);
}

core::Result<std::string> inventory_account_for_item(BooksContext& books, const StockItem& item) {
  return own_or_role_account(books, item.stock_account_id, core::AccountRole::Inventory);
}

core::Result<std::string> cost_of_sales_account_for_item(BooksContext& books,
                                                         const StockItem& item) {
  return own_or_role_account(books, item.cogs_account_id, core::AccountRole::CostOfSales);
}

}  // namespace tavoro::db
