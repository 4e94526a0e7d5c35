// The till: a session opened, a bag of salt sold for cash, a cart held and
// dropped, the sale returned, the session closed on its count.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Plays one till session from opening to close, with each entry relying on those before it. The
// opening reply is kept as "till", and the sale, the return and the close find their session
// through it. The sold item must already be kept as "salt". The sale's fixed id "s-1" is what the
// return names.
inline std::vector<WriteDriver> till_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // The entries below capture this by value because they are returned and run after this
  // function's locals are gone.
  const auto held = [](std::string_view id) {
    return Json{{"id", id},
                {"till", "Front"},
                {"label", "Mama Njeri"},
                {"cart", {{"lines", Json::array({{{"name", "Tea"}}})}}},
                {"total", 1'000}};
  };
  return {
      {"posOpenSession",
       [](DrivenBook& book) -> Args {
         return {{{"till", "Front"},
                  {"moneyAccountId", account_id(book, "1000")},
                  {"openingFloat", 5'000},
                  {"date", "2026-03-20"}}};
       },
       "till"},
      {"posCheckout",
       [](DrivenBook& book) -> Args {
         // One bag at 1'000 with a tax rate of 0 comes to 1'000, which the cash tender matches
         // exactly.
         return {{{"id", "s-1"},
                  {"sessionId", book.id("till")},
                  {"date", "2026-03-20"},
                  {"lines", Json::array({{{"description", "Salt 1kg"},
                                          {"quantity", 1},
                                          {"unitPrice", 1'000},
                                          {"taxRateBps", 0},
                                          {"taxClass", "non_vat"},
                                          {"itemId", book.id("salt")}}})},
                  {"tenders", Json::array({{{"kind", "cash"},
                                            {"moneyAccountId", account_id(book, "1000")},
                                            {"amount", 1'000}}})}}};
       }},
      {"posHold", [held](DrivenBook&) -> Args { return {held("h-1")}; }},
      {"posDropHeld",
       [held](DrivenBook& book) -> Args {
         // A second cart is held for the drop, so "h-1" from the entry before is left as it was.
         book.must("posHold", {held("h-2")});
         return {"h-2"};
       }},
      {"posReturn",
       [](DrivenBook& book) -> Args {
         return {{{"id", "r-1"},
                  {"sessionId", book.id("till")},
                  {"saleId", "s-1"},
                  {"date", "2026-03-20"},
                  {"reason", "Torn bag"},
                  {"lines", Json::array({{{"invoiceLine", 0}, {"quantity", 1}}})},
                  {"refundAccountId", account_id(book, "1000")}}};
       }},
      {"posCloseSession",
       [](DrivenBook& book) -> Args {
         // The count follows from the entries above: 5'000 float plus 1'000 sale less 1'000 refund
         // is 5'000. Changing any of these amounts means changing the count too.
         return {{{"sessionId", book.id("till")}, {"date", "2026-03-20"}, {"countedCash", 5'000}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
