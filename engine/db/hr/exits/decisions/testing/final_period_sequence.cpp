// The random sequences of writes that can touch a leaver's pay, driven
// through the engine, each taken write followed by the model: runs made (the
// leaver in them, added by name, or removed from the draft), reversed, copied,
// discarded and made fresh; her exit approved, settled, unsettled and
// cancelled; an advance lent, overtime, leave paid out, adjusted, recorded and
// cancelled, holidays, pay raised or cut from a period's first day or within
// it (with a house allowance or without; a daily leaver's from any of her
// days, `daily_pay_step`), or back into periods a recorded run paid and
// months before the final period (arrears), its house allowance added,
// raised or removed, or changed alone from any of her working days
// (`allowance_step`); one-off lines typed on her line, with an ad hoc
// earning and deduction beside them, and a staff request's stock issued to
// her and recovered from her pay; sick leave at half pay (`sick_step`); a
// reversed run's copy refreshed before it is recorded; a laptop handed to her
// and handed back or written off before submission, after it, once the
// final pay is prepared or after it is reversed (`asset_step`); a daily
// leaver's pay changed back into a recorded week (`daily_back_step`); and,
// once settled, a rehire whose new spell's days the runs pay.
// A new write is best drawn from a generator of its own (as `lend_random`,
// `allowance_random`, `arrears_random` and `daily_random` are), so that the
// kept seeds' sequences stay as they were; the model follows it in
// final_period_model.hpp, and what it must leave true is checked in the test
// (final_period_test.cpp, check_account).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "db/hr/exits/decisions/testing/final_period_fixture.hpp"
#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db::test_support {

using core::Json;

void FinalPeriodFixture::model_sequence(std::uint32_t seed, FinalPeriodModel& model,
                                        std::string& log) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  model = FinalPeriodModel{};
  const int fatal_before = fatal_failures();
  const int kind = pick(3);
  model.frequency = kind == 0   ? PayFrequency::Monthly
                    : kind == 1 ? PayFrequency::Daily
                                : PayFrequency::Weekly;
  const bool monthly = model.frequency == PayFrequency::Monthly;
  const char* frequency_word = test_support::frequency_word(model.frequency);
  const core::Amount basic = leaver_basic(model.frequency);
  model.pay = {{"", basic}};
  model.allowance = {{"", 0}};
  model.holidays = {"2027-10-20"};  // Mashujaa Day, the country's
  // Monthly: July and August 2027. Daily and weekly: the two weeks before
  // Mon 1 Nov 2027 and the weeks of November to the one holding the last day.
  model.first = monthly ? "2027-08-01" : "2027-11-01";
  std::vector<std::string> workdays;
  for (std::string d = model.first; d.substr(0, 7) == model.first.substr(0, 7);
       d = *core::add_days(d, 1)) {
    if (model.working(d)) workdays.push_back(d);
  }
  model.last_day = workdays[static_cast<std::size_t>(pick(static_cast<int>(workdays.size())))];
  if (monthly) {
    model.slots = {{"2027-07-01", "2027-07-31", "2027-07", "", 0},
                   {"2027-08-01", "2027-08-31", "2027-08", "", 0}};
  } else {
    model.slots = weekly_slots("2027-10-18", model.last_day);
  }
  log = std::string(frequency_word) + " to " + model.last_day + ":";
  host->now = monthly ? "2027-09-02T09:00:00.000Z" : "2027-12-02T09:00:00.000Z";
  set_module("attendance", true);
  hire(model.frequency, basic);
  // Hired as a hire records her, so that her pay and items before a change are
  // those she was hired on.
  record_event("e-1", EventKind::Hire, "2025-01-01",
               "{\"basicPay\":" + std::to_string(basic) + ",\"recurringItems\":[]}");
  start_exit(model.last_day);
  // The days she has earned by the last day, as the leave type accrues them;
  // the sequence moves them only by what it writes.
  for (const Json& one :
       ok("leaveBalances", {Json{{"employeeId", "e-1"}, {"asAt", model.last_day}}})) {
    if (one["typeId"] == "annual") model.leave_milli = one["availableMilli"].get<std::int64_t>();
  }
  std::vector<std::pair<std::string, std::string>> taken;  // leave id and its day
  // Days of leave taken that became public holidays since: no leave day.
  std::vector<std::string> leave_on_holiday;

  const auto slot_json = [&](const ModelSlot& slot) {
    return run_of(frequency_word, slot.period.c_str(), slot.start.c_str(), slot.end.c_str());
  };
  const auto record = [&](const std::string& id) {
    return run("approvePayrollRun", {Json(id), Json{{"note", "Checked against the sheet"}}});
  };
  const auto her_basic = [&](const std::string& id) {
    const std::string text = rows_text(
        "SELECT json_extract(data_json,'$.basicAmount') FROM payroll_lines WHERE run_id=? AND "
        "employee_id='e-1' AND removed_at IS NULL",
        {id});
    if (text.empty()) return core::Amount{0};
    // A daily line pays the changes of pay inside its days as items; a line
    // deducts the days she was away.
    const std::string changes = rows_text(
        "SELECT COALESCE(sum(CASE WHEN json_extract(i.value,'$.definition.kind')='deduction' "
        "THEN -1 ELSE 1 END*json_extract(l.data_json,'$.itemAmounts['||i.key||']')),0) FROM "
        "payroll_lines l, json_each(l.data_json,'$.input.items') i WHERE l.run_id=? AND "
        "l.employee_id='e-1' AND l.removed_at IS NULL AND "
        "(json_extract(i.value,'$.definition.id') LIKE 'hr_adjustment:%' OR "
        "json_extract(i.value,'$.definition.id') IN ('unpaid_leave','sick_half_pay','absence'))",
        {id});
    return static_cast<core::Amount>(std::stoll(text) + std::stoll(changes));
  };
  // The pay arrears her line of the run pays (less what it takes back).
  const auto her_arrears = [&](const std::string& id) {
    const std::string text = rows_text(
        "SELECT COALESCE(SUM(CASE json_extract(i.value,'$.definition.kind') WHEN 'deduction' "
        "THEN -1 ELSE 1 END*json_extract(i.value,'$.rate')),0) FROM payroll_lines l, "
        "json_each(l.data_json,'$.input.items') i WHERE l.run_id=? AND l.employee_id='e-1' AND "
        "l.removed_at IS NULL AND json_extract(i.value,'$.definition.id') LIKE 'arrears:%'",
        {id});
    return std::stoll(text);
  };
  // The house allowance her line of the run pays, less what a final pay takes
  // back of it as paid ahead.
  const auto her_house = [&](const std::string& id) {
    return std::stoll(rows_text(
        "SELECT COALESCE(SUM(CASE json_extract(i.value,'$.definition.kind') WHEN 'deduction' "
        "THEN -1 ELSE 1 END*json_extract(l.data_json,'$.itemAmounts['||i.key||']')),0) FROM "
        "payroll_lines l, json_each(l.data_json,'$.input.items') i WHERE l.run_id=? AND "
        "l.employee_id='e-1' AND l.removed_at IS NULL AND "
        "json_extract(i.value,'$.definition.id') IN ('house','exit:x-1:recurring:house')",
        {id}));
  };
  // A copy holds the reversed run's lines as they were.
  const auto made = [&](ModelSlot& slot, const std::string& id,
                        std::optional<core::Amount> copied = std::nullopt) {
    slot.run = id;
    // A run made anew pays the arrears of the months before its own that no
    // other standing line pays, and the house allowance in force on its
    // period's last day, on her line when it holds one.
    const bool her_line_in = rows_text(
                                 "SELECT count(*) FROM payroll_lines WHERE run_id=? AND "
                                 "employee_id='e-1' AND removed_at IS NULL",
                                 {id}) != "0";
    if (!copied) {
      slot.arrears = her_line_in ? model.arrears_owed(slot.period) - model.arrears_paid(&slot) : 0;
      slot.house = her_line_in ? model.house_pays(slot) : 0;
    }
    EXPECT_EQ(her_house(id), slot.house) << log << ": the house allowance of the run";
    EXPECT_EQ(her_arrears(id), slot.arrears) << log << ": the pay arrears of the run";
    slot.paid = copied ? *copied : model.pays(slot);
    // A copy owes what the run it copies owed when it was reckoned.
    // A line of the final period made while she is leaving priced her days
    // away at the pay of each day, and keeps that if the exit is cancelled.
    if (!copied) slot.full = model.worth(slot, slot.end, !model.leaving() || !model.in_final(slot));
    if (!copied && !model.in_final(slot) && slot.paid != 0) {
      slot.off = model.worth(slot, slot.end, true, false) - slot.paid;
    }
    if (model.exit == FinalPeriodModel::Exit::Settled && model.in_final(slot)) {
      model.left -= slot.paid;
    }
    EXPECT_EQ(her_basic(id), slot.paid) << log;
  };
  const auto give_back = [&](ModelSlot& slot) {
    if (model.exit == FinalPeriodModel::Exit::Settled && model.in_final(slot)) {
      model.left += slot.paid;
    }
    slot.run.clear();
    slot.paid = 0;
    slot.arrears = 0;
    slot.house = 0;
    slot.one_off = 0;
    slot.off = 0;
    slot.without_her = false;
  };
  std::mt19937 asset_random(seed ^ 0xd3a2646cU);
  // The laptop handed back on her last day, or written off that day: taken
  // whenever no final pay of hers stands.
  const auto hand_back = [&](bool write_off) {
    const auto reply =
        write_off ? run("disposeAsset", {Json{{"assetId", model.asset},
                                              {"date", model.last_day},
                                              {"proceeds", 0},
                                              {"proceedsAccount", nullptr},
                                              {"writeOff", true},
                                              {"note", "Lost in transit"}}})
                  : run("handoverAsset", {Json{{"assetId", model.asset},
                                               {"toEmployeeId", nullptr},
                                               {"onDate", model.last_day},
                                               {"note", "Returned at the exit interview"}}});
    EXPECT_TRUE(reply) << log << " " << reply.error().message;
    if (reply) {
      model.asset_held = false;
      model.asset_written_off = write_off;
    }
    return static_cast<bool>(reply);
  };
  const auto settle_now = [&] {
    auto prepared = run("settleExit", {Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}});
    ASSERT_TRUE(prepared) << log << " " << prepared.error().message;
    model.final_run = (*prepared)["payrollRunId"].get<std::string>();
    // The laptop she holds handed back once the final pay is prepared: the
    // prepared final pay is refused with what to do, and prepared again.
    if (model.asset_held && asset_random() % 2 == 0) {
      const bool write_off = asset_random() % 2 == 0;
      log += write_off ? " (prepared) write-off" : " (prepared) hand-back";
      ASSERT_TRUE(hand_back(write_off)) << log;
      const std::string tag = rows_text("SELECT tag FROM assets WHERE id=?", {model.asset});
      EXPECT_EQ(refusal("approvePayrollRun",
                        {Json(model.final_run), Json{{"note", "Checked against the sheet"}}}),
                "INVALID_INPUT: Asset " + tag +
                    " Laptop is no longer held by the leaver. Discard the prepared final pay and "
                    "prepare it again")
          << log;
      ok("discardPayrollRun", {Json(model.final_run), Json("The laptop came back")});
      prepared = run("settleExit", {Json{{"id", "x-1"}, {"note", "Final pay as agreed"}}});
      ASSERT_TRUE(prepared) << log << " " << prepared.error().message;
      model.final_run = (*prepared)["payrollRunId"].get<std::string>();
    }
    model.asset_sold = model.asset_held;
    const auto recorded = record(model.final_run);
    ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
    model.exit = FinalPeriodModel::Exit::Settled;
    model.left = 0;
    core::Amount in_final = 0;
    for (const ModelSlot& slot : model.slots) {
      if (!slot.run.empty() && model.in_final(slot)) in_final += slot.paid;
    }
    // The final pay pays the figures approved; how the facts moved them since
    // is said apart.
    model.salary_moved = model.owed_final() - model.frozen_final;
    model.final_salary = model.frozen_final - in_final;
    model.ahead = model.final_salary < 0;
    // The final pay pays the arrears owed that no standing run pays.
    model.final_arrears = model.arrears_owed(model.first.substr(0, 7)) - model.arrears_paid();
    EXPECT_EQ(her_arrears(model.final_run), model.final_arrears)
        << log << ": the final pay's arrears";
    // The final pay pays the allowance's days to the last day no standing
    // line pays, or takes back what they paid past it.
    model.final_house = model.house_left_to_final_pay();
    EXPECT_EQ(her_house(model.final_run), model.final_house)
        << log << ": the final pay's house allowance";
  };
  // A day of the sequence's slots to the last day, Monday to Friday and no
  // holiday, that `free` allows.
  const auto some_day = [&](const std::function<bool(const std::string&)>& free) {
    std::vector<std::string> open;
    for (const ModelSlot& slot : model.slots) {
      for (std::string d = slot.start; d <= slot.end && d <= model.last_day;
           d = *core::add_days(d, 1)) {
        const int weekday = *core::weekday_number(d);
        const bool holiday =
            std::find(model.holidays.begin(), model.holidays.end(), d) != model.holidays.end();
        if (weekday != 0 && weekday != 6 && !holiday && free(d)) open.push_back(d);
      }
    }
    return open.empty() ? std::string()
                        : open[static_cast<std::size_t>(pick(static_cast<int>(open.size())))];
  };
  // A write the model may see refused once the exit's figures are frozen or
  // settled, saying what to do; before that it must be taken.
  const auto taken_or_refused = [&](const char* method, const Json& input) {
    const auto reply = run(method, {input});
    if (reply) return true;
    const std::string said = reply.error().code + ": " + reply.error().message;
    EXPECT_TRUE(model.leaving()) << log << " " << method << " refused: " << said;
    EXPECT_EQ(reply.error().code, "INVALID_INPUT") << log << " " << said;
    EXPECT_TRUE(said.find("Reverse") != std::string::npos ||
                said.find("Cancel") != std::string::npos ||
                said.find("cancel") != std::string::npos)
        << log << " " << method << " refused without saying what to do: " << said;
    log += " (refused)";
    return false;
  };

  // The later of two changes of one day stands: each list sorted by date alone.
  const auto sort_changes = [&] {
    const auto by_date = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(model.pay.begin() + 1, model.pay.end(), by_date);
    std::stable_sort(model.allowance.begin() + 1, model.allowance.end(), by_date);
  };
  const auto house_allowance = [](core::Amount rate) {
    return Json{{"definition",
                 {{"id", "house"},
                  {"name", "House allowance"},
                  {"kind", "earning"},
                  {"treatment", "ordinary"},
                  {"taxable", true},
                  {"pensionable", false},
                  {"shif", true},
                  {"ahl", true},
                  {"active", true}}},
                {"rate", rate},
                {"unitsMilli", 1'000}};
  };

  // A reversal is refused, saying to reverse the later run first, when a run
  // of her month recorded since was reckoned on its tax: undoing it first
  // would give that tax back twice.
  const auto refused_for_month_tax = [&](const core::Result<Json>& reply, const std::string& id) {
    if (reply || reply.error().message.find("reverse the later run first") == std::string::npos) {
      return false;
    }
    EXPECT_EQ(rows_text("SELECT count(*)>0 FROM payroll_runs o JOIN payroll_runs r ON "
                        "r.period=o.period AND r.id<>o.id JOIN payroll_lines l ON l.run_id=r.id "
                        "WHERE o.id=? AND l.employee_id='e-1' AND r.entry_id IS NOT NULL AND "
                        "r.reversal_entry_id IS NULL AND r.created_at>=o.created_at",
                        {id}),
              "1")
        << log << " refused with no later run of the month: " << reply.error().message;
    log += " (refused)";
    return true;
  };

  // The writes added since the first sequences are drawn from a second
  // generator, so that a seed kept for the first writes goes on making them.
  std::mt19937 widen(seed ^ 0x9e3779b9U);
  std::mt19937 adhoc_random(seed ^ 0x2545f491U);
  std::mt19937 allowance_random(seed ^ 0xc2b2ae35U);
  const auto pick_wide = [&](int n) {
    return static_cast<int>(widen() % static_cast<unsigned>(n));
  };
  // Her line of a draft run, or null when the run left her out.
  const auto her_line = [&](const std::string& id) {
    const Json run = ok("payrollRun", {Json(id)});
    for (const Json& line : run["lines"]) {
      if (line["employee"]["id"] == "e-1") return line;
    }
    return Json();
  };
  const auto recorded_as_made = [&](ModelSlot& slot, const std::string& id) {
    const auto recorded = record(id);
    ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
    made(slot, id);
  };
  const auto wider_step = [&] {
    ModelSlot& slot =
        model.slots[static_cast<std::size_t>(pick_wide(static_cast<int>(model.slots.size())))];
    switch (pick_wide(3)) {
      case 0: {  // a run of the slot with her removed from the draft, perhaps added back
        if (!slot.run.empty()) break;
        log += " run-remove " + slot.start;
        const auto created = run("createPayrollRun", {slot_json(slot)});
        ASSERT_TRUE(created) << log << " " << created.error().message;
        const std::string id = (*created)["id"];
        const Json line = her_line(id);
        if (!line.is_null()) {
          const auto removed = run("removePayrollLine", {line["id"]});
          ASSERT_TRUE(removed) << log << " " << removed.error().message;
          EXPECT_TRUE(her_line(id).is_null()) << log << ": removed, yet in the run";
          if (pick_wide(2) == 0) {
            log += "+add";
            const auto added = run("addPayrollEmployees", {Json(id), Json::array({"e-1"})});
            ASSERT_TRUE(added) << log << " " << added.error().message;
            recorded_as_made(slot, id);
            break;
          }
        }
        const auto recorded = record(id);
        ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
        // Recorded without her: it pays her nothing, and stands for the slot.
        slot.run = id;
        slot.paid = 0;
        slot.without_her = true;
        EXPECT_EQ(her_basic(id), 0) << log;
        break;
      }
      case 1: {  // a run of the slot with a one-off earning or deduction typed on her line
        if (!slot.run.empty()) break;
        const bool deduction = pick_wide(3) == 0;
        const core::Amount amount = (1 + pick_wide(5)) * 100'00;
        log += std::string(deduction ? " run-deduct " : " run-bonus ") + slot.start + " " +
               std::to_string(amount);
        const auto created = run("createPayrollRun", {slot_json(slot)});
        ASSERT_TRUE(created) << log << " " << created.error().message;
        const std::string id = (*created)["id"];
        const Json line = her_line(id);
        // Beside it, half the time, an ad hoc earning and deduction typed on
        // the same line: a generator of its own.
        const bool ad_hoc = adhoc_random() % 2 == 0;
        const core::Amount fare = (1 + static_cast<core::Amount>(adhoc_random() % 4)) * 50'00;
        const core::Amount breakage = (1 + static_cast<core::Amount>(adhoc_random() % 4)) * 40'00;
        if (ad_hoc) {
          log += " +fare " + std::to_string(fare) + " -breakage " + std::to_string(breakage);
        }
        if (!line.is_null()) {
          Json input = line["input"];
          input["items"].push_back(one_off_item(deduction, amount));
          if (ad_hoc) {
            input["items"].push_back(ad_hoc_item(false, fare));
            input["items"].push_back(ad_hoc_item(true, breakage));
          }
          input["hrNote"] = "Agreed once";
          const auto updated = run("updatePayrollLine", {line["id"], input});
          ASSERT_TRUE(updated) << log << " " << updated.error().message;
        }
        recorded_as_made(slot, id);
        if (!line.is_null()) {
          slot.one_off = (deduction ? -amount : amount) + (ad_hoc ? fare - breakage : 0);
        }
        break;
      }
      default: {  // her pay raised or cut from a day of a slot, no run paying it or after
        // A daily leaver's is changed here from a slot's first day, as the
        // kept seeds drew it; `daily_pay_step` changes it from any day.
        const bool by_day = model.frequency != PayFrequency::Daily;
        const std::string day =
            by_day ? some_day([&](const std::string& d) { return d >= slot.start; }) : slot.start;
        if (day.empty() || day > model.last_day || !model.encashed.empty()) break;
        const bool later_run = std::any_of(model.slots.begin(), model.slots.end(),
                                           [&](auto& s) { return !s.run.empty() && s.end >= day; });
        if (later_run) break;
        const core::Amount step = model.pay.front().second / 10;
        const bool cut = pick_wide(2) == 0;
        const core::Amount now = model.basic_on(day) + (cut ? -step : step);
        // With a house allowance from then on, half the time: its own
        // generator's draw, so that the sequences drawn before it stand.
        Json recurring = Json::array();
        if (allowance_random() % 2 == 0) recurring.push_back(house_allowance(step));
        log += std::string(cut ? " cut " : " raise ") + day + " " + std::to_string(now) +
               (recurring.empty() ? "" : "+house");
        if (taken_or_refused("recordPayChange", pay_change("e-1", day, now, recurring,
                                                           cut ? "Short time" : "Review"))) {
          model.pay.emplace_back(day, now);
          model.allowance.emplace_back(day, recurring.empty() ? 0 : step);
          sort_changes();
        }
        break;
      }
    }
  };

  // Pay changed on a day whose run may be recorded already, or before the
  // final period: raised, cut, or only its house allowance added, raised or
  // removed. A fourth generator of its own, so the other writes' draws stand.
  std::mt19937 arrears_random(seed ^ 0x27d4eb2fU);
  const auto pick_arrears = [&](int n) {
    return static_cast<int>(arrears_random() % static_cast<unsigned>(n));
  };
  // The days of her slots, to her last, that a change of pay may be dated
  // from: her working days, or with `first_days` a daily slot's first alone.
  const auto days_open = [&](bool first_days) {
    std::vector<std::string> open;
    for (const ModelSlot& slot : model.slots) {
      for (std::string d = slot.start; d <= slot.end && d <= model.last_day;
           d = *core::add_days(d, 1)) {
        if (first_days ? d == slot.start : model.working(d)) open.push_back(d);
      }
    }
    return open;
  };
  const auto backdated_step = [&] {
    // A monthly or weekly period pays each day at the pay in force on it; a
    // daily one the pay of its first day, so it is changed from one.
    const std::vector<std::string> open = days_open(model.frequency == PayFrequency::Daily);
    const std::string day =
        open[static_cast<std::size_t>(pick_arrears(static_cast<int>(open.size())))];
    const int what = pick_arrears(3);  // raised, cut, or the allowance alone
    const core::Amount step = model.pay.front().second / 10;
    // Overtime is priced at the pay of its day when a line pays it, and
    // arrears are of basic pay alone: a change before a claim is left to the
    // writes that date changes where no run pays yet.
    if (!model.encashed.empty() ||
        std::any_of(model.claims.begin(), model.claims.end(),
                    [&](const ModelClaim& claim) { return claim.date >= day; })) {
      return;
    }
    const core::Amount now = model.basic_on(day) + (what == 0 ? step : what == 1 ? -step : 0);
    // The house allowance from then on: none, a tenth of her first pay, or two.
    const core::Amount house = pick_arrears(3) * step;
    if (what == 2 && house == model.allowance_on(day)) return;
    Json recurring = Json::array();
    if (house > 0) recurring.push_back(house_allowance(house));
    log += std::string(what == 0   ? " back-raise "
                       : what == 1 ? " back-cut "
                                   : " allowance ") +
           day + " " + std::to_string(now) + "+house " + std::to_string(house);
    if (taken_or_refused("recordPayChange",
                         pay_change("e-1", day, now, recurring, "Back-dated review"))) {
      model.pay.emplace_back(day, now);
      model.allowance.emplace_back(day, house);
      sort_changes();
    }
  };

  // A daily leaver's pay raised or cut from any of her days, no run paying it
  // or after: a daily run pays each day at the pay in force on it. Drawn from
  // a generator of its own, so the other writes' draws stay as they were.
  std::mt19937 daily_random(seed ^ 0x27d4eb2fU);
  const auto pick_daily = [&](int n) {
    return static_cast<int>(daily_random() % static_cast<unsigned>(n));
  };
  const auto daily_pay_step = [&] {
    const std::vector<std::string> open = days_open(false);
    if (open.empty() || !model.encashed.empty()) return;
    const std::string day =
        open[static_cast<std::size_t>(pick_daily(static_cast<int>(open.size())))];
    const bool cut = pick_daily(2) == 0;
    const bool later_run = std::any_of(model.slots.begin(), model.slots.end(),
                                       [&](auto& s) { return !s.run.empty() && s.end >= day; });
    if (later_run) return;
    const core::Amount step = model.pay.front().second / 10;
    const core::Amount now = model.basic_on(day) + (cut ? -step : step);
    log += std::string(cut ? " day-cut " : " day-raise ") + day + " " + std::to_string(now);
    // The change keeps the house allowance in force on its day.
    const core::Amount house = model.allowance_on(day);
    Json recurring = Json::array();
    if (house > 0) recurring.push_back(house_allowance(house));
    if (taken_or_refused("recordPayChange",
                         pay_change("e-1", day, now, recurring, cut ? "Short time" : "Review"))) {
      model.pay.emplace_back(day, now);
      model.allowance.emplace_back(day, house);
      sort_changes();
    }
  };

  // A daily leaver's pay raised or cut from any of her days, a run paying it
  // or after recorded already: the recorded lines keep what they paid, and
  // the final period is owed each day at the pay in force on it. Its own
  // generator, so the other writes' draws stand.
  std::mt19937 daily_back_random(seed ^ 0xa0761d65U);
  const auto daily_back_step = [&] {
    const std::vector<std::string> open = days_open(false);
    if (open.empty() || !model.encashed.empty()) return;
    const std::string day =
        open[static_cast<std::size_t>(daily_back_random() % static_cast<unsigned>(open.size()))];
    // Overtime is priced at the pay of its day when a line pays it.
    if (std::any_of(model.claims.begin(), model.claims.end(),
                    [&](const ModelClaim& claim) { return claim.date >= day; })) {
      return;
    }
    const bool cut = daily_back_random() % 2 == 0;
    const core::Amount step = model.pay.front().second / 10;
    const core::Amount now = model.basic_on(day) + (cut ? -step : step);
    log +=
        std::string(cut ? " day-back-cut " : " day-back-raise ") + day + " " + std::to_string(now);
    const core::Amount house = model.allowance_on(day);
    Json recurring = Json::array();
    if (house > 0) recurring.push_back(house_allowance(house));
    if (taken_or_refused("recordPayChange", pay_change("e-1", day, now, recurring,
                                                       cut ? "Short time" : "Back-dated review"))) {
      model.pay.emplace_back(day, now);
      model.allowance.emplace_back(day, house);
      sort_changes();
    }
  };

  // Her house allowance alone changed from any of her working days to the
  // last, her pay kept: raised, cut or taken off inside a pay period, whose
  // run may be recorded already. Every frequency, a daily leaver's too, where
  // the other writes change it only from a run's first day. A generator of its
  // own, so the other writes' draws stand.
  std::mt19937 house_random(seed ^ 0x165667b1U);
  const auto pick_house = [&](int n) {
    return static_cast<int>(house_random() % static_cast<unsigned>(n));
  };
  const auto allowance_step = [&] {
    const std::vector<std::string> open = days_open(false);
    if (open.empty()) return;
    const std::string day =
        open[static_cast<std::size_t>(pick_house(static_cast<int>(open.size())))];
    const core::Amount house = pick_house(3) * (model.pay.front().second / 10);
    if (house == model.allowance_on(day)) return;
    const core::Amount kept = model.basic_on(day);
    Json recurring = Json::array();
    if (house > 0) recurring.push_back(house_allowance(house));
    log += " house " + day + " " + std::to_string(house);
    if (taken_or_refused("recordPayChange",
                         pay_change("e-1", day, kept, recurring, "Rent review"))) {
      model.pay.emplace_back(day, kept);
      model.allowance.emplace_back(day, house);
      sort_changes();
    }
  };

  // A day of the final period she was away unpaid, monthly or weekly paid:
  // unpaid leave recorded, or the day sheet marking her absent with leave or
  // without, before the exit is settled, while no run of the day's period
  // pays it yet. A generator of its own, so the other writes' draws stand.
  std::mt19937 away_random(seed ^ 0x27d4eb2fU);
  const auto pick_away = [&](int n) {
    return static_cast<int>(away_random() % static_cast<unsigned>(n));
  };
  const auto away_step = [&] {
    if (model.exit == FinalPeriodModel::Exit::Settled) return;
    std::vector<std::string> open;
    for (std::string d = model.first; d <= model.last_day; d = *core::add_days(d, 1)) {
      const bool taken_then =
          std::any_of(taken.begin(), taken.end(), [&](const auto& one) { return one.second == d; });
      const bool away_then = std::any_of(model.away.begin(), model.away.end(),
                                         [&](const auto& one) { return one.first == d; });
      // A day no standing run pays yet: one it paid a later line squares,
      // which the model leaves to the fixed cases.
      const bool run_stands = std::any_of(model.slots.begin(), model.slots.end(), [&](auto& s) {
        return !s.run.empty() && s.start <= d && d <= s.end;
      });
      if (model.working(d) && !taken_then && !away_then && !run_stands) open.push_back(d);
    }
    // A line left to pay less than the statutory floors (SHIF's 300.00) nets
    // below nil, which no rule of the final period mends: a day away is drawn
    // only while three of the final period's days are free, as the kept
    // seeds drew it.
    if (open.size() < 3) return;
    const std::string day =
        open[static_cast<std::size_t>(pick_away(static_cast<int>(open.size())))];
    const int how = pick_away(3);
    log += std::string(how == 0 ? " unpaid " : how == 1 ? " absent-with-leave " : " absent ") + day;
    bool done = false;
    if (how == 0) {
      done = taken_or_refused("recordLeave", annual_leave_day("e-1", "unpaid", day));
    } else {
      done = taken_or_refused(
          "recordAttendance",
          Json{{"date", day},
               {"rows", Json::array({Json{{"employeeId", "e-1"},
                                          {"status", how == 1 ? "absent_authorised" : "absent"},
                                          {"hoursMilli", nullptr},
                                          {"note", ""}}})}});
    }
    if (done) model.away.emplace_back(day, how == 2 ? 1 : 0);
  };

  // Sick leave at half pay on a day of hers no run pays yet, in the final
  // period or (weekly and daily) before it, before the exit is settled:
  // monthly and weekly paid lose half the day, daily paid are paid the days
  // a daily run counts. A generator of its own, so the other writes' draws
  // stand; the leave type is put on the books at the first such day, so that
  // the seeds drawing none keep a book without it.
  std::mt19937 sick_random(seed ^ 0x61c88647U);
  const auto pick_sick = [&](int n) {
    return static_cast<int>(sick_random() % static_cast<unsigned>(n));
  };
  bool sick_type = false;
  const auto sick_step = [&] {
    if (model.exit == FinalPeriodModel::Exit::Settled) return;
    std::vector<std::string> open;
    int free_in_final = 0;
    for (const ModelSlot& slot : model.slots) {
      for (std::string d = slot.start; d <= slot.end && d <= model.last_day;
           d = *core::add_days(d, 1)) {
        const bool taken_then = std::any_of(taken.begin(), taken.end(),
                                            [&](const auto& one) { return one.second == d; });
        const bool away_then = std::any_of(model.away.begin(), model.away.end(),
                                           [&](const auto& one) { return one.first == d; });
        const bool run_stands = std::any_of(model.slots.begin(), model.slots.end(), [&](auto& s) {
          return !s.run.empty() && s.start <= d && d <= s.end;
        });
        const int weekday = *core::weekday_number(d);
        const bool holiday =
            std::find(model.holidays.begin(), model.holidays.end(), d) != model.holidays.end();
        // A monthly leaver's earlier month, whose holidays the sequence
        // moves after its run, has its deductions squared by a later line,
        // which the model leaves to the fixed cases: hers only in the final
        // period.
        const bool squared_later = monthly && d < model.first;
        if (weekday == 0 || weekday == 6 || holiday || taken_then || away_then || run_stands ||
            squared_later) {
          continue;
        }
        open.push_back(d);
        free_in_final += d >= model.first ? 1 : 0;
      }
    }
    // As with days away unpaid: a line left under SHIF's floor nets below nil.
    if (open.empty() || free_in_final < 3) return;
    const std::string day =
        open[static_cast<std::size_t>(pick_sick(static_cast<int>(open.size())))];
    if (!sick_type) {
      add_type(TypeRow{
          .id = "sick", .accrual = "upfront", .entitlement_milli = 30'000, .health_class = true});
      exec(
          "UPDATE leave_types SET pay_tiers_json='[{\"daysMilli\":30000,\"payBps\":5000}]' "
          "WHERE id='sick'");
      sick_type = true;
    }
    log += " sick " + day;
    if (taken_or_refused("recordLeave", annual_leave_day("e-1", "sick", day))) {
      model.away.emplace_back(day, 2);
    }
  };

  std::mt19937 refresh_random(seed ^ 0x7feb352dU);
  const int steps = 1 + pick(15);
  // Whether and when a laptop is handed to her before the exit, and when it
  // is handed back or written off: at any step while no final pay of hers
  // stands, or once one is prepared (`settle_now`); drawn from its own
  // generator, so the other writes' draws stand.
  const int asset_at = asset_random() % 3 == 0
                           ? static_cast<int>(asset_random() % static_cast<unsigned>(steps))
                           : -1;
  const int back_at = asset_at >= 0 && asset_random() % 2 == 0
                          ? asset_at + static_cast<int>(asset_random() % 4)
                          : -1;
  const bool back_written_off = asset_random() % 2 == 0;
  const auto asset_step = [&](int step) {
    if (step == asset_at && model.exit == FinalPeriodModel::Exit::None) {
      model.asset_cost = (1 + static_cast<core::Amount>(asset_random() % 6)) * 1'000'00;
      log += " laptop " + std::to_string(model.asset_cost);
      model.asset = asset_held_by("e-1", model.asset_cost, model.slots.front().start);
      ASSERT_FALSE(model.asset.empty()) << log;
      model.asset_held = true;
    }
    if (step == back_at && model.asset_held && model.exit != FinalPeriodModel::Exit::Settled) {
      log += back_written_off ? " write-off" : " hand-back";
      hand_back(back_written_off);
    }
  };
  // Whether and when a staff request's stock is issued to her, recovered from
  // her pay: a third generator, which the other writes' draws never move.
  std::mt19937 lend_random(seed ^ 0x85ebca6bU);
  const int request_step =
      lend_random() % 3 == 0 ? static_cast<int>(lend_random() % static_cast<unsigned>(steps)) : -1;
  for (int step = 0; step < steps; ++step) {
    if (between_steps) {
      between_steps(log);
      if (fatal_failures() != fatal_before) return;
    }
    asset_step(step);
    if (fatal_failures() != fatal_before) return;
    if (step == request_step && model.exit == FinalPeriodModel::Exit::None) {
      const int quantity = 1 + static_cast<int>(lend_random() % 3);
      log += " overalls " + std::to_string(quantity);
      issue_overalls(model.slots.front().start, quantity);
      model.requested = quantity * kOverallsCost;
      if (fatal_failures() != fatal_before) return;
    }
    if (pick_wide(3) == 0) {
      wider_step();
      if (fatal_failures() != fatal_before) return;
    }
    if (pick_arrears(4) == 0) {
      backdated_step();
      if (fatal_failures() != fatal_before) return;
    }
    if (model.frequency == PayFrequency::Daily && pick_daily(3) == 0) {
      daily_pay_step();
      if (fatal_failures() != fatal_before) return;
    }
    if (model.frequency == PayFrequency::Daily && daily_back_random() % 4 == 0) {
      daily_back_step();
      if (fatal_failures() != fatal_before) return;
    }
    if (pick_house(4) == 0) {
      allowance_step();
      if (fatal_failures() != fatal_before) return;
    }
    if (model.frequency != PayFrequency::Daily && pick_away(5) == 0) {
      away_step();
      if (fatal_failures() != fatal_before) return;
    }
    if (pick_sick(5) == 0) {
      sick_step();
      if (fatal_failures() != fatal_before) return;
    }
    ModelSlot& slot =
        model.slots[static_cast<std::size_t>(pick(static_cast<int>(model.slots.size())))];
    // Runs and reversals weigh most, so that sequences reach a settled exit and
    // go on moving its runs.
    constexpr int kWeights[] = {3, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int roll = pick(18);
    int action = 0;
    while (roll >= kWeights[action]) roll -= kWeights[action++];
    switch (action) {
      case 0: {  // a run of the slot made and recorded, or made for the other and she added
        if (!slot.run.empty()) break;
        const bool named = pick(2) == 0;
        log += std::string(named ? " run+add " : " run ") + slot.start;
        Json input = slot_json(slot);
        if (named) input["employeeIds"] = Json::array({"e-2"});
        const auto created = run("createPayrollRun", {input});
        ASSERT_TRUE(created) << log << " " << created.error().message;
        const std::string id = (*created)["id"];
        if (named) {
          // Refused by name only while the final pay elsewhere left nothing to the runs.
          const bool closed = model.exit == FinalPeriodModel::Exit::Settled &&
                              model.in_final(slot) && model.left == 0;
          EXPECT_EQ(refusal("addPayrollEmployees", {Json(id), {"e-1"}}),
                    closed ? "INVALID_INPUT: " + std::string(kFinalPayElsewhere) : "answered")
              << log;
        }
        const auto recorded = record(id);
        ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
        made(slot, id);
        break;
      }
      case 1: {  // the slot's run reversed: its copy recorded, discarded, or made fresh
        if (slot.run.empty()) break;
        const int road = pick(3);
        log += std::string(" reverse ") + slot.start +
               (road == 0   ? " copy"
                : road == 1 ? " discard"
                            : " fresh");
        const auto copy = run("reversePayrollRun", {Json(slot.run), Json(posted_on(slot.run))});
        if (refused_for_month_tax(copy, slot.run)) break;
        ASSERT_TRUE(copy) << log << " " << copy.error().message;
        const std::string copy_id = (*copy)["id"];
        const core::Amount was = slot.paid;
        const core::Amount was_one_off = slot.one_off;
        const bool was_without_her = slot.without_her;
        const core::Amount was_arrears = slot.arrears;
        const core::Amount was_house = slot.house;
        const core::Amount was_off = slot.off;
        give_back(slot);
        // A copy refreshed from the records before it is recorded pays as a
        // run made anew would, the lines typed on it kept; a third of the
        // copies, drawn from a generator of its own.
        if (road == 0 && refresh_random() % 3 == 0) {
          log += "+refresh";
          const auto refreshed = run("refreshPayrollHr", {Json(copy_id)});
          ASSERT_TRUE(refreshed) << log << " " << refreshed.error().message;
          const auto recorded = record(copy_id);
          ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
          if (was_without_her) {
            // A refresh remakes the lines the copy holds, and adds none.
            slot.run = copy_id;
            slot.without_her = true;
            EXPECT_EQ(her_basic(copy_id), 0) << log;
            break;
          }
          made(slot, copy_id);
          slot.one_off = was_one_off;
          break;
        }
        if (road == 0) {
          const auto recorded = record(copy_id);
          ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
          slot.arrears = was_arrears;
          slot.house = was_house;
          made(slot, copy_id, was);
          slot.off = was_off;
          slot.one_off = was_one_off;
          slot.without_her = was_without_her;
          break;
        }
        ok("discardPayrollRun", {Json(copy_id), Json("Made again from the register")});
        if (road == 2) {
          const auto created = run("createPayrollRun", {slot_json(slot)});
          ASSERT_TRUE(created) << log << " " << created.error().message;
          const std::string id = (*created)["id"];
          const auto recorded = record(id);
          ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
          made(slot, id);
        }
        break;
      }
      case 2:  // the exit submitted and approved
        if (model.exit != FinalPeriodModel::Exit::None) break;
        log += " approve";
        submit();
        approve();
        model.exit = FinalPeriodModel::Exit::Approved;
        model.frozen_final = model.owed_final();
        break;
      case 3:  // the final pay prepared and recorded
        if (model.exit != FinalPeriodModel::Exit::Approved) break;
        log += " settle";
        settle_now();
        break;
      case 4: {  // the final pay reversed, its copy discarded: the exit waits again
        if (model.exit != FinalPeriodModel::Exit::Settled) break;
        log += " unsettle";
        const auto copy =
            run("reversePayrollRun", {Json(model.final_run), Json(posted_on(model.final_run))});
        if (refused_for_month_tax(copy, model.final_run)) break;
        ASSERT_TRUE(copy) << log << " " << copy.error().message;
        // The reversal takes the laptop's sale back: she holds it again.
        model.asset_sold = false;
        ok("discardPayrollRun", {(*copy)["id"], Json("Redo the final pay")});
        model.exit = FinalPeriodModel::Exit::Approved;
        model.final_salary = 0;
        model.final_arrears = 0;
        model.final_house = 0;
        model.left = 0;
        model.ahead = false;
        break;
      }
      case 5: {  // an advance lent before the exit
        if (model.exit != FinalPeriodModel::Exit::None || model.lent > 0) break;
        const core::Amount amount = (1 + pick(20)) * 1'000'00;
        log += " lend " + std::to_string(amount);
        ok("recordSalaryAdvance", {Json{{"employeeId", "e-1"},
                                        {"amount", amount},
                                        {"moneyAccountId", account("1020")},
                                        {"date", model.slots.front().start},
                                        {"recoverPerRun", (1 + pick(10)) * 1'000'00},
                                        {"note", "Rent"}}});
        model.lent = amount;
        break;
      }
      case 6: {  // overtime worked on a weekday, approved as it is submitted
        const std::string day = some_day([](const std::string&) { return true; });
        if (day.empty()) break;
        const auto hours = static_cast<std::uint32_t>((1 + pick(4)) * 1'000);
        log += " overtime " + day + " " + std::to_string(hours / 1'000) + "h";
        if (taken_or_refused("submitOvertime", overtime_at_time_and_a_half(day, hours))) {
          model.claims.push_back({day, hours});
        }
        break;
      }
      case 7: {  // leave paid out on a slot's first day
        // The days are priced at the rate of the run that pays them, which
        // the model does not follow across a raise.
        if (model.pay.size() > 1) break;
        const std::int64_t days = (1 + pick(3)) * 1'000;
        const std::string day = slot.start;
        log += " encash " + day + " " + std::to_string(days / 1'000);
        if (taken_or_refused("encashLeave", leave_encashment("e-1", "annual", days, day, ""))) {
          model.encashed.push_back(days);
          model.encashed_on.push_back(day);
          model.leave_milli -= days;
        }
        break;
      }
      case 8: {  // days added to (or taken from) her leave
        const std::string day = some_day([](const std::string&) { return true; });
        if (day.empty()) break;
        const std::int64_t days = pick(3) == 0 ? -1'000 : (1 + pick(3)) * 1'000;
        log += " adjust " + day + " " + std::to_string(days / 1'000);
        if (taken_or_refused("adjustLeave", leave_adjustment("e-1", "annual", days, day))) {
          model.leave_milli += days;
        }
        break;
      }
      case 9: {  // a day's annual leave recorded, or one recorded cancelled
        if (!taken.empty() && pick(2) == 0) {
          const auto [id, day] = taken.back();
          log += " cancel leave " + day;
          if (taken_or_refused("cancelLeave", Json{{"id", id}, {"note", "Worked those days"}})) {
            taken.pop_back();
            if (std::find(leave_on_holiday.begin(), leave_on_holiday.end(), day) ==
                leave_on_holiday.end()) {
              model.leave_milli += 1'000;
            }
          }
          break;
        }
        const std::string day = some_day([&](const std::string& d) {
          return std::none_of(taken.begin(), taken.end(),
                              [&](const auto& one) { return one.second == d; }) &&
                 std::none_of(model.away.begin(), model.away.end(),
                              [&](const auto& one) { return one.first == d; });
        });
        if (day.empty()) break;
        log += " leave " + day;
        const auto reply = run("recordLeave", {leave_day(day)});
        if (!reply) {
          const std::string said = reply.error().code + ": " + reply.error().message;
          EXPECT_TRUE(model.leaving()) << log << " refused: " << said;
          EXPECT_NE(said.find("Reverse"), std::string::npos) << log << " " << said;
          log += " (refused)";
          break;
        }
        taken.emplace_back((*reply)["id"].get<std::string>(), day);
        model.leave_milli -= 1'000;
        break;
      }
      case 10: {  // a public holiday on a weekday of the months a monthly leaver is paid for
        if (!monthly) break;
        const std::string day = some_day([](const std::string&) { return true; });
        if (day.empty()) break;
        log += " holiday " + day;
        if (taken_or_refused("saveHoliday", company_holiday(day))) {
          model.holidays.push_back(day);
          // A public holiday is no day of leave: leave taken on it is given back.
          if (std::any_of(taken.begin(), taken.end(),
                          [&](const auto& one) { return one.second == day; })) {
            leave_on_holiday.push_back(day);
            model.leave_milli += 1'000;
          }
        }
        break;
      }
      case 11: {  // her pay raised from a slot's first day, no run paying it or after
        const bool later_run = std::any_of(model.slots.begin(), model.slots.end(), [&](auto& s) {
          return !s.run.empty() && s.end >= slot.start;
        });
        if (later_run || !model.encashed.empty()) break;
        const core::Amount raised = model.basic_on(slot.start) + basic / 10;
        log += " raise " + slot.start + " " + std::to_string(raised);
        if (taken_or_refused("recordPayChange",
                             pay_change("e-1", slot.start, raised, Json::array(), "Review"))) {
          model.pay.emplace_back(slot.start, raised);
          model.allowance.emplace_back(slot.start, 0);
          sort_changes();
        }
        break;
      }
      case 12: {  // the exit cancelled while it waits for its final pay: she stays on
        if (model.exit != FinalPeriodModel::Exit::Approved) break;
        log += " cancel exit";
        if (taken_or_refused("cancelExit", Json{{"id", "x-1"}, {"note", "Stays on"}})) {
          model.exit = FinalPeriodModel::Exit::Cancelled;
        }
        break;
      }
      default:
        break;
    }
    if (fatal_failures() != fatal_before) return;
  }

  // Rehired after her exit is settled, the final pay standing whole (nothing
  // given back by a reversal, nothing left to recover but what it took, no
  // overtime a reversed line would give back; leave it paid out that the
  // reversal below gives back is said apart by the exit): on
  // a working day after the last in the last day's period, or in the period
  // after it. The new spell's days are paid by the run of their period as a
  // new spell's, each at the rehire's pay over the period's working days,
  // and never as the old final period's: a run of the last day's period
  // standing is reversed and its copy refreshed, or made fresh, and pays the
  // new spell alone, what it paid of the old period said apart. Its own
  // generator, so the other writes' draws stand.
  std::mt19937 rehire_random(seed ^ 0x94d049bbU);
  if (rehire_random() % 3 != 0 || model.exit != FinalPeriodModel::Exit::Settled ||
      model.left != 0 || model.lent != 0 || model.requested != 0 || !model.asset.empty() ||
      !model.claims.empty()) {
    return;
  }
  const ModelSlot last = model.slots.back();
  ModelSlot next = monthly
                       ? ModelSlot{"2027-09-01", "2027-09-30", "2027-09", "", 0}
                       : ModelSlot{*core::add_days(last.start, 7), *core::add_days(last.start, 13),
                                   core::add_days(last.start, 7)->substr(0, 7), "", 0};
  std::vector<std::string> back_days;
  for (std::string d = *core::add_days(model.last_day, 1); d <= next.end;
       d = *core::add_days(d, 1)) {
    if (model.working(d)) back_days.push_back(d);
  }
  const std::string back = back_days[rehire_random() % static_cast<unsigned>(back_days.size())];
  const core::Amount pay = model.basic_on(model.last_day);
  log += " rehire " + back;
  host->now = monthly ? "2027-10-04T09:00:00.000Z" : "2027-12-20T09:00:00.000Z";
  rehire(back, pay);
  model.pay.emplace_back(back, pay);
  model.allowance.emplace_back(back, 0);
  sort_changes();
  const bool in_last = back <= last.end;
  ModelSlot& slot = in_last ? model.slots.back() : next;
  std::string id;
  core::Amount one_off = 0;
  bool without_her = false;
  if (in_last && !slot.run.empty()) {
    const bool refresh = rehire_random() % 2 == 0;
    // A refresh remakes the lines the copy holds, the lines typed on them kept,
    // and adds none: a run made while the final pay left her nothing holds
    // no line of hers.
    if (refresh) {
      one_off = slot.one_off;
      without_her = rows_text(
                        "SELECT count(*) FROM payroll_lines WHERE run_id=? AND "
                        "employee_id='e-1' AND removed_at IS NULL",
                        {slot.run}) == "0";
    }
    log += refresh ? " reverse copy+refresh" : " reverse fresh";
    const auto copy = run("reversePayrollRun", {Json(slot.run), Json(posted_on(slot.run))});
    if (refused_for_month_tax(copy, slot.run)) return;
    ASSERT_TRUE(copy) << log << " " << copy.error().message;
    id = (*copy)["id"];
    give_back(slot);
    if (!refresh) {
      ok("discardPayrollRun", {Json(id), Json("Made again from the register")});
      id = ok("createPayrollRun", {slot_json(slot)})["id"];
    } else {
      ok("refreshPayrollHr", {Json(id)});
    }
  } else {
    log += " run " + slot.start;
    id = ok("createPayrollRun", {slot_json(slot)})["id"];
  }
  const auto recorded = record(id);
  ASSERT_TRUE(recorded) << log << " " << recorded.error().message;
  // The new spell's days from the rehire, at its pay, over the period's days.
  core::Wide sum = 0;
  for (std::string d = back; d <= slot.end; d = *core::add_days(d, 1)) {
    if (model.working(d)) sum += pay;
  }
  const core::Amount spell = without_her ? 0
                             : model.frequency == PayFrequency::Daily
                                 ? static_cast<core::Amount>(sum)
                                 : FinalPeriodModel::half_up(sum, model.days(slot.start, slot.end));
  EXPECT_EQ(her_basic(id), spell) << log << ": the new spell's days";
  EXPECT_EQ(her_arrears(id), 0) << log << ": the new spell owes no arrears of the old";
  EXPECT_EQ(her_house(id), 0) << log << ": the new spell's allowance";
  // The run stands for the old spell's slot paying none of it.
  if (in_last) {
    slot.run = id;
    slot.one_off = one_off;
    slot.without_her = without_her;
  }
  model.rehired = spell;
}

}  // namespace tavoro::db::test_support
