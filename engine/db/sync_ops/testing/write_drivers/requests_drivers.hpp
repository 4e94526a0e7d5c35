// Staff requests: Amina's expense claim saved, submitted, fulfilled, paid,
// the payment undone and the claim put through payroll instead; a second
// request cancelled.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Takes one expense claim, kept as "claim", through its writes, reading it back by that id after
// them. The lambdas run in list order against one book, so the payment exists before its undoing
// and is gone before the claim is turned over to payroll. Cancelling uses a second claim built by
// the same helper.
inline core::Json expense_claim(DrivenBook& book, std::int64_t amount) {
  return {{"kind", "expense"},
          {"employeeId", book.id("amina")},
          {"lines", core::Json::array()},
          {"amount", amount},
          {"categoryAccountId", account_id(book, "6300")}};
}

inline std::vector<WriteDriver> requests_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_request = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getRequest", {book.id("claim")}};
  };
  // Adds the claim's id and the date to whatever fields the caller passes, so {note: "Wrong"}
  // becomes note, requestId and date. The drivers capture it by value because they outlive this
  // function.
  const auto on_claim = [](DrivenBook& book, Json more = Json::object()) {
    more["requestId"] = book.id("claim");
    more["date"] = "2026-03-02";
    return more;
  };
  return {
      {"saveRequest", [](DrivenBook& book) -> Args { return {expense_claim(book, 2'500)}; },
       "claim", read_request},
      {"submitRequest", [](DrivenBook& book) -> Args { return {book.id("claim")}; }, "",
       read_request},
      {"fulfilRequest", [on_claim](DrivenBook& book) -> Args { return {on_claim(book)}; }, "",
       read_request},
      {"payRequestClaim",
       [on_claim](DrivenBook& book) -> Args {
         return {on_claim(book, {{"moneyAccountId", account_id(book, "1020")}})};
       },
       "", read_request},
      {"undoRequestPayment",
       [on_claim](DrivenBook& book) -> Args {
         return {on_claim(book, {{"note", "Wrong"}})};
       },
       "", read_request},
      {"setRequestReimbursement",
       [](DrivenBook& book) -> Args {
         // Built by hand, as on_claim would add a date that this call is not given.
         return {{{"requestId", book.id("claim")}, {"enabled", true}, {"note", "With pay"}}};
       },
       "", read_request},
      {"cancelRequest",
       [](DrivenBook& book) -> Args {
         // A new claim of 900 is cancelled, so "claim" keeps its payroll setting. The arguments
         // are two separate values, the id and the reason.
         const Json other = book.must("saveRequest", {expense_claim(book, 900)});
         return {other["id"], "Entered twice"};
       }},
  };
}

}  // namespace tavoro::db::test_support
