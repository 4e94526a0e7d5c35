// Amina's review of the second half: goals set and the cycle opened by HR,
// her own check-in and self review, her manager's review, and both
// signatures, hers first.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/people_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/self_service_drivers.hpp"

namespace tavoro::db::test_support {

// Walks one performance review from an empty cycle to its signatures. The first driver builds the
// cycle, the goals and the opening before its own check-in, and the later ones rely on that state.
// The review is not kept by name: its id is composed from the cycle's and Amina's, so a cycle c1
// and an employee e1 give "c1:e1". Drivers for her own writes sign her in as their last step
// before returning the arguments.
inline core::Json second_half_review(DrivenBook& book) {
  return book.id("second half").get<std::string>() + ":" + book.id("amina").get<std::string>();
}

inline std::vector<WriteDriver> review_sign_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_review = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"getPerfReview", {second_half_review(book)}};
  };
  // The goal saved in the first driver is sent without an id, yet it is rated here as g1, so a
  // change to that goal list must keep this reference valid.
  const auto ratings = Json::array({{{"goalId", "g1"}, {"rating", 3}}});
  return {
      {"addMyCheckIn",
       [](DrivenBook& book) -> Args {
         // The cycle must be kept first, since second_half_review looks up "second half" and
         // throughout this list its result is the review's address.
         book.keep("second half", book.must("savePerfCycle", {{{"name", "2026 H2"},
                                                               {"periodStart", "2026-01-01"},
                                                               {"periodEnd", "2026-12-31"}}}));
         book.must("addPerfReviews", {{{"cycleId", book.id("second half")}}});
         book.must("savePerfGoals",
                   {{{"reviewId", second_half_review(book)},
                     {"goals", Json::array({{{"title", "Stock counts"}, {"weight", 100}}})}}});
         book.must("openPerfCycle", {book.id("second half")});
         // Signing in comes last so that the setup calls above are not made as Amina.
         as_amina(book);
         return {{{"reviewId", second_half_review(book)},
                  {"onDate", "2026-03-19"},
                  {"note", "Counted the store room"},
                  {"progress", 30}}};
       },
       "", read_review},
      {"mySelfReview",
       [ratings](DrivenBook& book) -> Args {
         as_amina(book);
         return {{{"reviewId", second_half_review(book)}, {"goals", ratings}}};
       },
       "", read_review},
      {"signMyReview",
       [ratings](DrivenBook& book) -> Args {
         // The manager's review goes in before Amina signs in, for the same reason.
         book.must("submitManagerReview", {{{"reviewId", second_half_review(book)},
                                            {"goals", ratings},
                                            {"rating", 3},
                                            {"comment", "Counts on time"}}});
         as_amina(book);
         return {{{"reviewId", second_half_review(book)}, {"comment", "Agreed"}}};
       },
       "", read_review},
      {"signPerfReview",
       [](DrivenBook& book) -> Args {
         // Nobody is signed in here: the call counts on Amina's session from the driver before
         // having ended.
         return {{{"reviewId", second_half_review(book)}}};
       },
       "", read_review},
  };
}

}  // namespace tavoro::db::test_support
