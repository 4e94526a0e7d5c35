// The cash account matched to the end of March: an item ticked, the rest
// ticked together, the difference booked, the match locked, reopened,
// prepared again and returned.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Takes one reconciliation, kept as "recon", through its states, and after each driven call reads
// it back by that name. The items to tick come from the first driver's reply, as they stood when
// it was saved, and the two ticking drivers share them out without overlap. Locking, reopening and
// returning depend on the state left by the driver before, so their order matters.
inline std::vector<WriteDriver> reconciliation_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_recon = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getReconciliation", {book.id("recon")}};
  };
  // Gives the items from a position to the end as ticks: with three items, 0 gives all three and 1
  // gives the last two. A position past the end gives an empty array. The drivers capture this by
  // value because they outlive this function's locals.
  const auto ticks = [](DrivenBook& book, std::size_t from) {
    Json items = Json::array();
    const Json& all = book.kept("recon")["items"];
    for (std::size_t i = from; i < all.size(); ++i) {
      items.push_back({{"side", all[i]["side"]}, {"itemId", all[i]["id"]}, {"cleared", true}});
    }
    return items;
  };
  return {
      {"saveReconciliation",
       [](DrivenBook& book) -> Args {
         return {{{"moneyAccountId", account_id(book, "1000")},
                  {"asAt", "2024-03-31"},
                  {"statementBalance", 1'000'000}}};
       },
       "recon", read_recon},
      {"clearReconItem",
       [ticks](DrivenBook& book) -> Args {
         // The first item alone is ticked here, so the account must have at least one.
         Json input = ticks(book, 0)[0];
         input["reconciliationId"] = book.id("recon");
         return {input};
       },
       "", read_recon},
      {"clearReconItems",
       [ticks](DrivenBook& book) -> Args {
         return {{{"reconciliationId", book.id("recon")}, {"items", ticks(book, 1)}}};
       },
       "", read_recon},
      {"bookReconDifference",
       [](DrivenBook& book) -> Args {
         return {{{"reconciliationId", book.id("recon")},
                  {"accountId", account_id(book, "6950")},
                  {"note", "Counted"}}};
       },
       "", read_recon},
      {"signReconciliation",
       [](DrivenBook& book) -> Args {
         return {{{"reconciliationId", book.id("recon")}, {"status", "locked"}, {"name", "Amina"}}};
       },
       "", read_recon},
      {"unreconcile",
       [](DrivenBook& book) -> Args {
         return {book.id("recon"), nullptr};
       },
       "", read_recon},
      {"returnReconciliation",
       [](DrivenBook& book) -> Args {
         // The match was reopened by the previous driver, so it is signed as prepared again here
         // to have something to return.
         book.must(
             "signReconciliation",
             {{{"reconciliationId", book.id("recon")}, {"status", "prepared"}, {"name", "Amina"}}});
         return {book.id("recon"), "Wrong balance"};
       },
       "", read_recon},
  };
}

}  // namespace tavoro::db::test_support
