// Recruitment: an opening for two submitted, two candidates, one moved on,
// scored, offered, accepting and hired; a second opening closed.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// Lists recruitment writes as drivers, where a driver pairs the name of a call with a lambda that
// builds its arguments from the book, and may add a name for the reply and a read to go with the
// write. Later lambdas look up the ids "opening", "candidate" and "applicant", so the order of the
// list is part of its meaning. opening_input is shared by the main opening and the one made only
// to be closed.
inline core::Json opening_input() {
  return {{"title", "Shop assistant"},
          {"headcount", 2},
          {"employmentType", "permanent"},
          {"salaryBudget", 150000}};
}

inline std::vector<WriteDriver> recruitment_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // The reply is ignored and the id is looked up when the read is made, so "opening" must be kept
  // by then, even for the write that creates it.
  const auto read_opening = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getJobOpening", {book.id("opening")}};
  };
  return {
      {"saveJobOpening", [](DrivenBook&) -> Args { return {opening_input()}; }, "opening",
       read_opening},
      {"submitJobOpening", [](DrivenBook& book) -> Args { return {book.id("opening")}; }, "",
       read_opening},
      {"saveCandidate",
       [](DrivenBook& book) -> Args {
         return {{{"openingId", book.id("opening")}, {"name", "Chebet"}}};
       },
       "candidate",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"candidates", {{{"openingId", book.id("opening")}}}};
       }},
      {"moveCandidate",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("candidate")}, {"stage", "interview"}, {"note", ""}}};
       }},
      {"saveScorecard",
       [](DrivenBook& book) -> Args {
         // Json::array is spelled out because bare braces around a string and a value would be
         // read as an object with the key "Skill", not as a list of pairs.
         return {{{"candidateId", book.id("candidate")},
                  {"interviewer", "Otieno"},
                  {"interviewOn", "2026-03-02"},
                  {"scores", Json::array({Json::array({"Skill", 4})})},
                  {"recommendation", "yes"}}};
       }},
      {"saveJobOffer",
       [](DrivenBook& book) -> Args {
         // The offer goes by the candidate's id, as do its sending, the response and the hire, so
         // no id of the offer is kept.
         return {{{"candidateId", book.id("candidate")},
                  {"startDate", "2026-04-01"},
                  {"contractKind", "permanent"},
                  {"probationMonths", 3},
                  {"noticeDays", 30},
                  {"salary", 5'000'000}}};
       }},
      {"sendJobOffer", [](DrivenBook& book) -> Args { return {book.id("candidate")}; }},
      {"recordOfferResponse",
       [](DrivenBook& book) -> Args {
         return {{{"candidateId", book.id("candidate")}, {"accepted", true}}};
       }},
      {"hireCandidate",
       [](DrivenBook& book) -> Args {
         return {{{"candidateId", book.id("candidate")}, {"checklistTemplateId", nullptr}}};
       },
       "", read_opening},
      {"attachCandidateCv",
       [](DrivenBook& book) -> Args {
         // A second candidate, kept under a name of its own, takes the CV and is the one whose
         // data is deleted next; the hired one stays untouched.
         book.keep("applicant", book.must("saveCandidate", {{{"openingId", book.id("opening")},
                                                             {"name", "Wairimu"}}}));
         return {{{"candidateId", book.id("applicant")},
                  {"name", "wairimu.pdf"},
                  {"mime", "application/pdf"},
                  {"bytes", {37, 80, 68, 70}}}};
       }},
      {"deleteCandidateData", [](DrivenBook& book) -> Args { return {book.id("applicant")}; }},
      {"closeJobOpening",
       [](DrivenBook& book) -> Args {
         // A fresh opening is saved and submitted here so that closing it leaves "opening" as the
         // hire left it.
         const Json other = book.must("saveJobOpening", {opening_input()});
         book.must("submitJobOpening", {other["id"]});
         return {{{"id", other["id"]}, {"note", "Filled from within"}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
