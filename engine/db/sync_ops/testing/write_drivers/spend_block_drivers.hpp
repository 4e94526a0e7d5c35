// A third extension whose task moves money: a member's claim starts the task,
// which waits for a person's OK before it books the expense, and the owner
// gives it.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/extension_drivers.hpp"
#include "db/workflows/testing/spend_block.hpp"

namespace tavoro::db::test_support {

// The claims block, its expense dated in the driven book's March, signed as
// its maker.
inline core::Json spend_package() {
  return core::Json(signed_package(spend_block_manifest("2026-03-20", false), fleet_key()).dump());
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
