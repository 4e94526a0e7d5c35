// The final period's account of one leaver, as a model written from the rule,
// not the engine: what each day and item is worth and what a run made now
// pays her. A month's pay is shared over its working days (Monday to Friday
// less the holidays), each day at the basic pay in force on it, and the sum
// rounded half up once; a week's over its five, the same way; a day's pay
// for each day but Sunday, at the day's pay in force on it, summed. A
// run made before the exit pays its whole period, one made once it is approved
// pays to the last day, a copy pays as the run it copies did (past the last day
// too, which the final pay takes back). A run of a slot of the final period
// made while the exit is settled pays of what reversals gave back no more than
// its own days are worth, to the last day (or past it when the final pay takes
// salary paid ahead back); a settled final pay pays the rest of what the final
// period owes. Overtime is its hours × the claim's rate × the hour's pay (a
// month's basic × 12 ÷ 52 weeks, a week's, or a day's × 5 days, over 45
// hours); leave pay is its days × a day's leave rate (a month's basic × 12, or
// a week's × 52, over 260 working days; a daily rate as it stands): what was
// paid out before the exit, and the balance on the last day. A pay change
// dated in an earlier month a monthly run paid gives arrears, that month's
// worth now less what it paid, owed by the next regular run made or, for a
// leaver, by the final pay; a weekly or daily run gives none, its earlier
// periods owing what they paid. A house allowance is stated for a pay
// period and, in a leaver's final period, owed by the day as her basic pay,
// each day at the allowance in force on it (a daily run's over its days but
// Sunday); a line of the final period made once she is leaving pays it so for
// its days, one made before pays it whole at the allowance of its period's
// last day; the final pay pays what no standing line pays of it, or takes
// back what they paid above what is owed. A day away unpaid in the final
// period is deducted at the pay in force on it over the period's working days,
// on the line of its period and in what the final period owes; a day of sick
// leave at half pay loses half of that, as an item of its own (a daily
// leaver's run pays the days it counts, every day but Sunday with no day
// sheet). A copy refreshed from the records pays as a run made anew, keeping
// the items typed on it and adding no line it did not hold; one-off and ad
// hoc lines typed on a draft line are paid by that line alone. Nothing a
// line recovers (an advance, a staff request's stock, an asset) takes its
// net below nil, and what the final pay cannot take it says to recover apart
// by name. An asset is recovered by the final pay, at its carrying value,
// only when she holds it as the final pay is recorded; a final pay prepared
// while she held one she has handed back since is refused with what to do.
// A rehire's days are a new spell's: the run of their period pays them at
// the rehire's pay over the period's working days, with no arrears of the
// old spell's months, and pays none of the old final period's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/money.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db::test_support {

// One pay period of the sequence and the run standing for it.
struct ModelSlot {
  std::string start;
  std::string end;
  std::string period;  // the payroll month it is filed under
  std::string run;     // the standing run, if any
  core::Amount paid = 0;
  // What the one-off lines typed on her line of the standing run earn (less
  // what they deduct), which no other run and no final pay pays again.
  core::Amount one_off = 0;
  bool without_her = false;  // the standing run was recorded with her removed
  // The pay arrears of earlier months her line of the standing run pays.
  core::Amount arrears = 0;
  // The house allowance her line of the standing run pays: the allowance in
  // force on the period's last day when the run was made, whole, but in a
  // leaver's final period, by the day as her basic pay.
  core::Amount house = 0;
  // The whole period's worth as the facts stood when the standing run was
  // reckoned, which a holiday saved since does not move.
  core::Amount full = 0;
  // What her line of the standing run deducted for days away, at the pay it
  // was reckoned on, outside a leaver's final period: arrears are of basic
  // pay alone.
  core::Amount off = 0;
};

struct ModelClaim {
  std::string date;
  std::uint32_t hours_milli = 0;
};

struct FinalPeriodModel {
  PayFrequency frequency = PayFrequency::Monthly;
  // The basic pay from each date on, oldest first; the first from always.
  std::vector<std::pair<std::string, core::Amount>> pay;
  // The house allowance from each date on, changed with the pay: a pay change
  // replaces the standing items.
  std::vector<std::pair<std::string, core::Amount>> allowance;
  std::vector<std::string> holidays;
  std::string first;  // of the final period: the last day's month
  std::string last_day;
  std::vector<ModelSlot> slots;
  enum class Exit : std::uint8_t { None, Approved, Settled, Cancelled } exit = Exit::None;
  std::string final_run;
  core::Amount frozen_final = 0;  // what the final period owed when the exit was submitted
  core::Amount salary_moved = 0;  // how that moved by settlement, which the exit says apart
  core::Amount final_salary = 0;
  core::Amount left = 0;           // given back by reversals since settlement, not yet paid again
  bool ahead = false;              // the standing final pay takes salary paid ahead back
  core::Amount final_arrears = 0;  // the pay arrears the standing final pay pays
  // The house allowance the standing final pay pays (below nil: takes back).
  core::Amount final_house = 0;
  core::Amount lent = 0;
  core::Amount requested = 0;  // the staff request's stock she keeps, to be recovered
  // A laptop handed to her before the exit, at its carrying value (its cost,
  // no depreciation posted): recovered by the final pay only when she holds
  // it as the final pay is made, and then sold to her by it; handed back or
  // written off, it is neither recovered nor sold, and a final pay prepared
  // while she held it is refused until prepared again.
  std::string asset;
  core::Amount asset_cost = 0;
  bool asset_held = false;  // she holds it now (a sale to her aside)
  bool asset_sold = false;  // the standing final pay recovered it and sold it to her
  bool asset_written_off = false;
  // What her lines pay the new spell she was rehired into after settlement,
  // which is no pay of the final period.
  core::Amount rehired = 0;
  std::vector<ModelClaim> claims;
  // The days she was away unpaid in the final period: unpaid leave or a day
  // marked absent with leave (kind 0), or marked absent without (kind 1); and
  // the days of sick leave at half pay, in the final period or before it
  // (kind 2). Each kind is deducted, for monthly and weekly pay, as one item:
  // the days' pay in force on each over the period's working days, rounded
  // once, half of it for a day at half pay; a line of a period outside a
  // leaver's final period takes the period's averaged pay for each day. The
  // daily paid are paid the days a daily run counts: with no day sheet of
  // the period, every day but Sunday, at whatever pay her leave is taken.
  std::vector<std::pair<std::string, int>> away;
  std::vector<std::int64_t> encashed;    // days in thousandths, each paid out alone
  std::vector<std::string> encashed_on;  // the day each was paid out on
  std::int64_t leave_milli = 0;          // the balance on the last day

  core::Amount basic_on(const std::string& date) const;
  core::Amount allowance_on(const std::string& date) const;
  bool working(const std::string& date) const;
  int days(const std::string& from, const std::string& to) const;
  static core::Amount half_up(core::Wide number, core::Wide by);
  // What the slot's days from its start to `to` are worth, less the days
  // away among them: each at the pay in force on it, as a leaver's final
  // period prices it, or with `averaged` at the period's pay averaged over
  // its working days, as a line of anyone else's prices it; with `less_away`
  // false, its basic pay alone.
  core::Amount worth(const ModelSlot& slot, const std::string& to, bool averaged = false,
                     bool less_away = true) const;
  bool in_final(const ModelSlot& slot) const { return slot.end >= first; }
  bool leaving() const { return exit != Exit::None && exit != Exit::Cancelled; }
  core::Amount owed_final() const;
  // What a run of the slot made now pays her.
  core::Amount pays(const ModelSlot& slot) const;
  // The last day of the slot a run made while she is settled pays, empty for
  // none: the latest to the cap whose worth what reversals gave back covers.
  std::string settled_paid_to(const ModelSlot& slot) const;
  core::Amount standing() const;
  // Pay arrears, for a monthly leaver alone: what each earlier month a
  // standing run holds her line in is worth now at the pay of each day, less
  // the basic that run paid, summed over the months before `period`.
  core::Amount arrears_owed(const std::string& period) const;
  // What the standing lines but the slot's pay of the arrears already.
  core::Amount arrears_paid(const ModelSlot* but = nullptr) const;
  // The house allowance is stated for a pay period (a month, a week, or a
  // daily run's week) and owed by the day as the basic pay, each working day
  // (each day but Sunday for daily pay) its share of the period's working
  // days at the allowance in force on that day: what the slot's days from its
  // start to `to` are worth of it.
  core::Amount house_worth(const ModelSlot& slot, const std::string& to) const;
  // What her line of a run of the slot made now pays of it: the days its basic
  // pays; whole outside a leaver's final period.
  core::Amount house_pays(const ModelSlot& slot) const;
  // What a leaver's final period owes of it, to the last day.
  core::Amount house_owed_final() const;
  // What she is owed of it in all: the final period's by the day, and the
  // earlier periods' as their standing lines paid them.
  core::Amount house_owed() const;
  // What the final period owes of it less what its standing lines pay: the
  // final pay pays it, or takes it back (below nil) as paid ahead.
  core::Amount house_left_to_final_pay() const;
  core::Amount overtime_pay(const ModelClaim& claim) const;
  core::Amount overtime_owed() const;
  core::Amount leave_pay(std::int64_t days_milli, const std::string& on) const;
  // Leave paid out before the exit at the rate of its day, and the balance
  // on the last day at the last day's.
  core::Amount leave_owed() const;
};

// The signed amount an exit's sentences say to pay (or recover) apart: each
// "pay X apart" and "recover X apart".
core::Amount said_apart(const std::string& text);
// What the final pay's own sentences say to recover from her apart: each
// "recover X from", or only those of the sentences that name `about`.
core::Amount recovered_from(const std::string& text, const std::string& about = "");

}  // namespace tavoro::db::test_support
