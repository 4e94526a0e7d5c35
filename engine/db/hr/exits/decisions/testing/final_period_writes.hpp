// The inputs of the writes that move a leaver's final period, and the tally of
// what her standing pay lines pay, shared by the one-book sequences
// (final_period_sequence.cpp) and the two-device ones (sync_ops'
// leaver_pay_sync_test.cpp), so that both drive the engine with the same writes
// and read its lines by the same rule.
#pragma once

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/hr/exits/decisions/testing/final_period_model.hpp"
#include "db/requests/testing/stock_request_input.hpp"

namespace tavoro::db::test_support {

// The pay frequency as a run names it, and the leaver's basic pay at it.
inline const char* frequency_word(PayFrequency frequency) {
  return frequency == PayFrequency::Monthly ? "monthly"
         : frequency == PayFrequency::Daily ? "daily"
                                            : "weekly";
}
inline core::Amount leaver_basic(PayFrequency frequency) {
  return frequency == PayFrequency::Monthly ? 45'500'00
         : frequency == PayFrequency::Daily ? 1'480'00
                                            : 10'500'00;
}

// The weeks, Monday to Sunday, from `monday` to the one holding `last_day`,
// each filed under the month it starts in.
inline std::vector<ModelSlot> weekly_slots(const std::string& monday, const std::string& last_day) {
  std::vector<ModelSlot> slots;
  for (std::string start = monday; start <= last_day; start = *core::add_days(start, 7)) {
    slots.push_back({start, *core::add_days(start, 6), start.substr(0, 7), "", 0});
  }
  return slots;
}

// A regular run of one period.
inline core::Json run_of(const char* frequency, const char* period, const char* start,
                         const char* end) {
  return core::Json{{"period", period}, {"frequency", frequency}, {"periodStart", start},
                    {"periodEnd", end}, {"payDate", end},         {"kind", "regular"}};
}

// A day of her annual leave (of leave type `type`), recorded as agreed.
inline core::Json annual_leave_day(const std::string& employee, const std::string& type,
                                   const std::string& day) {
  return core::Json{
      {"employeeId", employee},  {"typeId", type},          {"startDate", day},
      {"endDate", day},          {"halfStart", false},      {"halfEnd", false},
      {"reason", "Family"},      {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
      {"overrideNote", "Agreed"}};
}

// The one-off line the sequences type on her line of a draft run.
inline constexpr const char* kOneOffItem = "once";
// The unit cost of the overalls a staff request issues to her.
inline constexpr core::Amount kOverallsCost = 1'500'00;

// A line item of `rate` once, ordinary: an earning taxed and charged as pay,
// or a deduction that is neither.
inline core::Json once_item(const char* id, const char* name, bool deduction, core::Amount rate) {
  return core::Json{{"definition",
                     {{"id", id},
                      {"name", name},
                      {"kind", deduction ? "deduction" : "earning"},
                      {"treatment", "ordinary"},
                      {"taxable", !deduction},
                      {"pensionable", false},
                      {"shif", !deduction},
                      {"ahl", !deduction},
                      {"active", true}}},
                    {"rate", rate},
                    {"unitsMilli", 1'000}};
}

// A one-off earning (a stocktake bonus) or deduction (the canteen) typed on a line.
inline core::Json one_off_item(bool deduction, core::Amount amount) {
  return once_item(kOneOffItem, deduction ? "Canteen" : "Stocktake bonus", deduction, amount);
}

// The ad hoc lines typed beside it: an earning and a deduction of their own.
inline constexpr const char* kAdHocEarning = "fare";
inline constexpr const char* kAdHocDeduction = "breakage";
inline core::Json ad_hoc_item(bool deduction, core::Amount amount) {
  return deduction ? once_item(kAdHocDeduction, "Broken crate", true, amount)
                   : once_item(kAdHocEarning, "Fare refund", false, amount);
}

// A house allowance paid with every run, as a pay change's recurring item.
inline core::Json house_allowance(core::Amount rate) {
  return once_item("house", "House allowance", false, rate);
}

// Her basic pay from `day` on, with `recurring` items.
inline core::Json pay_change(const std::string& employee, const std::string& day,
                             core::Amount basic, core::Json recurring, const char* note) {
  return core::Json{{"employeeId", employee},
                    {"effectiveDate", day},
                    {"basicPay", basic},
                    {"recurringItems", std::move(recurring)},
                    {"note", note}};
}

// Her weekday overtime at time and a half, approved as it is submitted.
inline core::Json overtime_claim(const std::string& employee, const std::string& day,
                                 std::uint32_t hours_milli) {
  return core::Json{{"employeeId", employee}, {"date", day},       {"hoursMilli", hours_milli},
                    {"class", "weekday"},     {"rateBps", 15'000}, {"note", "Stocktake"}};
}

// Days of her leave paid out on `day`.
inline core::Json leave_encashment(const std::string& employee, const std::string& type,
                                   std::int64_t days_milli, const std::string& day,
                                   const std::string& leave_year) {
  return core::Json{{"employeeId", employee}, {"typeId", type},          {"daysMilli", days_milli},
                    {"effectiveDate", day},   {"leaveYear", leave_year}, {"note", "School fees"}};
}

// Days added to (or taken from) her leave on `day`.
inline core::Json leave_adjustment(const std::string& employee, const std::string& type,
                                   std::int64_t days_milli, const std::string& day) {
  return core::Json{{"employeeId", employee},        {"typeId", type},
                    {"daysMilli", days_milli},       {"effectiveDate", day},
                    {"leaveYear", day.substr(0, 4)}, {"note", "Carried days found"}};
}

// A company's own public holiday.
inline core::Json company_holiday(const std::string& day) {
  return core::Json{
      {"date", day}, {"name", "Founders' Day"}, {"source", "company"}, {"archived", false}};
}

// The stock accounts a staff request's stock moves, which a new book lacks.
inline constexpr const char* kStockAccountInserts[] = {
    "INSERT INTO accounts(id,code,name,type,role) VALUES('a-inv','1300','Inventory','asset',"
    "'inventory')",
    "INSERT INTO accounts(id,code,name,type,role) VALUES('a-cos','5000','Cost of sales',"
    "'expense','costOfSales')",
    "INSERT INTO accounts(id,code,name,type,role) VALUES('a-adj','5100','Stock "
    "adjustments','expense','stockAdjustments')"};

// `quantity` overalls bought into stock on 2 June 2025, paid from `bank`.
inline core::Json overalls_bought(const std::string& item, const std::string& bank, int quantity) {
  return core::Json{
      {"itemId", item},       {"date", "2025-06-02"},      {"kind", "purchase"},
      {"quantity", quantity}, {"unitCost", kOverallsCost}, {"paidFromAccountId", bank}};
}

// A staff request for `quantity` of the stock item `item`, issued to her.
inline core::Json stock_request(const std::string& employee, const std::string& item,
                                int quantity) {
  return stock_request_input(employee, item, quantity);
}

// What her standing lines pay, item by item: the basic pay with the final
// pay's salary (a claw-back counting against it), the advance taken back.
struct FinalPeriodPaid {
  core::Amount salary = 0;
  core::Amount advance = 0;
  core::Amount overtime = 0;        // the claims' items and the final pay's overtime due
  core::Amount leave = 0;           // leave paid out and the final pay's leave pay
  core::Amount one_off = 0;         // the one-off and ad hoc lines typed on her lines
  core::Amount arrears = 0;         // pay arrears of earlier months, less what they take back
  core::Amount request = 0;         // the staff request's stock recovered
  core::Amount asset = 0;           // an asset she keeps, recovered by the final pay
  std::size_t allowances = 0;       // the lines paying her house allowance
  core::Amount house = 0;           // and what they pay of it
  std::vector<std::string> claims;  // the overtime claims paid, once each
  core::Amount lowest_net = 0;      // of the lines that take something back
  core::Amount lowest_paye = 0;

  // One standing line of hers (its data_json), the final pay of exit `exit` or another run's.
  void add(const core::Json& line, std::string_view exit) {
    const std::string exit_item = "exit:" + std::string(exit) + ":";
    salary += line["basicAmount"].get<core::Amount>();
    // A deduction typed on the line may take its net below nil; nothing else may.
    core::Amount typed = 0;
    core::Amount recovered = 0;  // what the line takes back: an advance, stock, an asset
    lowest_paye = std::min(lowest_paye, line["result"]["paye"].get<core::Amount>());
    for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
      const core::Json& definition = line["input"]["items"][i]["definition"];
      const core::Amount amount = line["itemAmounts"][i].get<core::Amount>();
      const std::string id = definition["id"];
      const core::Amount signed_amount = definition["kind"] == "deduction" ? -amount : amount;
      // A daily line pays the changes of pay inside its days as items.
      // So do its leave and attendance deductions, and their squaring since.
      if (id == exit_item + "salary" || id.starts_with("hr_adjustment:") || id == "unpaid_leave" ||
          id == "sick_half_pay" || id == "absence") {
        salary += signed_amount;
      }
      if (definition["treatment"] == "advance") advance += amount;
      if (definition["treatment"] == "advance" || id.starts_with("request-") ||
          id.starts_with(exit_item + "recovery:")) {
        recovered += amount;
      }
      if (id.starts_with("overtime:")) claims.push_back(id);
      if (id.starts_with("overtime:") || id == exit_item + "overtime") overtime += signed_amount;
      if (id.starts_with("leave:") || id == exit_item + "leave_pay") leave += signed_amount;
      if (id.starts_with("request-") || id.starts_with(exit_item + "recovery:request:")) {
        request += amount;
      }
      if (id == "house") {
        ++allowances;
        house += signed_amount;
      }
      if (id == exit_item + "recurring:house") house += signed_amount;
      if (id.starts_with("arrears:")) arrears += signed_amount;
      if (id.starts_with(exit_item + "recovery:asset:")) asset += amount;
      if (id == kOneOffItem || id == kAdHocEarning || id == kAdHocDeduction) {
        one_off += signed_amount;
        if (signed_amount < 0) typed -= signed_amount;
      }
    }
    // SHIF's floor (300.00, or 2.75 % of gross when more) may leave a line
    // below nil by the statutory deductions alone; a recovery never does.
    const core::Amount net = line["result"]["netPay"].get<core::Amount>() + typed;
    if (recovered > 0) lowest_net = std::min(lowest_net, net);
  }
};

}  // namespace tavoro::db::test_support
