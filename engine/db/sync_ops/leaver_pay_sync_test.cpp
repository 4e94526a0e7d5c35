// Random sequences of the writes that pay a leaver, split over two devices
// that meet over the relay at random points. Amina, paid 50,000.00 a month,
// may resign to leave on Friday 13 March 2026. Each step records March's run or
// pays out a day of her leave, lends her an advance or takes one back,
// reverses a standing run (a final pay too) and discards its copy, starts and
// submits her exit, approves it or settles it with its final pay, on either
// device; or syncs. Before it, half the time, one of the wider writes the
// one-book sequences make (final_period_writes.hpp): a staff request's stock
// issued to her and recovered from pay, March's run with a one-off line typed
// on her line or with her line removed from the draft (and perhaps added
// back), a raise or cut from a day inside March, overtime, leave adjusted or
// paid out, a company holiday, her final pay reversed, her exit cancelled.
// At the widest reach, her pay is weekly, daily or monthly, drawn per seed
// (with Otieno's alike), her last day a weekday of any month (across a
// year's end, a leap February), and the runs are of any period from the one
// before her final month to the one holding her last day (the first of them
// perhaps paid before the devices part); and, besides, from a third
// generator: a day of her annual leave recorded or cancelled in her final
// month, and her pay raised or cut from a day of a period a run recorded
// there pays (a monthly month before her final one then owes arrears); and,
// from a fourth, her house allowance set, changed or taken off from the first
// day of a pay period.
// Once both devices have met, they hold the same books and read her the same
// (runs, lines, exits, leave, advances), no day of hers is paid twice by the
// lines standing, and, read from the standing facts of the converged book
// (which writes stood the relay decided): a settled exit's final period pays,
// item by item, what is owed less what the exit says is left apart; what was
// lent is recovered or still owed; no net and no month's PAYE below nil that
// a typed deduction did not make.
// At the closing reach, her exit is then carried to settlement, so that most
// sequences end with a settled exit whose account is checked.
// TAVORO_LEAVER_PAY_SEEDS=<first>:<count> runs a range of seeds at the widest
// reach, or at the reach TAVORO_LEAVER_PAY_REACH names (first, wider,
// closing) (the CI run takes a sample at the widest, wider and closing
// reaches and the kept seeds; bench/leaver_pay_seeds.sh runs 500 at the
// widest and at the closing reach); a failing seed prints its sequence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/decisions/testing/final_period_model.hpp"
#include "db/hr/exits/decisions/testing/final_period_writes.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "db/payroll_links/run_recorded.hpp"
#include "db/sync/testing/convergence_checks.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

constexpr core::Amount kAminaMonth = 50'000'00;
constexpr int kLeaverMostSteps = 12;
// The seeds of the CI run, and every seed that ever failed, kept.
constexpr std::uint64_t kLeaverSampleSeeds = 12;
// The seeds of the CI run at the widest reach, each about twice as long.
constexpr std::uint64_t kWidestSampleSeeds = 8;
// 137: two exits of hers started apart, the one that lost settled and its
// final pay reversed: the settlement's leave row waited for an approved exit
// on the device that had undone the approval.
// They are run as they failed, without the wider writes, and with them.
constexpr std::uint64_t kLeaverFailedSeeds[] = {1, 11, 14, 19, 74, 120, 133, 137, 189, 228, 234};
// Seeds that failed with the wider writes. 120: the devices listed her two
// advances in the order each received them. 234: the device whose final pay
// of an exit settled on both lost, and undoing it gave back the leave the
// standing final pay had written off. 282, 318, 406: the check left out an
// advance lent after her dues were frozen, which the exit rightly says to
// recover apart. 690: an advance lent on the device that did not yet hold the
// settlement, which no run would recover, went unsaid on the settled exit.
// 1450: the check bounded her March pay below by nil, where the final pay took
// back what a run since reversed had paid, which the exit says apart. 1461,
// 1603: an exit settled over changed dues said the advances as they stood at
// settlement, not one lent or taken back on the other device apart.
// 1864: her exit approved on both devices apart and cancelled on one: a step
// kept aside waited for a cause the ruling had already given, so the devices
// held other approval rows; a ruling now lets such steps in at once.
constexpr std::uint64_t kWidenedFailedSeeds[] = {120, 234,  282,  318,  406,
                                                 690, 1450, 1461, 1603, 1864};
// Seeds that failed at the widest reach (any frequency, any month). 145,
// 164: the check counted a week reaching back past her final month's first
// day whole in her final period, where its earlier days are regular pay.
// 318: the check had the exit pay back what a run took of an advance undone
// since, which the person undoing it confirmed. 383: her final pay shared a
// weekly leaver's days no run held over seven-day periods from the 1st, not
// over her pay weeks, so a holiday or a pay change inside them moved the
// wrong days. 476: a pay change made apart moved the pay in force on her last
// day, and the settled exit did not say the leave pay it moved. 1344: a day
// paid out apart lost its claim to the exit after the final pay paid it, and
// the exit said its day, back in the balance, was to be paid again. 1487: the
// check priced a day paid out at the pay of its day, where the run that paid
// it, made before a raise made apart reached it, priced it as it stood.
// 1737: a holiday saved on one device and her leave recorded over it on the
// other, apart, stayed a day of leave taken, as no arrival recounted leave.
constexpr std::uint64_t kWidestFailedSeeds[] = {145, 164, 318, 383, 476, 1344, 1487, 1737};
// The seeds of the CI run with her exit carried to settlement, where most
// sequences end with a settled exit whose account is checked.
constexpr std::uint64_t kClosingSampleSeeds = 6;
// Seeds that failed with her exit carried to settlement. 166, 274, 1043: the
// check priced overtime the final pay paid at the frozen dues' figure, where
// the account owes it at the pay of its day, moved since, and the settlement
// rightly said the difference apart. 283, 1718: the check listed holidays only
// to the last week a run may pay, where a weekly leaver's last seven-day
// period with no run kept reaches past it. 1181: a raise made apart, reaching
// the device after it settled her exit, moved what the overtime her final pay
// paid was worth, and the exit said nothing of it.
constexpr std::uint64_t kClosingFailedSeeds[] = {166, 274, 283, 1043, 1181, 1718};
// 233, 325, 1005, 1737, 2159, 2309, 3188, 3495: a holiday and a day of her
// leave on it recorded on two devices apart, as 1737 at the widest reach,
// counted the holiday as leave taken.
constexpr std::uint64_t kClosingHolidaySeeds[] = {233, 325, 1005, 1737, 2159, 2309, 3188, 3495};
// Seeds that failed with her house allowance drawn for every frequency. 313:
// the allowance taken off apart from the settlement, after the final pay
// paid it: the final pay's line keeps no snapshot of the feed, so the
// settled exit never listed the earning and said nothing to recover.
constexpr std::uint64_t kAllowanceFailedSeeds[] = {313};
// And with her exit carried to settlement. 785: the check priced the days
// before her final period of a week reaching back past it at the allowance
// standing now, where the line paid them at the one it was made with. 986:
// the engine did the same whenever the allowance still stood on her record,
// so a raise made since left the final days that line paid unpaid, and the
// final pay paid them again. 743: a weekly final pay paid a week's allowance
// that a change made apart since took off from that week and from her last
// day alike: its line keeps no snapshot of the feed and the record it was
// made with, as of her last day, carried none, so the settled exit listed no
// such earning and said nothing to recover.
constexpr std::uint64_t kAllowanceClosingFailedSeeds[] = {743, 785, 986};

enum class LeaverWrite : std::uint8_t {
  MarchRun,
  ReverseRun,
  MakeExit,
  ApproveExit,
  SettleExit,
  PayOutLeave,
  LendAdvance,
  TakeBackAdvance,
  Sync,
};
constexpr int kLeaverWrites = 9;

constexpr const char* kLeaverWriteNames[kLeaverWrites] = {
    "record March's run", "reverse a run",        "make the exit",
    "approve the exit",   "settle the exit",      "pay out leave",
    "lend an advance",    "take back an advance", "sync"};

// The writes drawn from a second generator, so that the kept seeds' first
// writes are drawn as they were.
enum class WiderWrite : std::uint8_t {
  StockRequest,
  OneOffRun,
  RemovedRun,
  PayChange,
  Overtime,
  AdjustLeave,
  EncashLeave,
  Holiday,
  ReverseFinalPay,
  CancelExit,
};
constexpr int kWiderWrites = 10;

constexpr const char* kWiderWriteNames[kWiderWrites] = {"issue overalls recovered from pay",
                                                        "record March's run with a one-off line",
                                                        "record March's run with her line removed",
                                                        "change her pay",
                                                        "approve overtime",
                                                        "adjust her leave",
                                                        "encash leave",
                                                        "save a holiday",
                                                        "reverse the final pay",
                                                        "cancel the exit"};

// The writes of a leaver's final period at any frequency and in any month,
// drawn from a third generator.
enum class WidestWrite : std::uint8_t { RecordLeave, CancelLeave, BackPay };
constexpr int kWidestWrites = 3;

constexpr const char* kWidestWriteNames[kWidestWrites] = {
    "record a day of her leave", "cancel a day of her leave", "change her pay back"};

// Her house allowance set, changed or taken off from the first day of a pay
// period, drawn from a fourth generator at the widest reach.
enum class AllowanceWrite : std::uint8_t { SetOrChange, TakeOff };
constexpr int kAllowanceWrites = 2;

constexpr const char* kAllowanceWriteNames[kAllowanceWrites] = {"set or change her house allowance",
                                                                "take off her house allowance"};

// Off, her house allowance moves only on the first day of a pay period: the
// allowance writes are dated there, and a change of her basic pay keeps the
// allowance in force on its day (and is not made where, with what the other
// device holds, it would move the allowance inside a period). Pricing a
// period at the allowance on its last day and pricing it by the day then
// agree. On, as the engine prices a final period's allowance by the day, a
// change of her pay sets the allowance or takes it off from any day it is
// dated, and the check prices it by the day.
constexpr bool kAllowanceMovesInsidePeriods = true;

constexpr const char* kAnnual = "lt:ke.annual";
constexpr const char* kLastDay = "2026-03-13";

// How far a sequence reaches: the first writes alone; the wider writes too,
// monthly pay in March; or, besides, her pay weekly, daily or monthly drawn
// per seed, her last day in any month (across a year's end, a leap
// February), her leave recorded and cancelled, and her pay changed back into
// periods a run recorded.
// Closing: the widest, and then her exit carried towards settlement (made,
// approved, settled, each on a device drawn, with syncs drawn between), so
// that most sequences end with a settled exit whose account is checked.
enum class Reach : std::uint8_t { First, Wider, Widest, Closing };

// The months her last day may fall in.
constexpr const char* kLastMonths[] = {"2026-01", "2026-02", "2026-03", "2026-04", "2026-05",
                                       "2026-06", "2026-07", "2026-08", "2026-09", "2026-10",
                                       "2026-11", "2026-12", "2027-01", "2028-02"};

class LeaverPayRun {
 public:
  LeaverPayRun(std::uint64_t seed, Reach reach)
      : widened_(reach != Reach::First),
        widest_(reach == Reach::Widest || reach == Reach::Closing),
        carried_(reach == Reach::Closing),
        random_(seed),
        wider_(seed ^ 0x9e3779b9ULL),
        setup_random_(seed ^ 0xc2b2ae35ULL),
        period_random_(seed ^ 0x165667b1ULL),
        widest_random_(seed ^ 0x27d4eb2fULL),
        closing_random_(seed ^ 0x61c88647ULL),
        allowance_random_(seed ^ 0x85ebca6bULL) {
    if (widest_) draw_period();
  }

  // Empty when the sequence held; else what broke (sequence() names the steps).
  std::string run() {
    host_->now = today_ + "T09:00:00.000Z";
    if (!devices_[0].open() || !devices_[1].open()) return "open";
    SyncDevice& seed = devices_[0];
    if (!seed.must("setupCompany", {core::parse_json(kPayrollSetup)[0]})) return seed.failure();
    for (const std::string& insert : payroll_role_account_inserts(true)) {
      if (!sql_execute(seed.books().connection, insert)) return "role accounts";
    }
    for (const char* module : {"hr", "leave", "payroll", "final_dues", "approvals"}) {
      if (!seed.must("setModuleEnabled", {module, true})) return seed.failure();
    }
    // Otieno, paid as she is, so that no run of her frequency is empty.
    for (const char* name : {"Amina", "Otieno"}) {
      EmployeeInput record = pay_record(name, basic_, "2025-01-01");
      record.frequency = frequency_;
      const auto hired = seed.must("saveEmployee", {employee_input_to_json(record)});
      if (!hired) return seed.failure();
      if (amina_.empty()) amina_ = (*hired)["id"].get<std::string>();
    }
    // The days she has earned by the last day, as the leave type accrues them;
    // the standing ledger rows move them.
    const auto balances =
        seed.must("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", last_day_}}});
    if (!balances) return seed.failure();
    for (const Json& one : *balances) {
      if (one["typeId"] == kAnnual) leave_before_ = one["availableMilli"].get<std::int64_t>();
    }
    if (!devices_[0].turn_on(true) || !devices_[1].turn_on(false)) return "turn on";
    if (std::string failed = exchange(); !failed.empty()) return failed;
    // What the wider writes need, sent over a generator of its own, so that
    // the first writes' draws (and the relay's) stay as the kept seeds had them.
    if (widened_) {
      if (std::string failed = books_for_wider_writes(seed); !failed.empty()) return failed;
      // Half the time, the period before her final one paid already, so that
      // a pay change dated back into it owes arrears.
      if (widest_ && period_random_.below(2) == 0) {
        sequence_ += "(" + slots_.front().start + " paid) ";
        const auto made = seed.must("createPayrollRun", {slot_run(slots_.front())});
        if (!made) return seed.failure();
        if (!seed.must("approvePayrollRun", {(*made)["id"], Json{{"note", "Checked"}}})) {
          return seed.failure();
        }
      }
      if (std::string failed = exchange(setup_random_); !failed.empty()) return failed;
    }

    const int steps = 1 + static_cast<int>(random_.below(kLeaverMostSteps));
    for (int step = 0; step < steps; ++step) {
      // Each step a minute after the last, its wider write half a minute
      // before its first: a later write is stamped later.
      if (widened_ && wider_.below(2) == 0) {
        if (std::string failed = side_write(wider_, kWiderWrites, kWiderWriteNames, step, ":30",
                                            &LeaverPayRun::take_wider);
            !failed.empty()) {
          return failed;
        }
      }
      if (widest_ && widest_random_.below(2) == 0) {
        if (std::string failed = side_write(widest_random_, kWidestWrites, kWidestWriteNames, step,
                                            ":45", &LeaverPayRun::take_widest);
            !failed.empty()) {
          return failed;
        }
      }
      if (widest_ && allowance_random_.below(2) == 0) {
        if (std::string failed =
                side_write(allowance_random_, kAllowanceWrites, kAllowanceWriteNames, step, ":52",
                           &LeaverPayRun::take_allowance);
            !failed.empty()) {
          return failed;
        }
      }
      const auto write = static_cast<LeaverWrite>(random_.below(kLeaverWrites));
      const std::size_t on = random_.below(2);
      host_->now = today_ + "T09:" + two_digits(step + 1) + ":00.000Z";
      sequence_ += std::string(kLeaverWriteNames[static_cast<int>(write)]) + " on " +
                   devices_[on].node() + "; ";
      if (std::string failed = take(write, devices_[on]); !failed.empty()) return failed;
    }
    if (carried_) {
      if (std::string failed = close_exit(); !failed.empty()) return failed;
    }
    for (int round = 0; round < 2; ++round) {
      if (std::string failed = exchange(); !failed.empty()) return failed;
    }
    return check();
  }

  const std::string& sequence() const { return sequence_; }

 private:
  static std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  // One of `kinds` writes drawn from `random`, on a device drawn after it,
  // stamped `seconds` into the step's minute, and taken.
  template <typename Write>
  std::string side_write(SeededRandom& random, int kinds, const char* const* names, int step,
                         const char* seconds,
                         std::string (LeaverPayRun::*taker)(Write, SyncDevice&)) {
    const auto write = static_cast<Write>(random.below(static_cast<std::size_t>(kinds)));
    const std::size_t on = random.below(2);
    host_->now = today_ + "T09:" + two_digits(step) + seconds + ".000Z";
    sequence_ += std::string(names[static_cast<int>(write)]) + " on " + devices_[on].node() + "; ";
    return (this->*taker)(write, devices_[on]);
  }

  // Her frequency, her last day (a weekday of a month of kLastMonths) and
  // the periods runs may pay: monthly, the month before the final one and
  // the final one; weekly or daily, the week before the one holding the
  // final month's first day, to the one holding her last day. The books are
  // kept the day after the last of them.
  void draw_period() {
    const int kind = static_cast<int>(period_random_.below(3));
    frequency_ = kind == 0   ? PayFrequency::Monthly
                 : kind == 1 ? PayFrequency::Weekly
                             : PayFrequency::Daily;
    basic_ = leaver_basic(frequency_);
    const std::string month = kLastMonths[period_random_.below(std::size(kLastMonths))];
    first_ = month + "-01";
    std::vector<std::string> weekdays;
    for (std::string d = first_; d.starts_with(month); d = *core::add_days(d, 1)) {
      const int weekday = *core::weekday_number(d);
      if (weekday != 0 && weekday != 6) weekdays.push_back(d);
    }
    last_day_ = weekdays[period_random_.below(weekdays.size())];
    if (frequency_ == PayFrequency::Monthly) {
      const std::string before = core::add_days(first_, -1)->substr(0, 7);
      slots_ = {{before + "-01", *core::add_days(first_, -1), before, "", 0},
                {first_, *core::add_days(core::add_days(first_, 31)->substr(0, 7) + "-01", -1),
                 month, "", 0}};
    } else {
      const int weekday = *core::weekday_number(first_);  // 0 Sunday
      const std::string monday = *core::add_days(first_, -((weekday + 6) % 7) - 7);
      slots_ = weekly_slots(monday, last_day_);
    }
    opening_ = slots_.front().start;
    today_ = *core::add_days(slots_.back().end, 1);
    closing_ = today_;
    sequence_ = std::string(frequency_word(frequency_)) + " to " + last_day_ + ": ";
  }

  // Her exit made, approved and settled, each on a device drawn, a sync drawn
  // before each; a step with nothing to do there does nothing.
  std::string close_exit() {
    using Step = std::string (LeaverPayRun::*)(SyncDevice&);
    constexpr std::pair<Step, const char*> kSteps[] = {
        {&LeaverPayRun::make_exit, "make the exit"},
        {&LeaverPayRun::approve_exit, "approve the exit"},
        {&LeaverPayRun::settle_exit, "settle the exit"}};
    int minute = 50;
    for (const auto& [step, name] : kSteps) {
      if (closing_random_.below(2) == 0) {
        sequence_ += "sync; ";
        if (std::string failed = exchange(closing_random_); !failed.empty()) return failed;
      }
      SyncDevice& device = devices_[closing_random_.below(2)];
      host_->now = today_ + "T09:" + two_digits(minute++) + ":00.000Z";
      sequence_ += std::string("closing: ") + name + " on " + device.node() + "; ";
      if (std::string failed = (this->*step)(device); !failed.empty()) return failed;
    }
    return {};
  }

  // A regular run of the period.
  Json slot_run(const ModelSlot& slot) const {
    if (!widest_) {
      return Json{{"period", slot.period},
                  {"frequency", "monthly"},
                  {"payDate", "2026-03-31"},
                  {"kind", "regular"}};
    }
    return run_of(frequency_word(frequency_), slot.period.c_str(), slot.start.c_str(),
                  slot.end.c_str());
  }

  // A weekday from `from` to `to`, not a holiday on the device, drawn from
  // `random`; empty when there is none.
  std::string weekday_between(SyncDevice& device, const std::string& from, const std::string& to,
                              SeededRandom& random) {
    std::vector<std::string> open;
    for (std::string day = from; day <= to; day = *core::add_days(day, 1)) {
      const int weekday = *core::weekday_number(day);
      if (weekday == 0 || weekday == 6) continue;
      if (text(device, "SELECT count(*) FROM holidays WHERE archived=0 AND date='" + day + "'") !=
          "0") {
        continue;
      }
      open.push_back(day);
    }
    if (open.empty()) return {};
    const std::string day = open[static_cast<std::size_t>(random.below(open.size()))];
    sequence_ += "(" + day + ") ";
    return day;
  }

  static std::string text(SyncDevice& device, const std::string& sql) {
    return cells_text(device.books().connection, sql);
  }

  // A refusal is the engine's answer to a write that does not fit the books
  // as they stand on that device; only a broken device ends the sequence.
  std::string attempt(SyncDevice& device, std::string_view method, std::vector<Json> args) {
    const auto done = device.call(method, std::move(args));
    if (!done) sequence_ += "(refused: " + done.error().message + ") ";
    return {};
  }

  std::string take(LeaverWrite write, SyncDevice& device) {
    switch (write) {
      case LeaverWrite::MarchRun:
        return record_march(device, Shape::AsItStands, pick_slot(random_));
      case LeaverWrite::ReverseRun:
        return reverse_a_run(device);
      case LeaverWrite::MakeExit:
        return make_exit(device);
      case LeaverWrite::ApproveExit:
        return approve_exit(device);
      case LeaverWrite::SettleExit:
        return settle_exit(device);
      case LeaverWrite::PayOutLeave: {
        const std::string day =
            widest_ ? weekday_between(device, first_, last_day_, random_) : "2026-03-05";
        if (day.empty()) return {};
        return attempt(device, "encashLeave",
                       {Json{{"employeeId", amina_},
                             {"typeId", "lt:ke.annual"},
                             {"daysMilli", 1'000},
                             {"effectiveDate", day},
                             {"leaveYear", day.substr(0, 4)},
                             {"note", "Paid out on request"}}});
      }
      case LeaverWrite::LendAdvance: {
        const std::string bank = text(device, "SELECT id FROM accounts WHERE code='1020'");
        return attempt(device, "recordSalaryAdvance",
                       {Json{{"employeeId", amina_},
                             {"amount", 3'000'00},
                             {"moneyAccountId", bank},
                             {"date", opening_},
                             {"recoverPerRun", 1'000'00},
                             {"note", "Bus fare"}}});
      }
      case LeaverWrite::TakeBackAdvance: {
        const std::string id = text(device,
                                    "SELECT id FROM payroll_advances WHERE reversal_entry_id IS "
                                    "NULL ORDER BY id LIMIT 1");
        if (id == "-" || id.empty()) return {};
        return attempt(device, "undoSalaryAdvance",
                       {Json(id), Json(closing_),
                        Json{{"confirmRecovered", true}, {"reason", "Lent in error"}}});
      }
      case LeaverWrite::Sync:
        return exchange();
    }
    return "no such write";
  }

  // A second regular run of March on the device that recorded one pays the
  // month again, which one device alone allows; the sequences leave that road
  // to the single-device account and take it only across devices. Her line of
  // the draft as it stands, with a one-off line typed on it, or removed.
  // Widest, the run is of a period drawn from `random`; else March's.
  enum class Shape : std::uint8_t { AsItStands, OneOff, Removed };
  std::size_t pick_slot(SeededRandom& random) {
    if (!widest_) return 0;
    const std::size_t at = random.below(slots_.size());
    sequence_ += "(" + slots_[at].start + ") ";
    return at;
  }
  std::string record_march(SyncDevice& device, Shape shape, std::size_t at) {
    const ModelSlot& slot = slots_[at];
    if (text(device, "SELECT count(*) FROM payroll_runs WHERE kind='regular' AND period_start='" +
                         slot.start + "' AND entry_id IS NOT NULL AND reversal_entry_id IS NULL") !=
        "0") {
      sequence_ += "(its run stands there) ";
      return {};
    }
    std::string id = text(device,
                          "SELECT id FROM payroll_runs WHERE status='draft' AND kind='regular' "
                          "AND period_start='" +
                              slot.start + "' LIMIT 1");
    if (id == "-" || id.empty()) {
      const auto made = device.call("createPayrollRun", {slot_run(slot)});
      if (!made) {
        sequence_ += "(refused: " + made.error().message + ") ";
        return {};
      }
      id = (*made)["id"].get<std::string>();
    }
    const Json line = her_line(device, id);
    if (shape == Shape::OneOff && line.is_object()) {
      Json input = line["input"];
      const bool typed =
          std::any_of(input["items"].begin(), input["items"].end(),
                      [](const Json& item) { return item["definition"]["id"] == kOneOffItem; });
      if (!typed) {
        const bool deduction = wider_.below(3) == 0;
        const auto amount = static_cast<core::Amount>(1 + wider_.below(5)) * 100'00;
        sequence_ +=
            std::string(deduction ? "(deduct " : "(bonus ") + std::to_string(amount) + ") ";
        input["items"].push_back(one_off_item(deduction, amount));
        input["hrNote"] = "Agreed once";
        attempt(device, "updatePayrollLine", {line["id"], input});
      }
    }
    if (shape == Shape::Removed && line.is_object()) {
      attempt(device, "removePayrollLine", {line["id"]});
      if (wider_.below(2) == 0) {
        sequence_ += "(added back) ";
        attempt(device, "addPayrollEmployees", {Json(id), Json::array({amina_})});
      }
    }
    return attempt(device, "approvePayrollRun", {Json(id), checked()});
  }

  // Her line of a run as the device reads it; null when the run leaves her out.
  Json her_line(SyncDevice& device, const std::string& run) {
    const auto read = device.call("payrollRun", {Json(run)});
    if (!read) return Json();
    for (const Json& line : (*read)["lines"]) {
      if (line["employee"]["id"] == amina_) return line;
    }
    return Json();
  }

  // A weekday of March from the 2nd to `to`, not a holiday there; widest, of
  // her final month to her last day, or to `to` from the first period's start
  // when `every_period`.
  std::string march_day(SyncDevice& device, const std::string& to, bool every_period = false) {
    if (!widest_) return weekday_between(device, "2026-03-02", to, wider_);
    return weekday_between(device, every_period ? slots_.front().start : first_,
                           to == kLastDay ? last_day_ : slots_.back().end, wider_);
  }

  bool stands_there(SyncDevice& device, const std::string& sql) { return text(device, sql) != "0"; }

  std::string take_wider(WiderWrite write, SyncDevice& device) {
    switch (write) {
      case WiderWrite::StockRequest:
        return issue_overalls(device);
      case WiderWrite::OneOffRun:
        return record_march(device, Shape::OneOff, pick_slot(wider_));
      case WiderWrite::RemovedRun:
        return record_march(device, Shape::Removed, pick_slot(wider_));
      case WiderWrite::PayChange: {
        // As the one-book sequences: no change before a run that paid the
        // days it moves (arrears), nor across leave paid out at the old pay;
        // on the other device, either may stand already.
        if (stands_there(device, "SELECT count(*) FROM leave_ledger WHERE kind='encashment'")) {
          return {};
        }
        if (!widest_ && stands_there(device,
                                     "SELECT count(*) FROM payroll_runs r WHERE kind='regular' "
                                     "AND period='2026-03' AND " TAVORO_RUN_STANDING)) {
          return {};
        }
        const std::string day = march_day(device, kLastDay, true);
        // Widest, the day after every period a run recorded there pays: the
        // changes dated back into one are the third generator's.
        if (day.empty() || (widest_ && stands_there(device,
                                                    "SELECT count(*) FROM payroll_runs r WHERE "
                                                    "kind='regular' AND period_end>='" +
                                                        day + "' AND " TAVORO_RUN_STANDING))) {
          return {};
        }
        const bool cut = wider_.below(2) == 0;
        const core::Amount step = basic_ / 10 * static_cast<core::Amount>(1 + wider_.below(2));
        // With the house allowance, or without it, from its day; or, widest
        // and while the allowance moves only where a period starts, with the
        // one in force on its day. (March's check counts the lines paying it.)
        const bool with_house = wider_.below(2) == 0;
        const bool anywhere = kAllowanceMovesInsidePeriods || !widest_;
        const core::Amount house =
            anywhere ? (with_house ? allowance_step() : 0) : house_in_force(device, day);
        if (!anywhere && moves_allowance_inside_a_period(day, house)) {
          sequence_ += "(the allowance would move inside a period) ";
          return {};
        }
        Json recurring = Json::array();
        if (house > 0) recurring.push_back(house_allowance(house));
        sequence_ += std::string(cut ? "(cut by " : "(raise by ") + std::to_string(step) +
                     (recurring.empty() ? ") " : "+house) ");
        return attempt(device, "recordPayChange",
                       {pay_change(amina_, day, cut ? basic_ - step : basic_ + step, recurring,
                                   cut ? "Short time" : "Review")});
      }
      case WiderWrite::Overtime: {
        const std::string day = march_day(device, kLastDay);
        if (day.empty()) return {};
        const auto hours = static_cast<std::uint32_t>(1 + wider_.below(4)) * 1'000;
        const auto claim = device.call("submitOvertime", {overtime_claim(amina_, day, hours)});
        if (!claim) {
          sequence_ += "(refused: " + claim.error().message + ") ";
          return {};
        }
        if ((*claim)["status"] == "approved") return {};
        device.books().session_actor = approver("m-9", "HR", {"approvals.approve", "hr.view"});
        const auto decided =
            device.call("decideApproval", {"overtime", (*claim)["id"], true, nullptr});
        device.books().session_actor.reset();
        if (!decided) sequence_ += "(refused: " + decided.error().message + ") ";
        return {};
      }
      case WiderWrite::AdjustLeave: {
        const std::int64_t days =
            wider_.below(3) == 0 ? -1'000 : static_cast<std::int64_t>(1 + wider_.below(3)) * 1'000;
        sequence_ += "(" + std::to_string(days / 1'000) + " days) ";
        const std::string day = march_day(device, kLastDay);
        if (day.empty()) return {};
        return attempt(device, "adjustLeave", {leave_adjustment(amina_, kAnnual, days, day)});
      }
      case WiderWrite::EncashLeave: {
        if (stands_there(device, "SELECT count(*) FROM employee_events WHERE kind='pay'"))
          return {};
        const auto days = static_cast<std::int64_t>(1 + wider_.below(3)) * 1'000;
        sequence_ += "(" + std::to_string(days / 1'000) + " days) ";
        const std::string day = march_day(device, kLastDay);
        if (day.empty()) return {};
        return attempt(device, "encashLeave",
                       {leave_encashment(amina_, kAnnual, days, day, day.substr(0, 4))});
      }
      case WiderWrite::Holiday: {
        const std::string day = march_day(device, "2026-03-31", true);
        if (day.empty()) return {};
        return attempt(device, "saveHoliday", {company_holiday(day)});
      }
      case WiderWrite::ReverseFinalPay: {
        const std::string id =
            text(device,
                 "SELECT r.id FROM exits x JOIN payroll_runs r ON "
                 "r.id=x.payroll_run_id WHERE " TAVORO_RUN_STANDING " ORDER BY r.id LIMIT 1");
        if (id == "-" || id.empty()) return {};
        const auto copy = device.call("reversePayrollRun", {Json(id), Json(closing_)});
        if (!copy) {
          sequence_ += "(refused: " + copy.error().message + ") ";
          return {};
        }
        return attempt(device, "discardPayrollRun", {(*copy)["id"], Json("Redo the final pay")});
      }
      case WiderWrite::CancelExit: {
        const std::string id = text(device,
                                    "SELECT id FROM exits WHERE status IN ('approved','settled') "
                                    "ORDER BY id LIMIT 1");
        if (id == "-" || id.empty()) return {};
        return attempt(device, "cancelExit", {Json{{"id", id}, {"note", "Stays on"}}});
      }
    }
    return "no such write";
  }

  // The first column of the rows of `sql`.
  static std::vector<std::string> ids(SyncDevice& device, const std::string& sql) {
    std::vector<std::string> out;
    const auto rows = query_all_rows(device.books().connection, sql, {});
    if (!rows) return out;
    for (const RowMap& row : *rows) out.push_back(std::get<std::string>(row.begin()->second));
    return out;
  }

  // Her approved days of annual leave there, each its id.
  std::vector<std::vector<std::string>> leave_taken(SyncDevice& device) {
    return her_rows(device,
                    "SELECT id AS a, start_date AS b FROM leave_requests WHERE employee_id=? AND "
                    "type_id='lt:ke.annual' AND status='approved' ORDER BY id");
  }

  std::string take_widest(WidestWrite write, SyncDevice& device) {
    switch (write) {
      case WidestWrite::RecordLeave: {
        std::string day = weekday_between(device, first_, last_day_, widest_random_);
        for (const auto& row : leave_taken(device)) {
          if (row[1] == day) day.clear();
        }
        if (day.empty()) return {};
        return attempt(device, "recordLeave", {annual_leave_day(amina_, kAnnual, day)});
      }
      case WidestWrite::CancelLeave: {
        const auto taken = leave_taken(device);
        if (taken.empty()) return {};
        const auto& one = taken[widest_random_.below(taken.size())];
        sequence_ += "(" + one[1] + ") ";
        return attempt(device, "cancelLeave", {Json{{"id", one[0]}, {"note", "Worked the day"}}});
      }
      case WidestWrite::BackPay:
        return change_pay_back(device);
    }
    return "no such write";
  }

  // Her pay raised or cut from a day of a period a run recorded there pays
  // (a daily period from its first day, as the one-book sequences change
  // it), keeping the allowance in force on it: a monthly period before the
  // final one owes arrears. As there, none across leave paid out or
  // overtime on or after the day, which a line prices at the pay of the run
  // that pays it.
  std::string change_pay_back(SyncDevice& device) {
    std::vector<const ModelSlot*> paid;
    for (const ModelSlot& slot : slots_) {
      if (slot.start <= last_day_ &&
          stands_there(device,
                       "SELECT count(*) FROM payroll_runs r WHERE kind='regular' AND "
                       "period_start='" +
                           slot.start + "' AND " TAVORO_RUN_STANDING)) {
        paid.push_back(&slot);
      }
    }
    if (paid.empty()) return {};
    const ModelSlot& slot = *paid[widest_random_.below(paid.size())];
    const std::string day =
        frequency_ == PayFrequency::Daily
            ? slot.start
            : weekday_between(device, slot.start, std::min(slot.end, last_day_), widest_random_);
    if (day.empty()) return {};
    if (stands_there(device, "SELECT count(*) FROM leave_ledger WHERE kind='encashment'") ||
        stands_there(device,
                     "SELECT count(*) FROM overtime_claims WHERE status IN "
                     "('approved','paid') AND date>='" +
                         day + "'")) {
      sequence_ += "(overtime or leave paid out since) ";
      return {};
    }
    const bool cut = widest_random_.below(2) == 0;
    const core::Amount now = standing_facts(device).basic_on(day) + (cut ? -basic_ : basic_) / 10;
    if (!kAllowanceMovesInsidePeriods &&
        moves_allowance_inside_a_period(day, house_in_force(device, day))) {
      sequence_ += "(the allowance would move inside a period) ";
      return {};
    }
    Json recurring = Json::array();
    for (const auto& row : her_rows(device,
                                    "SELECT json_extract(e.data_json,'$.recurringItems') FROM "
                                    "employee_events e WHERE e.employee_id=? AND e.kind='pay' AND "
                                    "e.effective_date<='" +
                                        day +
                                        "' AND NOT EXISTS (SELECT 1 FROM employee_events v "
                                        "WHERE v.reverses_id=e.id) ORDER BY e.effective_date "
                                        "DESC, e.created_at DESC, e.id DESC LIMIT 1")) {
      if (!row[0].empty()) recurring = core::parse_json(row[0]);
    }
    sequence_ +=
        std::string(cut ? "(back-cut to " : "(back-raise to ") + std::to_string(now) + ") ";
    return attempt(device, "recordPayChange",
                   {pay_change(amina_, day, now, recurring, cut ? "Short time" : "Review")});
  }

  // Her house allowance set or changed (to a tenth or two of a period's basic
  // pay, or three where two stand) or taken off from the first day of a pay
  // period drawn, her basic pay kept as it stands there: of the days where,
  // with what the other device holds, neither the allowance nor her basic
  // pay would move inside a period.
  std::string take_allowance(AllowanceWrite write, SyncDevice& device) {
    const std::vector<PayStep> here = pay_steps({&device});
    const std::vector<PayStep> both = pay_steps({&devices_[0], &devices_[1]});
    const core::Amount more =
        allowance_step() * static_cast<core::Amount>(1 + allowance_random_.below(2));
    std::vector<std::pair<std::string, core::Amount>> open;
    for (const std::string& day : allowance_days()) {
      const PayStep was = in_force(here, day);
      const core::Amount house = write == AllowanceWrite::TakeOff ? 0
                                 : was.house == more              ? more + allowance_step()
                                                                  : more;
      if (house == was.house || in_force(both, day).basic != was.basic ||
          moves_allowance_inside_a_period(both, day, house)) {
        continue;
      }
      open.emplace_back(day, house);
    }
    if (open.empty()) {
      sequence_ += "(no period to start it from) ";
      return {};
    }
    const auto& [day, house] = open[allowance_random_.below(open.size())];
    sequence_ += "(" + day + " to " + std::to_string(house) + ") ";
    Json recurring = Json::array();
    if (house > 0) recurring.push_back(house_allowance(house));
    return attempt(
        device, "recordPayChange",
        {pay_change(amina_, day, in_force(here, day).basic, recurring, "Housing reviewed")});
  }

  // A tenth of a period's basic pay (a daily run's period a week of six days).
  core::Amount allowance_step() const {
    return (frequency_ == PayFrequency::Daily ? basic_ * 6 : basic_) / 10;
  }

  // The days her allowance may move on: the first days of her pay periods,
  // the weeks' where a run of her frequency was made on either device (the
  // books then keep its pay weeks); else, as the days no run holds are
  // shared over seven-day periods from her final month's first day, only
  // the weeks' that start before it.
  std::vector<std::string> allowance_days() {
    const std::string sql =
        "SELECT count(*) FROM payroll_runs WHERE kind='regular' AND frequency='" +
        std::string(frequency_word(frequency_)) + "'";
    const bool weeks_kept = frequency_ == PayFrequency::Monthly || stands_there(devices_[0], sql) ||
                            stands_there(devices_[1], sql);
    std::vector<std::string> days;
    for (const ModelSlot& slot : slots_) {
      if (weeks_kept || slot.start <= first_) days.push_back(slot.start);
    }
    return days;
  }

  // One standing change of her pay: its day, when it was made, and the basic
  // pay and house allowance it sets.
  struct PayStep {
    std::string date;
    std::string made;
    std::string id;
    core::Amount basic = 0;
    core::Amount house = 0;
  };

  // Her standing pay changes on the devices given, each once, in the order
  // the engine applies them.
  std::vector<PayStep> pay_steps(std::initializer_list<SyncDevice*> on) {
    std::vector<PayStep> steps;
    for (SyncDevice* device : on) {
      for (const auto& row :
           her_rows(*device,
                    "SELECT e.id AS a, e.effective_date AS b, e.created_at AS c, "
                    "json_extract(e.data_json,'$.basicPay') AS d, "
                    "json_extract(e.data_json,'$.recurringItems') AS e FROM employee_events e "
                    "WHERE e.employee_id=? AND e.kind='pay' AND NOT EXISTS (SELECT 1 FROM "
                    "employee_events v WHERE v.reverses_id=e.id)")) {
        if (std::ranges::any_of(steps, [&](const PayStep& one) { return one.id == row[0]; })) {
          continue;
        }
        PayStep& step = steps.emplace_back(PayStep{row[1], row[2], row[0], std::stoll(row[3]), 0});
        for (const Json& item : row[4].empty() ? Json::array() : core::parse_json(row[4])) {
          if (item["definition"]["id"] == "house") step.house = item["rate"].get<core::Amount>();
        }
      }
    }
    std::ranges::sort(steps, [](const PayStep& a, const PayStep& b) {
      return std::tie(a.date, a.made, a.id) < std::tie(b.date, b.made, b.id);
    });
    return steps;
  }

  // Her pay in force on `day` by `steps`.
  PayStep in_force(const std::vector<PayStep>& steps, const std::string& day) const {
    PayStep now{"", "", "", basic_, 0};
    for (const PayStep& step : steps) {
      if (step.date <= day) now = step;
    }
    return now;
  }

  core::Amount house_in_force(SyncDevice& device, const std::string& day) {
    return in_force(pay_steps({&device}), day).house;
  }

  // Whether a change of her pay from `day` setting the allowance to `house`
  // would, among the changes either device holds, move it on a day other
  // than a pay period's first.
  bool moves_allowance_inside_a_period(const std::string& day, core::Amount house) {
    return moves_allowance_inside_a_period(pay_steps({&devices_[0], &devices_[1]}), day, house);
  }
  bool moves_allowance_inside_a_period(std::vector<PayStep> steps, const std::string& day,
                                       core::Amount house) {
    steps.push_back(PayStep{day, host_->now, "~", 0, house});
    std::ranges::sort(steps, [](const PayStep& a, const PayStep& b) {
      return std::tie(a.date, a.made, a.id) < std::tie(b.date, b.made, b.id);
    });
    return !allowance_moves_only_where_periods_start(steps, allowance_days());
  }

  // Whether the allowance `steps` set moves only on `starts`.
  static bool allowance_moves_only_where_periods_start(const std::vector<PayStep>& steps,
                                                       const std::vector<std::string>& starts) {
    core::Amount house = 0;
    for (const PayStep& step : steps) {
      if (step.house != house && std::ranges::find(starts, step.date) == starts.end()) {
        return false;
      }
      house = step.house;
    }
    return true;
  }

  // Overalls bought into stock, with the stock accounts they move, and her
  // overtime sent to HR (she has no manager on the books).
  std::string books_for_wider_writes(SyncDevice& device) {
    for (const char* module : {"attendance", "requests"}) {
      if (!device.must("setModuleEnabled", {module, true})) return device.failure();
    }
    if (!device.must("saveApprovalPolicy", {Json{{"docKind", "overtime"},
                                                 {"minAmount", 0},
                                                 {"steps", Json::array({role_step("HR")})}}})) {
      return device.failure();
    }
    for (const char* insert : kStockAccountInserts) {
      if (!sql_execute(device.books().connection, insert)) return "stock accounts";
    }
    const auto item = device.must("saveStockItem", {Json{{"name", "Overalls"}}});
    if (!item) return device.failure();
    overalls_ = (*item)["id"].get<std::string>();
    const std::string bank = text(device, "SELECT id FROM accounts WHERE code='1020'");
    if (!device.must("recordStockMove", {overalls_bought(overalls_, bank, 40)})) {
      return device.failure();
    }
    return {};
  }

  // Overalls issued to her by a staff request, recovered from her pay.
  std::string issue_overalls(SyncDevice& device) {
    const int quantity = 1 + static_cast<int>(wider_.below(3));
    sequence_ += "(" + std::to_string(quantity) + ") ";
    const auto saved = device.call("saveRequest", {stock_request(amina_, overalls_, quantity)});
    if (!saved) {
      sequence_ += "(refused: " + saved.error().message + ") ";
      return {};
    }
    const Json id = (*saved)["id"];
    for (const auto& [method, input] : std::vector<std::pair<const char*, Json>>{
             {"submitRequest", id},
             {"fulfilRequest", Json{{"requestId", id}, {"date", opening_}}},
             {"setRequestRecovery",
              Json{{"requestId", id}, {"note", "Not returned"}, {"enabled", true}}}}) {
      const auto done = device.call(method, {input});
      if (!done) {
        sequence_ += "(" + std::string(method) + " refused: " + done.error().message + ") ";
        return {};
      }
    }
    return {};
  }

  // The first run standing there; widest, one of them drawn.
  std::string reverse_a_run(SyncDevice& device) {
    const std::string sql =
        "SELECT id FROM payroll_runs WHERE entry_id IS NOT NULL AND reversal_entry_id IS NULL "
        "ORDER BY id";
    std::string id = text(device, sql + " LIMIT 1");
    if (id == "-" || id.empty()) return {};
    if (widest_) {
      const std::vector<std::string> all = ids(device, sql);
      id = all[random_.below(all.size())];
    }
    const auto copy = device.call("reversePayrollRun", {Json(id), Json(closing_)});
    if (!copy) {
      sequence_ += "(refused: " + copy.error().message + ") ";
      return {};
    }
    return attempt(device, "discardPayrollRun", {(*copy)["id"]});
  }

  std::string exit_id(SyncDevice& device, std::string_view status) {
    const std::string id = text(device, "SELECT id FROM exits WHERE status='" +
                                            std::string(status) + "' ORDER BY id LIMIT 1");
    return id == "-" ? std::string() : id;  // cells_text's none
  }

  std::string make_exit(SyncDevice& device) {
    if (text(device, "SELECT count(*) FROM exits WHERE status<>'cancelled'") != "0") return {};
    const auto started = device.call(
        "startExit", {worked_resignation(amina_, *core::add_days(last_day_, -28), last_day_)});
    if (!started) {
      sequence_ += "(refused: " + started.error().message + ") ";
      return {};
    }
    return attempt(device, "submitExit",
                   {Json{{"id", (*started)["id"]}, {"note", "Handover agreed"}}});
  }

  std::string approve_exit(SyncDevice& device) {
    const std::string id = exit_id(device, "submitted");
    if (id.empty()) return {};
    device.books().session_actor = approver("m-1", "Owner", {"approvals.approve", "hr.view"});
    const auto decided = device.call("decideApproval", {"exit", id, true, nullptr});
    device.books().session_actor.reset();
    if (!decided) sequence_ += "(refused: " + decided.error().message + ") ";
    return {};
  }

  std::string settle_exit(SyncDevice& device) {
    const std::string id = exit_id(device, "approved");
    if (id.empty()) return {};
    const auto prepared =
        device.call("settleExit", {Json{{"id", id}, {"note", "Final pay as agreed"}}});
    if (!prepared) {
      sequence_ += "(refused: " + prepared.error().message + ") ";
      return {};
    }
    return attempt(device, "approvePayrollRun", {(*prepared)["payrollRunId"], checked()});
  }

  // No note: a run the engine warns of (one paying days another run paid) is
  // left unrecorded rather than confirmed, as a careful person would.
  static Json checked() { return Json(nullptr); }

  // Both devices push, in a random order, then each takes in the rest.
  std::string exchange() { return exchange(random_); }
  std::string exchange(SeededRandom& random) {
    const std::size_t first = random.below(2);
    for (std::size_t device : {first, 1 - first}) {
      if (!devices_[device].drain(relay_, random, none_)) return devices_[device].failure();
    }
    for (std::size_t device : {first, 1 - first}) {
      devices_[device].catch_up(relay_, random, none_);
      if (!devices_[device].failure().empty()) return devices_[device].failure();
    }
    return {};
  }

  // Her standing lines (a nil run's too), tallied item by item; of the runs
  // ending on or after `from` (a final pay, whatever its days), when given, or
  // of the regular runs of the period starting on `start`.
  std::optional<FinalPeriodPaid> her_paid(SyncDevice& device, const std::string& exit,
                                          const std::string& from = {},
                                          const std::string& start = {}) {
    const auto rows = query_all_rows(
        device.books().connection,
        "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r "
        "ON r.id=l.run_id WHERE " TAVORO_RUN_STANDING
        " AND l.removed_at IS NULL AND l.employee_id=? AND (?='' OR r.kind<>'regular' "
        "OR r.period_end>=?) AND (?='' OR (r.kind='regular' AND r.period_start=?)) "
        "ORDER BY l.id",
        {amina_, from, from, start, start});
    if (!rows) return std::nullopt;
    FinalPeriodPaid paid;
    for (const RowMap& row : *rows) {
      paid.add(core::parse_json(std::get<std::string>(row.at("data_json"))), exit);
    }
    return paid;
  }

  // The rows of `sql` with her id bound, each cell as text.
  std::vector<std::vector<std::string>> her_rows(SyncDevice& device, const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    const auto rows = query_all_rows(device.books().connection, sql, {amina_});
    if (!rows) return out;
    for (const RowMap& row : *rows) {
      std::vector<std::string>& cells = out.emplace_back();
      for (const auto& [column, value] : row) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
          cells.push_back(std::to_string(*number));
        } else if (const auto* words = std::get_if<std::string>(&value)) {
          cells.push_back(*words);
        } else {
          cells.emplace_back();
        }
      }
    }
    return out;
  }

  // Her final period as the converged book's standing facts give it: the pay
  // changes, holidays, approved overtime, leave adjusted and paid out, what
  // was lent and what stock she keeps, fed to the one-book model's arithmetic.
  FinalPeriodModel standing_facts(SyncDevice& device) {
    FinalPeriodModel facts;
    encashment_ids_.clear();
    claim_ids_.clear();
    facts.frequency = frequency_;
    facts.pay = {{"", basic_}};
    facts.allowance = {{"", 0}};
    facts.first = first_;
    facts.last_day = last_day_;
    facts.slots = slots_;
    // RowMap orders its columns by name: each query names them in that order.
    for (const auto& row : her_rows(device,
                                    "SELECT json_extract(e.data_json,'$.basicPay') AS a, "
                                    "e.effective_date AS b, "
                                    "json_extract(e.data_json,'$.recurringItems') AS c FROM "
                                    "employee_events e WHERE "
                                    "e.employee_id=? AND e.kind='pay' AND NOT EXISTS (SELECT 1 "
                                    "FROM employee_events v WHERE v.reverses_id=e.id) ORDER BY "
                                    "e.effective_date, e.created_at, e.id")) {
      facts.pay.emplace_back(row[1], std::stoll(row[0]));
      core::Amount house = 0;
      for (const Json& item : row[2].empty() ? Json::array() : core::parse_json(row[2])) {
        if (item["definition"]["id"] == "house") house = item["rate"].get<core::Amount>();
      }
      facts.allowance.emplace_back(row[1], house);
    }
    if (!widest_) {
      // Idd-ul-Fitr, the country's, and the company's own.
      facts.holidays = {"2026-03-20"};
      for (const auto& row :
           her_rows(device, "SELECT date FROM holidays WHERE archived=0 AND ?<>''")) {
        facts.holidays.push_back(row[0]);
      }
    } else {
      // The country's and the company's, as the books list them, to the end
      // of the seven-day period that holds her last day where no run keeps
      // pay weeks, which may reach past the last period a run may pay.
      const std::string end = std::max(slots_.back().end, *core::add_days(last_day_, 6));
      const auto listed =
          device.call("holidays", {Json{{"startDate", slots_.front().start}, {"endDate", end}}});
      if (listed) {
        for (const Json& one : *listed) {
          if (!one["archived"].get<bool>()) facts.holidays.push_back(one["date"]);
        }
      }
      // Each period's run standing and what her line of it pays, for the
      // arrears a month before the final one owes.
      for (ModelSlot& slot : facts.slots) {
        const std::string run = text(device,
                                     "SELECT coalesce(max(id),'') FROM payroll_runs r WHERE "
                                     "kind='regular' AND period_start='" +
                                         slot.start + "' AND " TAVORO_RUN_STANDING);
        if (run.empty() || run == "-") continue;
        slot.run = run;
        const auto paid = her_paid(device, "", "", slot.start);
        slot.without_her =
            text(device,
                 "SELECT count(*) FROM payroll_lines l JOIN payroll_runs r ON "
                 "r.id=l.run_id WHERE r.kind='regular' AND r.period_start='" +
                     slot.start +
                     "' AND " TAVORO_RUN_STANDING " AND l.removed_at IS NULL AND l.employee_id='" +
                     amina_ + "'") == "0";
        slot.paid = paid ? paid->salary : 0;
      }
    }
    for (const auto& row :
         her_rows(device,
                  "SELECT date AS a, hours_milli AS b, id AS c FROM overtime_claims "
                  "WHERE employee_id=? AND status IN ('approved','paid') AND "
                  "date<='" +
                      last_day_ + "'")) {
      facts.claims.push_back({row[0], static_cast<std::uint32_t>(std::stoul(row[1]))});
      claim_ids_.push_back(row[2]);
    }
    facts.leave_milli = leave_before_;
    for (const auto& row :
         her_rows(device,
                  "SELECT l.days_milli AS a, l.effective_date AS b, l.kind AS c, l.id AS d FROM "
                  "leave_ledger l WHERE l.employee_id=? AND l.type_id='lt:ke.annual' AND "
                  "l.kind IN ('adjustment','encashment') AND l.effective_date<='" +
                      last_day_ +
                      "' AND "
                      "NOT EXISTS (SELECT 1 FROM leave_ledger v WHERE v.reverses_id=l.id)")) {
      const std::int64_t days = std::stoll(row[0]);
      if (row[2] == "encashment") {
        facts.encashed.push_back(days < 0 ? -days : days);
        facts.encashed_on.push_back(row[1]);
        encashment_ids_.push_back(row[3]);
        facts.leave_milli -= days < 0 ? -days : days;
      } else {
        facts.leave_milli += days;
      }
    }
    // A day of annual leave taken, unless it is a public holiday now.
    for (const auto& row : leave_taken(device)) {
      if (row[1] <= last_day_ &&
          std::ranges::find(facts.holidays, row[1]) == facts.holidays.end()) {
        facts.leave_milli -= 1'000;
      }
    }
    for (const auto& row : her_rows(device,
                                    "SELECT coalesce(sum(amount),0) FROM payroll_advances WHERE "
                                    "employee_id=? AND reversal_entry_id IS NULL")) {
      facts.lent = std::stoll(row[0]);
    }
    for (const auto& row : her_rows(device,
                                    "SELECT coalesce(sum(amount),0) FROM request_recoveries "
                                    "WHERE employee_id=? AND enabled=1")) {
      facts.requested = std::stoll(row[0]);
    }
    return facts;
  }

  // Every read of her, in one text: the exits and each exit, the runs and each
  // run with its lines, her leave and her advances.
  std::string reads_of_her(SyncDevice& device) {
    std::string out;
    const auto read = [&](std::string_view method, std::vector<Json> args) {
      const auto reply = device.call(method, std::move(args));
      out += std::string(method) + ": " +
             (reply ? reply->dump() : reply.error().code + " " + reply.error().message) + "\n";
    };
    read("exits", {});
    for (const auto& row :
         her_rows(device, "SELECT id FROM exits WHERE employee_id=? ORDER BY id")) {
      read("getExit", {Json(row[0])});
    }
    read("payrollRuns", {});
    for (const auto& row :
         her_rows(device, "SELECT id FROM payroll_runs WHERE ?<>'' ORDER BY id")) {
      read("payrollRun", {Json(row[0])});
    }
    read("leaveLedger", {Json{{"employeeId", amina_}}});
    read("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", last_day_}}});
    read("salaryAdvanceBalances", {});
    return out;
  }

  // What her standing lines pay for the item `id`, as text; empty for none;
  // of the runs but `besides`, when given.
  std::string item_paid(SyncDevice& device, const std::string& id,
                        const std::string& besides = {}) {
    return text(device,
                "SELECT coalesce(sum(json_extract(l.data_json,'$.itemAmounts['||i.key||']')),'') "
                "FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id, "
                "json_each(l.data_json,'$.input.items') i WHERE l.removed_at IS NULL AND " +
                    std::string(TAVORO_RUN_STANDING) + " AND r.id<>'" + besides +
                    "' AND json_extract(i.value,'$.definition.id')='" + id + "'");
  }

  // What the slot's days from `from` to `to` are worth, by the model's rule:
  // each working day at the pay in force on it, a week's (or a month's) pay
  // shared over the period's working days and rounded once.
  static core::Amount worth_between(const FinalPeriodModel& model, const ModelSlot& slot,
                                    const std::string& from, const std::string& to) {
    core::Wide sum = 0;
    for (std::string d = from; d <= std::min(to, slot.end); d = *core::add_days(d, 1)) {
      if (model.working(d)) sum += model.basic_on(d);
    }
    if (model.frequency == PayFrequency::Daily) return static_cast<core::Amount>(sum);
    return FinalPeriodModel::half_up(sum, model.days(slot.start, slot.end));
  }

  // What the slot's days from `from` to `to` are worth of her house
  // allowance, by the rule: each working day (each but Sunday for a daily
  // run) its share of the period's, at the allowance in force on it, summed
  // and rounded half up once.
  static core::Amount house_between(const FinalPeriodModel& model, const ModelSlot& slot,
                                    const std::string& from, const std::string& to) {
    const int all = model.days(slot.start, slot.end);
    if (all == 0) return 0;
    core::Wide sum = 0;
    for (std::string d = from; d <= std::min(to, slot.end); d = *core::add_days(d, 1)) {
      if (model.working(d)) sum += model.allowance_on(d);
    }
    return FinalPeriodModel::half_up(sum, all);
  }

  // The house allowance on her record as her standing line of the regular
  // run of the period starting on `start` was made with.
  core::Amount house_carried(SyncDevice& device, const std::string& start) {
    core::Amount house = 0;
    for (const auto& row :
         her_rows(device,
                  "SELECT json_extract(l.data_json,'$.employee.data."
                  "recurringItems') FROM payroll_lines l JOIN payroll_runs r ON "
                  "r.id=l.run_id WHERE l.employee_id=? AND l.removed_at IS NULL "
                  "AND r.kind='regular' AND " TAVORO_RUN_STANDING " AND r.period_start='" +
                      start + "'")) {
      for (const Json& item : row[0].empty() ? Json::array() : core::parse_json(row[0])) {
        if (item["definition"]["id"] == "house") house = item["rate"].get<core::Amount>();
      }
    }
    return house;
  }

  // The exit's words of the codes given, one after another.
  static std::string warnings_of(const Json& exit, std::initializer_list<std::string_view> codes) {
    std::string said;
    for (const std::string_view code : codes) {
      for (const Json& warning : exit["warnings"]) {
        if (warning["code"] == code) said += warning["text"].get<std::string>() + " ";
      }
    }
    return said;
  }

  // What a converged device holds of her, read from its standing facts; the
  // first thing that breaks, or empty.
  std::string check_account(SyncDevice& device) {
    const std::string on = device.node() + ": ";
    // The settled exit as the engine reads it (one whose final pay was
    // reversed reads as approved), if any.
    std::optional<Json> settled;
    for (const auto& row :
         her_rows(device, "SELECT id FROM exits WHERE employee_id=? ORDER BY id")) {
      const auto exit = device.call("getExit", {Json(row[0])});
      if (!exit) return on + "getExit: " + exit.error().message;
      if ((*exit)["status"] == "settled") settled = *exit;
    }
    const std::string exit_id = settled ? (*settled)["id"].get<std::string>() : std::string();
    const auto paid = her_paid(device, exit_id);
    // What the lines of her final period pay: the runs of its periods and
    // the final pay.
    const auto paid_final = her_paid(device, exit_id, first_);
    if (!paid || !paid_final) return on + "cannot read her lines";
    const FinalPeriodModel facts = standing_facts(device);
    if (widest_ && !kAllowanceMovesInsidePeriods &&
        !allowance_moves_only_where_periods_start(pay_steps({&device}), allowance_days())) {
      return on + "her house allowance moves inside a pay period, which the draws keep off";
    }
    // No day paid twice: whatever the pay on each day, the lines standing pay
    // each period at most its worth at the highest of them.
    // (Below nil where the final pay took back what a run since reversed
    // paid ahead: the settled exit's account says it apart.)
    FinalPeriodModel at_highest = facts;
    for (const auto& [from, amount] : facts.pay) {
      at_highest.pay.front().second = std::max(at_highest.pay.front().second, amount);
    }
    at_highest.pay.resize(1);
    core::Amount most = 0;
    for (const ModelSlot& slot : facts.slots) most += at_highest.worth(slot, slot.end);
    if (paid->salary > most) {
      return on + "pays her " + std::to_string(paid->salary) + " for her periods, at most " +
             std::to_string(most);
    }
    if (paid->lowest_net < 0) {
      return on + "a line of hers nets " + std::to_string(paid->lowest_net) +
             " below nil that no typed deduction made";
    }
    if (text(device,
             "SELECT count(*) FROM (SELECT r.period FROM payroll_lines l JOIN payroll_runs r ON "
             "r.id=l.run_id WHERE l.employee_id='" +
                 amina_ + "' AND l.removed_at IS NULL AND " + TAVORO_RUN_STANDING +
                 " GROUP BY r.period HAVING "
                 "sum(json_extract(l.data_json,'$.result.paye'))<0)") != "0") {
      return on + "a month's PAYE below nil";
    }
    if (!widest_ && paid->allowances > 1) {
      return on + "the house allowance paid more than once for March";
    }
    core::Amount balance = 0;
    const auto balances = device.call("salaryAdvanceBalances", {});
    if (!balances) return on + "salaryAdvanceBalances: " + balances.error().message;
    for (const Json& one : *balances) {
      if (one["employeeId"] == amina_) balance = one["balance"].get<core::Amount>();
    }
    if (paid->advance + balance != facts.lent) {
      return on + "of the advances' " + std::to_string(facts.lent) + ", " +
             std::to_string(paid->advance) + " recovered and " + std::to_string(balance) +
             " still owed";
    }
    if (paid->request > facts.requested) {
      return on + "stock of " + std::to_string(facts.requested) + " recovered as " +
             std::to_string(paid->request);
    }
    if (!settled) return {};
    // An advance undone after a run took some of it back leaves that part
    // with her employer, which the person undoing it confirmed they knew
    // (confirmRecovered): the exit recovers only what is still owed.
    const core::Amount owed_back = std::max<core::Amount>(balance, 0);
    // Settled: each item is paid, or the exit says, once, what is left to pay
    // (or recover) apart: the stock she keeps and the advance still owed
    // (lent after her dues were frozen, or more than her final pay could take)
    // among it.
    const std::string apart =
        warnings_of(*settled, {kFinalPeriodLeftApartCode, kDuesLeftApartCode});
    const std::string recovered = warnings_of(*settled, {kFinalPayRecoveredApartCode});
    // Her final period runs from her last day's month's first day: a week
    // reaching back past it pays its earlier days as regular pay, and a line
    // of it pays the final period what it pays less their worth.
    core::Amount salary = 0;
    core::Amount paid_salary = paid_final->salary;
    // Her house allowance, stated for a pay period, is owed by the day as
    // her basic pay is, over the same periods.
    core::Amount house = 0;
    core::Amount paid_house = paid_final->house;
    const std::string before = *core::add_days(first_, -1);
    // With no run of her frequency ever made, the books keep no pay weeks:
    // her days are shared over seven-day periods from the final period's
    // first day.
    const bool weeks_kept =
        frequency_ == PayFrequency::Monthly ||
        stands_there(device,
                     "SELECT count(*) FROM payroll_runs WHERE kind='regular' AND "
                     "frequency='" +
                         std::string(frequency_word(frequency_)) + "'");
    for (std::string start = first_; !weeks_kept && start <= last_day_;
         start = *core::add_days(start, 7)) {
      const ModelSlot week{start, *core::add_days(start, 6), start.substr(0, 7), "", 0};
      salary += worth_between(facts, week, start, last_day_);
      house += house_between(facts, week, start, last_day_);
    }
    for (const ModelSlot& slot : facts.slots) {
      if (!facts.in_final(slot) || !weeks_kept) continue;
      salary += worth_between(facts, slot, std::max(slot.start, first_), last_day_);
      house += house_between(facts, slot, std::max(slot.start, first_), last_day_);
      if (slot.start >= first_) continue;
      const auto crossing = her_paid(device, exit_id, "", slot.start);
      if (!crossing) return on + "cannot read her lines";
      const core::Amount earlier = worth_between(facts, slot, slot.start, before);
      paid_salary -= crossing->salary - std::max<core::Amount>(crossing->salary - earlier, 0);
      // Its earlier days' share of the allowance at the allowance the line
      // was made with: a change since does not move what regular pay paid.
      FinalPeriodModel carried = facts;
      carried.allowance = {{"", house_carried(device, slot.start)}};
      const core::Amount earlier_house = house_between(carried, slot, slot.start, before);
      paid_house -= crossing->house - std::max<core::Amount>(crossing->house - earlier_house, 0);
    }
    // Overtime paid by a run's line is priced as that line priced it (a pay
    // change made apart since does not move it, as in the one-book model); a
    // claim no run pays, at the pay of its day: the final pay pays the
    // overtime frozen at submission, and the exit says apart what a pay
    // change since moved.
    const std::string final_run = settled->value("payrollRunId", std::string());
    core::Amount overtime = 0;
    for (std::size_t i = 0; i < facts.claims.size(); ++i) {
      const std::string paid_for = item_paid(device, "overtime:" + claim_ids_[i], final_run);
      overtime += paid_for.empty() || paid_for == "-" ? facts.overtime_pay(facts.claims[i])
                                                      : std::stoll(paid_for);
    }
    // Leave paid out is priced at the rate of the line that pays it, as the
    // one-book model has it (a pay change made apart since does not move
    // it); one no line pays yet, at the pay of its day.
    core::Amount leave = facts.leave_pay(facts.leave_milli, last_day_);
    for (std::size_t i = 0; i < facts.encashed.size(); ++i) {
      const std::string line_paid = item_paid(device, "leave:" + encashment_ids_[i]);
      leave += line_paid.empty() || line_paid == "-"
                   ? facts.leave_pay(facts.encashed[i], facts.encashed_on[i])
                   : std::stoll(line_paid);
    }
    const core::Amount stock_left = facts.requested - paid->request;
    // Widest, the arrears of the month before the final one, and the
    // house allowance.
    const core::Amount arrears = widest_ ? facts.arrears_owed(first_.substr(0, 7)) : 0;
    if (!widest_) house = paid_house = 0;
    const core::Amount left = (salary - paid_salary) + (overtime - paid->overtime) +
                              (leave - paid->leave) - stock_left - owed_back +
                              (widest_ ? arrears - paid->arrears : 0) + (house - paid_house);
    if (left != said_apart(apart) - recovered_from(recovered)) {
      return on + "owed " + std::to_string(salary) + " salary, " + std::to_string(overtime) +
             " overtime, " + std::to_string(leave) + " leave, " + std::to_string(arrears) +
             " arrears, " + std::to_string(house) + " allowance, " + std::to_string(stock_left) +
             " stock and " + std::to_string(owed_back) + " advance to recover; paid " +
             std::to_string(paid_salary) + ", " + std::to_string(paid->overtime) + ", " +
             std::to_string(paid->leave) + ", " + std::to_string(paid->arrears) + ", " +
             std::to_string(paid_house) + "; the exit says: " + apart + recovered + "\n  " +
             standing(device);
    }
    return {};
  }

  // Her exits and the runs, as a failure shows them.
  std::string standing(SyncDevice& device) {
    return "exits: " +
           text(device, "SELECT id||' '||status||' '||coalesce(payroll_run_id,'') FROM exits") +
           "; runs: " +
           text(device,
                "SELECT r.id||' '||r.kind||' '||r.status||' '||(r.entry_id IS NOT NULL)||' '||"
                "(r.reversal_entry_id IS NOT NULL)||' '||coalesce((SELECT "
                "json_extract(l.data_json,'$.basicAmount') FROM payroll_lines l WHERE "
                "l.run_id=r.id AND l.employee_id='" +
                    amina_ + "' AND l.removed_at IS NULL),'-') FROM payroll_runs r") +
           "; lost claims: " + text(device, "SELECT claim_id FROM claim_losses") + "; ledger: " +
           text(device,
                "SELECT id||' '||kind||' '||days_milli||' '||coalesce(source_id,'')||' "
                "'||coalesce(reverses_id,'')||' '||coalesce(claim_id,'') FROM leave_ledger");
  }

  std::string check() {
    const std::string expected = synced_dump(devices_[0].books().connection);
    const std::string dump = synced_dump(devices_[1].books().connection);
    if (dump != expected) return "the devices differ: " + first_difference(expected, dump);
    const std::string read = reads_of_her(devices_[0]);
    const std::string other = reads_of_her(devices_[1]);
    if (read != other) return "the devices read her apart: " + first_difference(read, other);
    for (SyncDevice& device : devices_) {
      if (std::string failed = check_account(device); !failed.empty()) return failed;
    }
    return {};
  }

  ScratchFolder folder_{};
  std::shared_ptr<FixedHost> host_ = std::make_shared<FixedHost>();
  SyncRelay relay_{};
  bool widened_;
  bool widest_;
  bool carried_;
  SeededRandom random_;
  NetworkFaults none_{};
  SyncDevice devices_[2] = {{folder_.path() / "dev0seed", "dev0seed", "", host_},
                            {folder_.path() / "dev0join", "dev0join", "B", host_}};
  SeededRandom wider_;
  SeededRandom setup_random_;
  SeededRandom period_random_;
  SeededRandom widest_random_;
  SeededRandom closing_random_;
  SeededRandom allowance_random_;
  // Her pay and final period; as below but for the widest sequences.
  PayFrequency frequency_ = PayFrequency::Monthly;
  core::Amount basic_ = kAminaMonth;
  std::string first_ = "2026-03-01";
  std::string last_day_ = kLastDay;
  std::vector<ModelSlot> slots_ = {{"2026-03-01", "2026-03-31", "2026-03", "", 0}};
  std::string today_ = "2026-03-16";
  std::string opening_ = "2026-03-02";  // the day her advance is lent, her overalls issued
  std::string closing_ = "2026-03-31";  // the day a run is reversed, an advance undone
  std::string amina_;
  std::vector<std::string> encashment_ids_;  // the standing_facts' pay-outs, in their order
  std::vector<std::string> claim_ids_;       // and overtime claims
  std::string overalls_;
  std::int64_t leave_before_ = 0;
  std::string sequence_;
};

// The environment's seeds, when it names any: [first, first + count).
std::optional<std::pair<std::uint64_t, std::uint64_t>> leaver_seeds_asked_for() {
  const char* range = getenv("TAVORO_LEAVER_PAY_SEEDS");
  if (range == nullptr || *range == '\0') return std::nullopt;
  const std::string text(range);
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::pair{std::stoull(text), std::uint64_t{1}};
  return std::pair{std::stoull(text.substr(0, colon)), std::stoull(text.substr(colon + 1))};
}

TEST(LeaverPaySync, TwoDevicesPayEachDayOfALeaverOnceWhateverEachDidApart) {
  const auto [first, count] =
      leaver_seeds_asked_for().value_or(std::pair{std::uint64_t{1}, kLeaverSampleSeeds});
  // Each seed asked for at the widest reach (or the one asked for); without,
  // the sample at the widest, the wider and the closing reach, and each kept
  // seed as it failed.
  std::vector<std::pair<std::uint64_t, Reach>> seeds;
  const char* asked_reach = getenv("TAVORO_LEAVER_PAY_REACH");
  const std::string reach_word = asked_reach == nullptr ? "" : asked_reach;
  const Reach range_reach = reach_word == "first"     ? Reach::First
                            : reach_word == "wider"   ? Reach::Wider
                            : reach_word == "closing" ? Reach::Closing
                                                      : Reach::Widest;
  const std::uint64_t range_count = leaver_seeds_asked_for() ? count : kWidestSampleSeeds;
  for (std::uint64_t seed = first; seed < first + range_count; ++seed) {
    seeds.emplace_back(seed, range_reach);
  }
  if (!leaver_seeds_asked_for()) {
    for (std::uint64_t seed = 1; seed <= kClosingSampleSeeds; ++seed) {
      seeds.emplace_back(seed, Reach::Closing);
    }
    for (std::uint64_t seed : kClosingFailedSeeds) {
      if (seed > kClosingSampleSeeds) seeds.emplace_back(seed, Reach::Closing);
    }
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
      seeds.emplace_back(seed, Reach::Wider);
    }
    for (std::uint64_t seed : kLeaverFailedSeeds) seeds.emplace_back(seed, Reach::First);
    for (std::uint64_t seed : kLeaverFailedSeeds) {
      if (seed >= first + count) seeds.emplace_back(seed, Reach::Wider);
    }
    for (std::uint64_t seed : kWidenedFailedSeeds) {
      const bool run_already =
          seed >= first + count &&
          std::ranges::find(kLeaverFailedSeeds, seed) != std::end(kLeaverFailedSeeds);
      if (seed >= first + count && !run_already) seeds.emplace_back(seed, Reach::Wider);
    }
    for (std::uint64_t seed : kWidestFailedSeeds) {
      if (seed >= first + range_count) seeds.emplace_back(seed, Reach::Widest);
    }
    for (std::uint64_t seed : kClosingHolidaySeeds) seeds.emplace_back(seed, Reach::Closing);
    for (std::uint64_t seed : kAllowanceFailedSeeds) {
      if (seed >= first + range_count) seeds.emplace_back(seed, Reach::Widest);
    }
    for (std::uint64_t seed : kAllowanceClosingFailedSeeds)
      seeds.emplace_back(seed, Reach::Closing);
  }
  int failures = 0;
  for (const auto& [seed, reach] : seeds) {
    LeaverPayRun run(seed, reach);
    const std::string failure = run.run();
    const char* how = reach == Reach::First     ? " without the wider writes"
                      : reach == Reach::Wider   ? " with March's writes alone"
                      : reach == Reach::Closing ? " with her exit carried to settlement"
                                                : "";
    const char* reach_variable = reach == Reach::First     ? " TAVORO_LEAVER_PAY_REACH=first"
                                 : reach == Reach::Wider   ? " TAVORO_LEAVER_PAY_REACH=wider"
                                 : reach == Reach::Closing ? " TAVORO_LEAVER_PAY_REACH=closing"
                                                           : "";
    if (getenv("TAVORO_SYNC_VERBOSE") != nullptr) {
      std::printf("seed %llu%s: %s\n", static_cast<unsigned long long>(seed), how,
                  run.sequence().c_str());
    }
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << how << " (TAVORO_LEAVER_PAY_SEEDS=" << seed
                    << reach_variable << "): " << failure << "\n  after: " << run.sequence();
      if (++failures == 3) break;
    }
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
