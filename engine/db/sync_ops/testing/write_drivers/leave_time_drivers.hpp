// Leave and time: Amina's request turned down and put forward again by HR,
// days of a short-lived leave given a later expiry, the overtime Wanjiku's
// clocked evening shows against a shorter shift claimed, her new M-Pesa
// number confirmed by a second person, a casual worker taken onto a
// contract's terms, another request of hers approved by Achieng as her
// manager, a leave type an override adds to the pack seeded, and a file Amina
// adds herself.
#pragma once

#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/hr_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/self_service_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/shift_swap_drivers.hpp"

namespace tavoro::db::test_support {

// Used both to link the login to her employee record and to sign in for clocking; the two must
// agree, or the hours would not be hers.
inline constexpr std::string_view kWanjikusLogin = "m-6";

// Whoever is the session's actor when an entry returns its arguments is still signed in for the
// driven call. Some entries therefore clear the actor at the end, while others leave Amina,
// Achieng or the second payroll person in place on purpose. The claimRotaOvertime entry keeps
// "wanjiku", which confirmPayDetailChange needs, so the first must come before the second.
inline std::vector<WriteDriver> leave_time_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"submitLeave",
       [](DrivenBook& book) -> Args {
         // The request has to be Amina's own, so she is signed in before it is made.
         as_amina(book);
         // The shared leave input carries an employee, which her own request must not name; the
         // key is erased and the session says whose leave it is.
         Json mine = leave_of(nullptr, "lt:ke.annual", "2026-05-04", "2026-05-05");
         mine.erase("employeeId");
         const Json asked = book.must("requestLeave", {mine});
         // Someone other than Amina, holding the right to approve, takes over the session to
         // decide.
         book.device().books().session_actor =
             approver("m-1", "Owner", {"approvals.approve", "hr.view", "hr.edit"});
         // The false turns the request down, which leaves it in the state the driven call starts
         // from.
         book.must("decideApproval", {"leave_request", asked["id"], false, "Stocktake week"});
         // With the actor cleared, the request is put forward again by neither Amina nor the
         // approver.
         book.device().books().session_actor.reset();
         // Kept so that the read below can find the request by id after the write.
         book.keep("turned down", asked);
         return {{{"id", asked["id"]}, {"note", "Cover found"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getLeaveRequest", {book.id("turned down")}};
       }},
      {"extendLeave",
       [](DrivenBook& book) -> Args {
         // A leave type of its own keeps the extension apart from Amina's annual leave.
         const Json type =
             book.must("saveLeaveType", {new_leave_type("Short-lived days", 3000, 1)});
         // The expiredOn date picks the days that lapsed on 31 January, and expiresOn gives them
         // until 30 June.
         return {{{"employeeId", book.id("amina")},
                  {"typeId", type["id"]},
                  {"expiredOn", "2026-01-31"},
                  {"expiresOn", "2026-06-30"},
                  {"note", "Kept for the audit season"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         // Balances are taken as at 20 March, after the old expiry and before the new one, so the
         // extension shows in the answer.
         return ReadCall{"leaveBalances",
                         {{{"employeeId", book.id("amina")}, {"asAt", "2026-03-20"}}}};
       }},
      {"claimRotaOvertime",
       [](DrivenBook& book) -> Args {
         // Her record must allow overtime, or the extra hour clocked below would give nothing to
         // claim.
         EmployeeInput input = pay_record("Wanjiku", 25'000'00, "2025-06-02");
         input.overtime_eligible = true;
         book.keep("wanjiku", book.must("saveEmployee", {employee_input_to_json(input)}));
         // The link comes before the clocking, because the clock methods are told a device but no
         // employee and go by the login.
         book.must("linkEmployeeUser", {{{"employeeId", book.id("wanjiku")},
                                         {"userId", kWanjikusLogin},
                                         {"note", "Her own login"}}});
         // Two hours planned from 20:30 Nairobi time, three worked.
         book.must("saveShift", {{{"employeeId", book.id("wanjiku")},
                                  {"date", "2026-03-20"},
                                  {"start", "20:30"},
                                  {"end", "22:30"}}});
         // The times are in UTC and Nairobi is three hours ahead: 17:30 and 20:30 are 20:30 and
         // 23:30 there. Against a shift ending at 22:30 that is one hour of overtime.
         for (const auto& [at, method] : {std::pair{"2026-03-20T17:30:00.000Z", "clockIn"},
                                          std::pair{"2026-03-20T20:30:00.000Z", "clockOut"}}) {
           // The host's clock is set before each call, as neither clock method is given a time. It
           // is not put back afterwards and stays at the clock-out time.
           book.host().now = at;
           signed_in_as(book, kWanjikusLogin);
           book.must(method, {{{"deviceId", nullptr}}});
           // She is signed out after each call, so the claim itself is not made as Wanjiku.
           book.device().books().session_actor.reset();
         }
         // The range is the single day of the shift, which ends before midnight in Nairobi.
         return {{{"startDate", "2026-03-20"}, {"endDate", "2026-03-20"}}};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"rotaOvertime",
                         {{{"startDate", "2026-03-20"}, {"endDate", "2026-03-20"}}}};
       }},
      {"confirmPayDetailChange",
       [](DrivenBook& book) -> Args {
         // Her record as stored, with only the way she is paid changed.
         Json record = core::parse_json(book.text("SELECT data_json FROM employees WHERE id='" +
                                                  book.id("wanjiku").get<std::string>() + "'"));
         // This input is never saved. It only serves to get the M-Pesa details in the JSON form
         // the record uses.
         EmployeeInput mpesa = pay_record("Wanjiku", 25'000'00);
         mpesa.payment_method = MpesaPayment{.number = "0722000333"};
         // The id is set on the stored data so that the save names her existing record.
         record["id"] = book.id("wanjiku");
         // Only this key is copied, so her start date, overtime setting and other details stay as
         // they were stored.
         record["paymentMethod"] = employee_input_to_json(mpesa)["paymentMethod"];
         // The change is saved as m-5 and confirmed as m-4. The two logins must differ, for a
         // change waits for someone other than the person who made it.
         book.device().books().session_actor =
             approver("m-5", "Payroll", {"payroll.view", "payroll.edit", "hr.view", "hr.edit"});
         book.must("saveEmployee", {record});
         // New account details wait for a second person with payroll access.
         book.device().books().session_actor =
             approver("m-4", "Payroll", {"payroll.view", "payroll.edit", "hr.view", "hr.edit"});
         return {{{"id", book.id("wanjiku")}, {"note", "Called her to check"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"employeeProfile", {book.id("wanjiku")}};
       }},
      {"convertCasual",
       [](DrivenBook& book) -> Args {
         // Kiprop has to be stored as casual first, since that is what the conversion changes.
         EmployeeInput casual = pay_record("Kiprop", 20'000'00, "2026-01-05");
         casual.employment_type = EmploymentType::Casual;
         book.keep("casual", book.must("saveEmployee", {employee_input_to_json(casual)}));
         const std::string id = book.id("casual").get<std::string>();
         // The contract starts on the effective date, 16 March; change the two together.
         return {{{"employeeId", id},
                  {"effectiveDate", "2026-03-16"},
                  {"contract", contract_input(id, "permanent", "2026-03-16")},
                  {"note", "Monthly terms"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"employeeProfile", {book.id("casual")}};
       }},
      {"decideMyApproval",
       [](DrivenBook& book) -> Args {
         const std::string achieng =
             book.text("SELECT id FROM employees WHERE json_extract(data_json,'$.name')='Achieng'");
         // Achieng must be Amina's manager before the request is made, so that it comes to her for
         // a decision. The event takes effect on 2 March, ahead of the leave in June.
         book.must("recordEmployeeEvent", {{{"employeeId", book.id("amina")},
                                            {"kind", "manager"},
                                            {"effectiveDate", "2026-03-02"},
                                            {"data", {{"managerId", achieng}}},
                                            {"note", "Achieng leads the shop floor"}}});
         as_amina(book);
         // These days fall clear of the May leave asked for in submitLeave, so the two requests do
         // not overlap.
         Json mine = leave_of(nullptr, "lt:ke.annual", "2026-06-01", "2026-06-02");
         mine.erase("employeeId");
         book.keep("to manager", book.must("requestLeave", {mine}));
         // Achieng stays signed in when the arguments are returned, because the decision has to be
         // her own.
         signed_in_as(book, kAchiengsLogin);
         return {"leave_request", book.id("to manager"), true, "Enjoy the break"};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getLeaveRequest", {book.id("to manager")}};
       }},
      {"seedLeaveTypes",
       [](DrivenBook& book) -> Args {
         // Leave is on from setup, and every module switched on since seeded
         // the pack's types; an owner's override adds one to the pack.
         Json types = book.must("leaveDefaults", {})["leaveTypes"];
         // The new type starts as a copy of the pack's first, so it has every field a type needs
         // and only those that differ are set. The pack must hold at least one type.
         Json study = types[0];
         // The key must be one the pack does not use, or the seeding would have no new type to
         // add.
         study["packKey"] = "own.apprentice_study";
         study["name"] = "Apprentice study days";
         // The owner's own practice, which no law sets and no research verified.
         study["statutory"] = false;
         // The minimum copied from the first type is cleared to agree with a type no law sets.
         study["statutoryMinMilli"] = 0;
         study["verified"] = false;
         study["source"] = "Company practice";
         // The override's value is the full list, the pack's own types with the new one at the
         // end, and not the addition alone.
         types.push_back(study);
         Json settings = book.must("hrSettings", {});
         // A missing or null list is made into an empty one first; overrides already there are
         // kept and the new one goes after them.
         if (!settings["packOverrides"].is_array()) settings["packOverrides"] = Json::array();
         settings["packOverrides"].push_back(
             {{"field", "leaveTypes"}, {"value", types}, {"note", "Study leave for apprentices"}});
         // Settings are saved before the driven call, which takes no arguments and can learn of
         // the new type only from them.
         book.must("saveHrSettings", {settings});
         return {};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"leaveTypes", {}};
       }},
      {"addMyAttachment",
       [](DrivenBook& book) -> Args {
         // She stays signed in for the call, since the input says nothing about whose file it is.
         as_amina(book);
         return {{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70, 45}}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
