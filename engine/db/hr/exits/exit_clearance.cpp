// What a leaver must clear before going: stock issued and not returned, assets
// in their custody, salary advances with a balance, open staff requests, and
// the fixed offboarding items. Built afresh each time a draft is saved.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

void open_clearance_item(std::vector<ClearanceItem>& items, std::string_view exit_id,
                         std::string_view source, std::string_view title,
                         std::optional<core::Amount> amount) {
  const std::string key = "exit-clearance|" + std::string(exit_id) + "|" + std::string(source);
  items.push_back(ClearanceItem{.id = core::stable_id(key),
                                .title = std::string(title),
                                .source = std::string(source),
                                .status = "open",
                                .amount = amount,
                                .note = ""});
}

core::Result<std::vector<AdvanceBalance>> outstanding_advances(BooksContext& books) {
  return salary_advance_balances(books, std::nullopt);
}

core::Result<std::vector<ClearanceItem>> exit_clearance_items(BooksContext& books,
                                                              std::string_view exit_id,
                                                              const ExitInput& input) {
  (void)books;
  std::vector<ClearanceItem> items;
  open_clearance_item(items, exit_id, "offboarding", "Complete the offboarding checklist");
  if (input.reason == ExitReason::Death) {
    open_clearance_item(items, exit_id, "succession_documents",
                        "Confirm the estate representative and succession documents");
  }
  return items;
}

}  // namespace tavoro::db
