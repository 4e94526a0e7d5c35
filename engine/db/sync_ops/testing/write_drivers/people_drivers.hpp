// Performance and HR cases: a review cycle with Amina's goals, a check-in and
// her manager's review, the cycle closed; a discipline case opened, a hearing
// noted, decided, appealed, the appeal decided and the case closed.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// Drives two separate chains, one on a review cycle kept as "cycle" and one on a case kept as
// "case", both about the employee already kept as "amina". Each chain walks its record from
// creation to closing, so the drivers must stay in list order. The helpers build the review id and
// the case steps from those kept ids at the time of the call, so they can be used once the
// creating driver's reply has been kept.
inline core::Json amina_review(DrivenBook& book) {
  // A review's id is not taken from a reply but put together from its two parts: cycle "c1" and
  // employee "e7" would give "c1:e7". It has to match the id that addPerfReviews gives the review.
  return book.id("cycle").get<std::string>() + ":" + book.id("amina").get<std::string>();
}

inline std::vector<WriteDriver> performance_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_review = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getPerfReview", {amina_review(book)}};
  };
  return {
      {"savePerfCycle",
       [](DrivenBook&) -> Args {
         return {{{"name", "2026 H1"}, {"periodStart", "2026-01-01"}, {"periodEnd", "2026-06-30"}}};
       },
       "cycle"},
      {"addPerfReviews",
       [](DrivenBook& book) -> Args {
         return {{{"cycleId", book.id("cycle")}}};
       }},
      {"savePerfGoals",
       [](DrivenBook& book) -> Args {
         // The weights add up to 100. The goals are sent without ids, yet the manager's review
         // rates them as "g1" and "g2", so it relies on these two goals having been given those
         // ids.
         return {{{"reviewId", amina_review(book)},
                  {"goals", Json::array({{{"title", "Sales"}, {"weight", 60}},
                                         {{"title", "Stock"}, {"weight", 40}}})}}};
       },
       "", read_review},
      {"openPerfCycle", [](DrivenBook& book) -> Args { return {book.id("cycle")}; }},
      {"addPerfCheckIn",
       [](DrivenBook& book) -> Args {
         return {{{"reviewId", amina_review(book)},
                  {"onDate", "2026-03-02"},
                  {"note", "Stock counted"},
                  {"progress", 50}}};
       }},
      {"submitManagerReview",
       [](DrivenBook& book) -> Args {
         // The overall rating is sent on its own and not worked out here: weighting the goals
         // would give 0.6 x 4 + 0.4 x 3 = 3.6, while the rating sent is 4.
         return {{{"reviewId", amina_review(book)},
                  {"goals", Json::array({{{"goalId", "g1"}, {"rating", 4}},
                                         {{"goalId", "g2"}, {"rating", 3}}})},
                  {"rating", 4},
                  {"comment", "Steady work"}}};
       },
       "", read_review},
      {"closePerfCycle",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("cycle")}, {"note", ""}}};
       }},
  };
}

inline core::Json case_step(DrivenBook& book, std::string_view kind, core::Json data) {
  // The date is the same for each step built here, four days after the case is opened on 1
  // February. The caller chooses just the kind and its data.
  return {{"caseId", book.id("case")},
          {"kind", kind},
          {"onDate", "2026-02-05"},
          {"data", std::move(data)},
          {"employeeVisible", true}};
}

inline std::vector<WriteDriver> hr_case_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_case = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    // Opening the case uses this read too, so its reply must be kept as "case" before the read is
    // made.
    return ReadCall{"getHrCase", {book.id("case")}};
  };
  return {
      {"openHrCase",
       [](DrivenBook& book) -> Args {
         return {{{"employeeId", book.id("amina")},
                  {"kind", "discipline"},
                  {"category", "lateness_repeat"},
                  {"openedOn", "2026-02-01"}}};
       },
       "case", read_case},
      {"addHrCaseStep",
       [](DrivenBook& book) -> Args {
         return {case_step(book, "note", {{"text", "Spoke to her"}})};
       }},
      {"decideHrCase",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("case")},
                  {"outcome", "written_warning"},
                  {"note", "Late five times"},
                  {"warningExpiresOn", "2026-08-01"}}};
       }},
      {"decideHrCaseAppeal",
       [](DrivenBook& book) -> Args {
         // The appeal is added here, once decideHrCase has run, because there must be an appeal
         // against a decision before one can be decided.
         book.must("addHrCaseStep", {case_step(book, "appeal", {{"text", "I was on an errand"}})});
         return {{{"id", book.id("case")}, {"result", "upheld"}, {"note", "Fresh evidence"}}};
       }},
      {"closeHrCase",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("case")}, {"note", "Done"}}};
       },
       "", read_case},
  };
}

}  // namespace tavoro::db::test_support
