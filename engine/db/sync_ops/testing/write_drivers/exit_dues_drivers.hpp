// Kiprop resigns and his exit is approved; a raise recorded after changes his
// final dues, and the person who may decide the exit says they saw the new
// figures.
#pragma once

#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

inline std::vector<WriteDriver> exit_dues_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"acknowledgeExitDuesChange",
       [](DrivenBook& book) -> Args {
         // get throws when the id is not a string, so this driver stops here if no earlier one
         // kept "casual".
         const std::string kiprop = book.id("casual").get<std::string>();
         const Json exit =
             book.must("startExit", {worked_resignation(kiprop, "2026-03-20", "2026-04-17")});
         book.keep("kiprop leaves", exit);
         book.must("submitExit", {{{"id", exit["id"]}, {"note", "Handover agreed"}}});
         // The approval is decided as a member holding approvals.approve; the actor is reset
         // afterwards, so the raise is not recorded in that member's name.
         book.device().books().session_actor =
             approver("m-1", "Owner", {"approvals.approve", "hr.view"});
         book.must("decideApproval", {"exit", exit["id"], true, nullptr});
         book.device().books().session_actor.reset();
         // The raise must follow the approval, or there would be no approved figures for it to
         // change. Its date, 2026-04-01, lies between the resignation's two dates, 2026-03-20 and
         // 2026-04-17.
         book.must("recordPayChange", {{{"employeeId", kiprop},
                                        {"effectiveDate", "2026-04-01"},
                                        {"basicPay", 24'000'00},
                                        {"recurringItems", Json::array()},
                                        {"note", "Raise agreed in March"}}});
         // This actor also holds payroll.view and is left set on return, so the driven call itself
         // runs as the approver.
         book.device().books().session_actor =
             approver("m-1", "Owner", {"approvals.approve", "hr.view", "payroll.view"});
         return {{{"id", exit["id"]}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getExit", {book.id("kiprop leaves")}};
       }},
  };
}

}  // namespace tavoro::db::test_support
