// Training and safety: a course, a session attended and completed, another
// cancelled, a certificate archived; an incident investigated, its action
// finished and the incident closed, the committee, a meeting, a checklist and
// an inspection.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// Two independent lists, one for training and one for safety, both relying on "amina" being in the
// book already. In each, a saving driver keeps its id under a name and the drivers after it pick
// that up, so a session needs its course and an inspection needs its template. Where a write would
// end a record that has already served its purpose, a spare one is made inside the lambda.
inline std::vector<WriteDriver> training_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // Shared by the session that is held and the one that is cancelled, so they differ only in
  // dates. It looks up "course" when called, which is why the course driver stands first.
  const auto session_of = [](DrivenBook& book, std::string_view starts, std::string_view ends) {
    return Json{
        {"courseId", book.id("course")}, {"startsOn", starts}, {"endsOn", ends}, {"cost", 0}};
  };
  return {
      {"saveTrainingCourse",
       [](DrivenBook&) -> Args {
         return {{{"title", "Hygiene"}, {"validityMonths", 12}}};
       },
       "course"},
      {"saveTrainingSession",
       [session_of](DrivenBook& book) -> Args {
         return {session_of(book, "2026-03-02", "2026-03-03")};
       },
       "session"},
      {"setTrainingAttendance",
       [](DrivenBook& book) -> Args {
         // Attendance is marked before the session is completed, so that Amina is down as attended
         // when certificates are asked for in the next driver.
         return {{{"sessionId", book.id("session")},
                  {"employeeIds", Json::array({book.id("amina")})},
                  {"status", "attended"}}};
       }},
      {"completeTrainingSession",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("session")}, {"issueCertificates", true}}};
       }},
      {"cancelTrainingSession",
       [session_of](DrivenBook& book) -> Args {
         // The kept session is completed by now, so a later one of the same course is saved just
         // to be cancelled. Its id comes straight from the reply and is not kept.
         const Json later =
             book.must("saveTrainingSession", {session_of(book, "2026-04-06", "2026-04-07")});
         return {{{"id", later["id"]}, {"note", "Trainer ill"}}};
       }},
      {"saveTrainingCertificate",
       [](DrivenBook& book) -> Args {
         // Entered by hand with no course and no expiry, sent as explicit nulls, and kept under
         // its own name so that archiving it does not depend on the certificates of the session.
         return {{{"employeeId", book.id("amina")},
                  {"courseId", nullptr},
                  {"title", "Barista"},
                  {"issuedOn", "2025-01-01"},
                  {"expiresOn", nullptr}}};
       },
       "certificate"},
      {"archiveTrainingCertificate",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("certificate")}, {"note", "Lost"}}};
       }},
  };
}

inline std::vector<WriteDriver> safety_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"saveSafetyIncident",
       [](DrivenBook&) -> Args {
         return {{{"occurredOn", "2026-02-28"},
                  {"location", "Store room"},
                  {"kind", "injury"},
                  {"severity", "first_aid"},
                  {"description", "Slipped on a wet floor"}}};
       },
       "incident",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getSafetyIncident", {book.id("incident")}};
       }},
      {"investigateSafetyIncident",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("incident")},
                  {"rootCause", "Leaking pipe"},
                  {"findings", "The floor was wet"},
                  {"investigator", "Njeri"}}};
       }},
      {"saveSafetyAction",
       [](DrivenBook& book) -> Args {
         // The action is tied to its origin by kind and id together, here the incident saved at
         // the top of this list.
         return {{{"sourceKind", "incident"},
                  {"sourceId", book.id("incident")},
                  {"title", "Fix the pipe"},
                  {"dueOn", "2026-03-25"}}};
       },
       "action"},
      {"finishSafetyAction",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("action")}, {"note", "Fixed"}}};
       }},
      {"closeSafetyIncident",
       [](DrivenBook& book) -> Args {
         // Closing stands after the investigation and the finished action, so the incident has no
         // work from this list left open.
         return {{{"id", book.id("incident")}, {"note", "All done"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getSafetyIncident", {book.id("incident")}};
       }},
      {"saveSafetyMember",
       [](DrivenBook& book) -> Args {
         return {{{"employeeId", book.id("amina")},
                  {"role", "member"},
                  {"represents", "workers"},
                  {"fromOn", "2026-01-01"}}};
       },
       "member"},
      {"saveSafetyMeeting",
       [](DrivenBook& book) -> Args {
         // Attendees are given by the id kept as "member", the committee record from the driver
         // above, not by Amina's employee id.
         return {{{"heldOn", "2026-03-02"}, {"attendeeIds", Json::array({book.id("member")})}}};
       }},
      {"saveInspectionTemplate",
       [](DrivenBook&) -> Args {
         // Braces around two plain strings give a list, since neither element is a key and value
         // pair.
         return {{{"name", "Fire exits"},
                  {"items", {"Exits clear", "Extinguisher charged"}},
                  {"every", "week"},
                  {"startsOn", "2026-03-02"}}};
       },
       "inspection"},
      {"recordInspection",
       [](DrivenBook& book) -> Args {
         // Results carry the text of the template's items rather than a position, and come in the
         // opposite order, so a reworded item must be changed in both places. One passes and one
         // fails, which covers both values of ok and a result with and without a note.
         return {
             {{"templateId", book.id("inspection")},
              {"doneOn", "2026-03-02"},
              {"inspector", "Njeri"},
              {"results",
               {{{"item", "Extinguisher charged"}, {"ok", true}},
                {{"item", "Exits clear"}, {"ok", false}, {"note", "Boxes by the back door"}}}}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
