// HR's own settings with a longer approval escalation, the night shift type archived, Amina's
// acknowledgement of a contract issued to her, and the notice of her letter marked delivered.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/self_service_drivers.hpp"

namespace tavoro::db::test_support {

inline std::vector<WriteDriver> hr_settings_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"saveHrSettings",
       [](DrivenBook& book) -> Args {
         Json settings = book.must("hrSettings", {});
         settings["approvalEscalationDays"] = 5;
         return {settings};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"hrSettings", {}};
       }},
      {"archiveShiftTemplate",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("night")}}};
       }},
      {"acknowledgeContract",
       [](DrivenBook& book) -> Args {
         // A signed contract counts as read already, so a new one is issued.
         const Json next =
             book.must("saveContract", {contract_input(book.id("amina").get<std::string>())});
         book.must("issueContract", {next["id"]});
         as_amina(book);
         return {next["id"]};
       }},
      {"markHrNoticeSent",
       [](DrivenBook& book) -> Args {
         // Her request for a letter tells HR's people; the owner marks the notice delivered.
         as_amina(book);
         book.must("requestEmploymentLetter",
                   {{{"addressee", "Duka Bank"}, {"purpose", "A house loan."}}});
         book.device().books().session_actor.reset();
         const Json notices = book.must("hrNotices", {});
         return {notices.empty() ? Json() : notices[0]["id"]};
       }},
  };
}

}  // namespace tavoro::db::test_support
