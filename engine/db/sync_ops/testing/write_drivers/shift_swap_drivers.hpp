// Shift swaps on the published week of 23 March: Amina asks Achieng to swap
// her night for Achieng's day, Achieng agrees and the manager approves; a
// give-away asked and withdrawn.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/attendance_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/self_service_drivers.hpp"

namespace tavoro::db::test_support {

// Plays a shift swap between two employees by changing who is signed in from driver to driver:
// Amina asks, Achieng answers, and the decision is made with no sign-in of its own. The request is
// kept as "swap" for the two steps after it. Shifts and Achieng herself are found by query, so the
// book must already hold her and Amina's shift on 23 March.
inline constexpr std::string_view kAchiengsLogin = "m-8";

inline std::vector<WriteDriver> shift_swap_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // Finds her by the name inside the stored JSON, which needs exactly one employee called Achieng.
  const auto achieng = [](DrivenBook& book) {
    return book.text("SELECT id FROM employees WHERE json_extract(data_json,'$.name')='Achieng'");
  };
  const auto shift_of = [](DrivenBook& book, const std::string& employee, std::string_view date) {
    return book.text("SELECT id FROM shifts WHERE status='active' AND employee_id='" + employee +
                     "' AND date='" + std::string(date) + "'");
  };
  // The week starting 2026-03-23 holds both shifts of the swap, on the 23rd and the 24th.
  const auto read_rota = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"shiftRota", {{{"weekStart", "2026-03-23"}}}};
  };
  return {
      {"requestShiftSwap",
       [achieng, shift_of](DrivenBook& book) -> Args {
         const std::string her = achieng(book);
         // Without this link the login used in the next driver would not stand for Achieng. It and
         // her shift are saved before Amina signs in, so neither is written as Amina.
         book.must("linkEmployeeUser",
                   {{{"employeeId", her}, {"userId", kAchiengsLogin}, {"note", "Her own login"}}});
         book.must("saveShift", {planned_shift(her, "2026-03-24")});
         as_amina(book);
         return {{{"shiftId", shift_of(book, book.id("amina"), "2026-03-23")},
                  {"kind", "swap"},
                  {"colleagueId", her},
                  {"colleagueShiftId", shift_of(book, her, "2026-03-24")},
                  {"note", "Family visit"}}};
       },
       "swap"},
      {"respondShiftSwap",
       [](DrivenBook& book) -> Args {
         // The same steps as signed_in_as, with Achieng's login in place of Amina's.
         core::Actor actor = member_actor({});
         actor.id = std::string(kAchiengsLogin);
         book.device().books().session_actor = actor;
         return {{{"id", book.id("swap")}, {"accept", true}}};
       }},
      {"decideShiftSwap",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("swap")}, {"approve", true}}};
       },
       "", read_rota},
      {"withdrawShiftSwap",
       [achieng, shift_of](DrivenBook& book) -> Args {
         as_amina(book);
         // The date is that of the shift saved for Achieng, not of the night Amina offered, so
         // this lookup belongs after the approval.
         const Json asked = book.must("requestShiftSwap",
                                      {{{"shiftId", shift_of(book, book.id("amina"), "2026-03-24")},
                                        {"kind", "giveAway"},
                                        {"colleagueId", achieng(book)}}});
         // Signed in again so that the withdrawal is Amina's, whatever session the call above
         // leaves.
         as_amina(book);
         return {{{"id", asked["id"]}, {"note", "Changed my mind"}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
