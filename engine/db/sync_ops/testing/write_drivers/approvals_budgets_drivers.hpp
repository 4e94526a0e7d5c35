// Approvals and budgets: a policy holding journals of 400.00 and more, a held
// journal corrected, sent again and discarded, the policy deleted; a plan for
// 2026 spread, saved and copied to a new version.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

inline core::Json held_journal_draft(DrivenBook& book) {
  return journal_of("2026-03-03", account_id(book, "6000"), account_id(book, "2000"), 45'000);
}

// Run after every other driver that posts a journal: while the policy stands
// journals above its amount are held.
inline std::vector<WriteDriver> approvals_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"saveApprovalPolicy",
       [](DrivenBook&) -> Args {
         return {{{"docKind", "journal"},
                  {"minAmount", 40'000},
                  {"steps", Json::array({{{"kind", "role"}, {"id", "Owner"}}})}}};
       },
       "policy"},
      {"updateApprovalJournal",
       [](DrivenBook& book) -> Args {
         book.keep("held", book.must("postEntry", {held_journal_draft(book)}));
         Json corrected = held_journal_draft(book);
         corrected["memo"] = "Journal, corrected";
         return {book.id("held"), corrected};
       }},
      {"submitForApproval",
       [](DrivenBook& book) -> Args {
         return {{{"docKind", "journal"}, {"docId", book.id("held")}, {"amount", 45'000}}};
       }},
      {"discardApprovalJournal",
       [](DrivenBook& book) -> Args {
         return {book.id("held"), "Booked twice"};
       }},
      {"deleteApprovalPolicy", [](DrivenBook& book) -> Args { return {book.id("policy")}; }},
  };
}

inline std::vector<WriteDriver> budgets_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_plan = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"budgets", {}};
  };
  return {
      {"createBudget",
       [](DrivenBook&) -> Args {
         return {{{"name", "Plan 2026"}, {"year", 2026}}};
       },
       "plan", read_plan},
      {"spreadBudget",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("plan")},
                  {"accountId", account_id(book, "6000")},
                  {"annual", 120'000},
                  {"seasonal", false}}};
       },
       "spread", read_plan},
      {"saveBudget",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("plan")},
                  {"name", "Plan 2026"},
                  {"status", "approved"},
                  {"lines", book.kept("spread")["lines"]}}};
       },
       "", read_plan},
      {"copyBudgetVersion", [](DrivenBook& book) -> Args { return {book.id("plan")}; }},
  };
}

}  // namespace tavoro::db::test_support
