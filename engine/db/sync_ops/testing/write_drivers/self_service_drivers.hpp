// Amina's own writes, signed in as the member linked to her: leave asked for
// and cancelled, a new phone asked for and decided, another withdrawn, her
// handbook read, a letter asked for and issued, one withdrawn and one declined,
// the privacy notice read, overtime claimed, a day clocked in and out, a near
// miss reported.
#pragma once

#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/hr_drivers.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kAminasLogin = "m-9";

// Signs in as the member of the login for the driver's own call; the test
// signs them out after it.
inline void signed_in_as(DrivenBook& book, std::string_view login) {
  core::Actor actor = member_actor({});
  actor.id = std::string(login);
  book.device().books().session_actor = actor;
}

inline void as_amina(DrivenBook& book) {
  signed_in_as(book, kAminasLogin);
}

// A policy of the kind issued, and Amina signed in to acknowledge it: the
// argument of her acknowledgement.
inline core::Json policy_for_amina(DrivenBook& book, std::string_view kind, std::string_view title,
                                   std::string_view body) {
  const core::Json policy = book.must(
      "savePolicy", {{{"kind", kind}, {"title", title}, {"version", 1}, {"bodyMd", body}}});
  book.must("issuePolicy", {policy["id"]});
  as_amina(book);
  return {{"policyId", policy["id"]}, {"version", 1}};
}

inline std::vector<WriteDriver> self_service_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto letter = [](DrivenBook& book) {
    as_amina(book);
    const Json made = book.must("requestEmploymentLetter",
                                {{{"addressee", "Duka Bank"}, {"purpose", "A car loan."}}});
    book.device().books().session_actor.reset();
    return made["id"];
  };
  return {
      {"requestLeave",
       [](DrivenBook& book) -> Args {
         book.must("linkEmployeeUser", {{{"employeeId", book.id("amina")},
                                         {"userId", kAminasLogin},
                                         {"note", "Her own login"}}});
         as_amina(book);
         // Her own request: the record HR books, without the employee.
         Json mine = leave_of(nullptr, "lt:ke.annual", "2026-04-06", "2026-04-07");
         mine.erase("employeeId");
         return {mine};
       },
       "asked"},
      {"cancelMyLeave",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         return {{{"id", book.id("asked")}, {"note", "Plans changed"}}};
       }},
      {"requestProfileChange",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         return {{{"changes", {{"personalPhone", "0722000111"}}}, {"note", "New number"}}};
       },
       "phone"},
      {"decideProfileChange",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("phone")}, {"approve", true}, {"note", "Checked"}}};
       }},
      {"withdrawProfileChange",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         const Json other = book.must(
             "requestProfileChange",
             {{{"changes", {{"personalPhone", "0722000222"}}}, {"note", "Second number"}}});
         return {{{"id", other["id"]}, {"note", "Changed my mind"}}};
       }},
      {"requestEmploymentLetter",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         return {{{"addressee", "Duka Sacco"}, {"purpose", "Membership."}}};
       },
       "letter"},
      {"issueEmploymentLetter",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("letter")}, {"note", "Signed by the owner"}}};
       }},
      {"withdrawEmploymentLetter",
       [letter](DrivenBook& book) -> Args {
         const Json id = letter(book);
         as_amina(book);
         return {{{"id", id}}};
       }},
      {"declineEmploymentLetter",
       [letter](DrivenBook& book) -> Args {
         return {{{"id", letter(book)}, {"note", "Too long"}}};
       }},
      {"clockIn",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         return {{{"deviceId", nullptr}}};
       }},
      {"clockOut",
       [](DrivenBook& book) -> Args {
         book.host().now = "2026-03-20T17:00:00.000Z";
         as_amina(book);
         return {{{"deviceId", nullptr}}};
       }},
      {"acknowledgePrivacyNotice",
       [](DrivenBook& book) -> Args {
         return {
             policy_for_amina(book, "privacy_notice", "Your data", "We keep your pay records.")};
       }},
      {"submitMyOvertime",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         return {
             Json::array({"2026-03-18", 1500, "weekday", "Stocktake, agreed with the manager"})};
       }},
      {"reportMyIncident",
       [](DrivenBook& book) -> Args {
         as_amina(book);
         return {{{"occurredOn", "2026-03-19"},
                  {"location", "Gate"},
                  {"kind", "near_miss"},
                  {"description", "A lorry reversed without a banksman"}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
