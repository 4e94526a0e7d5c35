// Stock: salt sent to the Mombasa store and the transfer
// called off, and a delivery received at the Nairobi shop as one document.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/stock_drivers.hpp"

namespace tavoro::db::test_support {

// Drives two further stock writes against ids the book already keeps: salt, branch and store. It
// therefore has to run after entries that keep them, as stock_drivers does for salt and store. The
// transfer to be reversed is saved and sent inside the preparation step, so the reversal itself is
// the write being driven.
inline std::vector<WriteDriver> stock_return_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_salt = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"stockMoves", {{{"itemId", book.id("salt")}}}};
  };
  return {
      {"reverseStockTransfer",
       [](DrivenBook& book) -> Args {
         // The id stays in a local and the arguments are spelt out, because transfer_action would
         // use the kept "transfer" and its fixed date in 2024.
         const Json sent = book.must("saveStockTransfer", {{{"fromLocationId", book.id("branch")},
                                                            {"toLocationId", book.id("store")},
                                                            {"lines", salt_lines(book, 2)}}});
         book.must(
             "sendStockTransfer",
             {{{"transferId", sent["id"]}, {"eventId", "ship-late"}, {"date", "2026-03-19"}}});
         return {{{"transferId", sent["id"]}, {"date", "2026-03-20"}, {"note", "Called off"}}};
       },
       "", read_salt},
      {"recordLocationDocument",
       [](DrivenBook& book) -> Args {
         // The document brings its own id, so the read below can ask for "grn-20" without looking
         // at the reply.
         return {
             {{"id", "grn-20"},
              {"kind", "bill_receipt"},
              {"date", "2026-03-20"},
              {"lines",
               Json::array({{{"itemId", book.id("salt")}, {"quantity", 4}, {"unitCost", 1'700}}})},
              {"counterAccountId", account_id(book, "1020")},
              {"note", "GRN 20"},
              {"locationId", book.id("branch")}}};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getLocationDocument", {"grn-20"}};
       }},
  };
}

}  // namespace tavoro::db::test_support
