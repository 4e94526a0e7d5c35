// A third extension whose task moves money: a member's claim starts the task,
// which waits for a person's OK before it books the expense, and the owner
// gives it.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/extension_drivers.hpp"

namespace tavoro::db::test_support {

// The claims block: each claim paid out from the bound account into the
// bound expense once a person gives the OK.
inline core::Json spend_package() {
  core::Json manifest = core::parse_json(R"({
  "manifest": 1, "id": "x.spend", "version": "1.0.0", "catalogue": 44,
  "name": "Spending", "summary": "Claims paid out.", "place": "Money",
  "scopes": ["expenses.record@1"],
  "permissions": [{"id": "x.spend.edit", "label": "Enter claims"}],
  "roleDefaults": {"Owner": ["*"]},
  "slots": [{"id": "till", "kind": "ref<money.account>", "label": "Paid from", "required": true},
            {"id": "claims", "kind": "ref<money.account>", "label": "Spent on",
             "required": true}],
  "records": [
    {"type": "x.spend.claim", "label": {"one": "Claim", "many": "Claims"},
     "permissions": {"view": "x.spend.edit", "edit": "x.spend.edit"},
     "fields": [{"key": "amount", "type": "money", "label": "Amount", "class": "general",
                 "material": true}],
     "dims": {"branch": "none", "department": "none", "project": "none"},
     "retention": "P2Y", "display": "amount"}],
  "workflows": [
    {"id": "pay", "label": "Pay claims",
     "trigger": {"record": "x.spend.claim", "created": true},
     "limits": {"steps": 1, "postings": 1, "value": "1000.00"},
     "steps": [{"id": "expense", "call": "expenses.record@1", "onError": "stop",
                "args": {"accountId": "$slot.claims", "paidFrom": "$slot.till", "date": "2026-03-20",
                         "amount": "$record.amount", "description": "Claim"}}]}]
})");
  return core::Json(signed_package(std::move(manifest), fleet_key()).dump());
}

inline std::vector<WriteDriver> spend_block_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"wfApproveRun",
       [](DrivenBook& book) -> Args {
         trust_as_maker(book.device().books(), fleet_key());
         book.must("extInstall", {spend_package(), nullptr});
         book.must("extBind",
                   {"x.spend",
                    {{"till", account_id(book, "1020")}, {"claims", account_id(book, "6000")}}});
         book.must("extSetEnabled", {"x.spend", true, "Checked"});
         core::Actor member = member_actor({"ext.use", "x.spend.edit"});
         member.id = "m-3";
         book.device().books().session_actor = member;
         book.must(
             "xrCreate",
             {{{"id", "cl-1"}, {"type", "x.spend.claim"}, {"fields", {{"amount", "25.00"}}}}});
         book.device().books().session_actor.reset();
         return {book.text("SELECT id FROM ext_run_states WHERE record_id='cl-1'")};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"wfRuns", {"x.spend"}};
       }},
  };
}

}  // namespace tavoro::db::test_support
