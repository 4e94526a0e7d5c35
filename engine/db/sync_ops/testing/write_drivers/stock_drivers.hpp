// Stock: an item bought, spoilt and moved between two shops, a transfer sent,
// half received, that receipt reversed, another cancelled.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Builds an ordered script of stock writes in which each entry names a method and makes its
// arguments from the book as earlier entries left it. Replies are kept under names such as salt,
// store and transfer, and later entries turn those names into ids through the book, so the entries
// can't be reordered freely. The two helpers hold what the transfer entries share. The branch id
// is not kept here, so the book must already know it.
inline core::Json transfer_action(DrivenBook& book, std::string_view event,
                                  core::Json more = core::Json::object()) {
  more["transferId"] = book.id("transfer");
  more["eventId"] = event;
  more["date"] = "2024-02-22";
  return more;
}

inline core::Json salt_lines(DrivenBook& book, double quantity) {
  return core::Json::array({{{"itemId", book.id("salt")}, {"quantity", quantity}}});
}

// The quantities depend on each other: 10 bags are bought at the branch and 6 are sent, which
// leaves 4 there for the last move of 1.
inline std::vector<WriteDriver> stock_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_item = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"stockMoves", {{{"itemId", book.id("salt")}}}};
  };
  return {
      {"saveStockItem",
       [](DrivenBook& book) -> Args {
         // The store is made here because the transfers below need a second location, and no entry
         // of this list saves one by itself.
         book.keep("store",
                   book.must("saveDimension",
                             {{{"code", "MSA"}, {"kind", "branch"}, {"name", "Mombasa"}}}));
         return {{{"name", "Salt 1kg"}, {"unit", "bag"}, {"price", 2'500}, {"sku", "SALT-1"}}};
       },
       "salt"},
      {"recordStockMove",
       [](DrivenBook& book) -> Args {
         return {{{"itemId", book.id("salt")},
                  {"locationId", book.id("branch")},
                  {"date", "2024-02-20"},
                  {"kind", "purchase"},
                  {"quantity", 10},
                  {"unitCost", 1'800},
                  {"paidFromAccountId", account_id(book, "1020")}}};
       },
       "", read_item},
      {"saveStockTransfer",
       [](DrivenBook& book) -> Args {
         return {{{"fromLocationId", book.id("branch")},
                  {"toLocationId", book.id("store")},
                  {"lines", salt_lines(book, 6)}}};
       },
       "transfer"},
      {"sendStockTransfer",
       [](DrivenBook& book) -> Args { return {transfer_action(book, "ship")}; }},
      {"receiveStockTransfer",
       [](DrivenBook& book) -> Args {
         // Receiving 3 of the 6 sent leaves the transfer half received. The event id "in" is what
         // the next entry names in reversesId, so the two must stay equal.
         return {transfer_action(book, "in", {{"lines", salt_lines(book, 3)}})};
       }},
      {"reverseStockTransferEvent",
       [](DrivenBook& book) -> Args {
         return {transfer_action(book, "back", {{"reversesId", "in"}, {"note", "miscount"}})};
       },
       "", read_item},
      {"cancelStockTransfer",
       [](DrivenBook& book) -> Args {
         // The first transfer has been sent by now, so a fresh one of 1 bag is saved and cancelled
         // unsent. Keeping it as "transfer" makes transfer_action pick up its id.
         book.keep("transfer",
                   book.must("saveStockTransfer", {{{"fromLocationId", book.id("branch")},
                                                    {"toLocationId", book.id("store")},
                                                    {"lines", salt_lines(book, 1)}}}));
         return {transfer_action(book, "drop")};
       }},
      {"transferStock",
       [](DrivenBook& book) -> Args {
         return {{{"fromLocationId", book.id("branch")},
                  {"toLocationId", book.id("store")},
                  {"date", "2024-02-23"},
                  {"note", "Restock"},
                  {"lines", salt_lines(book, 1)}}};
       },
       "", read_item},
  };
}

}  // namespace tavoro::db::test_support
