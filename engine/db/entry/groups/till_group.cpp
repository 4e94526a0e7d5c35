// Group 9: the till. Its 27 names in the order the group compares them: the
// stock batch methods, then the point of sale's (tills, staff PINs, the till
// lock, sessions, checkout, held sales, sales lists and returns). Bodies come
// from the stock domain, the till's people (db/pos) and its operations
// (db/pos_ops); a name no domain binds yet is answered "not mine".
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTillMethods[] = {
    // Stock batches
    "stockBatches",
    "stockBatchPick",
    "stockExpiryReport",
    "stockBatchRecall",
    "invoiceBatches",
    "writeOffBatch",
    // Tills, staff PINs and the till lock
    "posDiscountLimit",
    "posTill",
    "posSwitchCashier",
    "posLockTill",
    "staffPins",
    "saveStaffPin",
    // Sessions
    "posOpenSession",
    "posCurrentSession",
    "posSessions",
    "posSessionReport",
    "posCloseSession",
    // Checkout, sales and returns
    "posCheckout",
    "posGetSale",
    "posSales",
    "posReturnPreview",
    "posReturn",
    "posReturns",
    // Held sales
    "posHold",
    "posHeld",
    "posDropHeld",
    // A fiscal return whose credit note KRA refused: sent again or its refund reversed
    "posSettleReturn",
};

constexpr std::array kTillOrder{MethodNames{kTillMethods}};

}  // namespace

std::span<const MethodNames> till_method_order() {
  return kTillOrder;
}

GroupOutcome serve_till_commands(BooksContext& books, std::string_view method,
                                 std::span<const core::Json> args) {
  static const MethodIndex index(kTillOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
