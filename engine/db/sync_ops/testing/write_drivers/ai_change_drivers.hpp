// The assistant's changes: the assistant switched back on and a change of the
// till's takings it proposed applied by a tap. Its proposals, decisions and
// undo proposals are this device's own (see local_writes.hpp).
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Money the till took that day, as the assistant's operation records it.
inline core::Json takings_operation(DrivenBook& book, std::string_view date,
                                    std::string_view amount) {
  return {{"op", "transaction.create"},
          {"date", date},
          {"accountId", account_id(book, "1020")},
          {"amount", amount},
          {"direction", "in"},
          {"categoryId", account_id(book, "4000")},
          {"details", "Till"},
          {"amount_basis", "inclusive"}};
}

// The assistant switched on and a change of one takings entry proposed, in
// the conversation's turn when one is named.
inline core::Json proposed_takings(DrivenBook& book, std::string_view call,
                                   std::string_view turn = {}) {
  book.must("aiEnabledSave", {true});
  core::Json save = {
      {"callId", call},
      {"title", "Takings"},
      {"operations", core::Json::array({takings_operation(book, "2024-03-10", "250.00")})}};
  if (!turn.empty()) save["turnId"] = turn;
  return book.must("aiChangeSave", {save});
}

inline std::vector<WriteDriver> ai_change_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"aiChangeApply",
       [](DrivenBook& book) -> Args {
         const Json change = proposed_takings(book, "call-1");
         book.keep("ai change", change);
         return {change["id"], change["previewHash"], "tap"};
       }},
  };
}

}  // namespace tavoro::db::test_support
