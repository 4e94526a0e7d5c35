// The assistant's changes: the assistant switched back on and a change of the
// till's takings it proposed applied by a tap. Its proposals, decisions and
// undo proposals are this device's own (see local_writes.hpp).
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// The assistant switched on and a change of one takings entry proposed.
inline core::Json proposed_takings(DrivenBook& book, std::string_view call) {
  book.must("aiEnabledSave", {true});
  const core::Json takings = {{"op", "transaction.create"},
                              {"date", "2024-03-10"},
                              {"accountId", account_id(book, "1020")},
                              {"amount", "250.00"},
                              {"direction", "in"},
                              {"categoryId", account_id(book, "4000")},
                              {"details", "Till"},
                              {"amount_basis", "inclusive"}};
  return book.must(
      "aiChangeSave",
      {{{"callId", call}, {"title", "Takings"}, {"operations", core::Json::array({takings})}}});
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
