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
// Once both devices have met, they hold the same books and read her the same
// (runs, lines, exits, leave, advances), no day of hers is paid twice by the
// lines standing, and, read from the standing facts of the converged book
// (which writes stood the relay decided): a settled exit's final period pays,
// item by item, what is owed less what the exit says is left apart; what was
// lent is recovered or still owed; no net and no month's PAYE below nil that
// a typed deduction did not make.
// TAVORO_LEAVER_PAY_SEEDS=<first>:<count> runs a range of seeds (the CI run
// takes a sample; bench/leaver_pay_seeds.sh runs 500); a failing seed prints
// its sequence.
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

constexpr const char* kAnnual = "lt:ke.annual";
constexpr const char* kLastDay = "2026-03-13";

class LeaverPayRun {
 public:
  // Without `widened`, the sequence is drawn as before the wider writes.
  LeaverPayRun(std::uint64_t seed, bool widened)
      : widened_(widened),
        random_(seed),
        wider_(seed ^ 0x9e3779b9ULL),
        setup_random_(seed ^ 0xc2b2ae35ULL) {}

  // Empty when the sequence held; else what broke (sequence() names the steps).
  std::string run() {
    host_->now = "2026-03-16T09:00:00.000Z";
    if (!devices_[0].open() || !devices_[1].open()) return "open";
    SyncDevice& seed = devices_[0];
    if (!seed.must("setupCompany", {core::parse_json(kPayrollSetup)[0]})) return seed.failure();
    for (const std::string& insert : payroll_role_account_inserts(true)) {
      if (!sql_execute(seed.books().connection, insert)) return "role accounts";
    }
    for (const char* module : {"hr", "leave", "payroll", "final_dues", "approvals"}) {
      if (!seed.must("setModuleEnabled", {module, true})) return seed.failure();
    }
    const auto hired = seed.must(
        "saveEmployee", {employee_input_to_json(pay_record("Amina", kAminaMonth, "2025-01-01"))});
    if (!hired) return seed.failure();
    amina_ = (*hired)["id"].get<std::string>();
    if (!seed.must("saveEmployee",
                   {employee_input_to_json(pay_record("Otieno", kAminaMonth, "2025-01-01"))})) {
      return seed.failure();
    }
    // The days she has earned by the last day, as the leave type accrues them;
    // the standing ledger rows move them.
    const auto balances =
        seed.must("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", kLastDay}}});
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
      if (std::string failed = exchange(setup_random_); !failed.empty()) return failed;
    }

    const int steps = 1 + static_cast<int>(random_.below(kLeaverMostSteps));
    for (int step = 0; step < steps; ++step) {
      // Each step a minute after the last, its wider write half a minute
      // before its first: a later write is stamped later.
      if (widened_ && wider_.below(2) == 0) {
        const auto wider = static_cast<WiderWrite>(wider_.below(kWiderWrites));
        const std::size_t wider_on = wider_.below(2);
        host_->now = "2026-03-16T09:" + two_digits(step) + ":30.000Z";
        sequence_ += std::string(kWiderWriteNames[static_cast<int>(wider)]) + " on " +
                     devices_[wider_on].node() + "; ";
        if (std::string failed = take_wider(wider, devices_[wider_on]); !failed.empty()) {
          return failed;
        }
      }
      const auto write = static_cast<LeaverWrite>(random_.below(kLeaverWrites));
      const std::size_t on = random_.below(2);
      host_->now = "2026-03-16T09:" + two_digits(step + 1) + ":00.000Z";
      sequence_ += std::string(kLeaverWriteNames[static_cast<int>(write)]) + " on " +
                   devices_[on].node() + "; ";
      if (std::string failed = take(write, devices_[on]); !failed.empty()) return failed;
    }
    for (int round = 0; round < 2; ++round) {
      if (std::string failed = exchange(); !failed.empty()) return failed;
    }
    return check();
  }

  const std::string& sequence() const { return sequence_; }

 private:
  static std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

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
        return record_march(device);
      case LeaverWrite::ReverseRun:
        return reverse_a_run(device);
      case LeaverWrite::MakeExit:
        return make_exit(device);
      case LeaverWrite::ApproveExit:
        return approve_exit(device);
      case LeaverWrite::SettleExit:
        return settle_exit(device);
      case LeaverWrite::PayOutLeave:
        return attempt(device, "encashLeave",
                       {Json{{"employeeId", amina_},
                             {"typeId", "lt:ke.annual"},
                             {"daysMilli", 1'000},
                             {"effectiveDate", "2026-03-05"},
                             {"leaveYear", "2026"},
                             {"note", "Paid out on request"}}});
      case LeaverWrite::LendAdvance: {
        const std::string bank = text(device, "SELECT id FROM accounts WHERE code='1020'");
        return attempt(device, "recordSalaryAdvance",
                       {Json{{"employeeId", amina_},
                             {"amount", 3'000'00},
                             {"moneyAccountId", bank},
                             {"date", "2026-03-02"},
                             {"recoverPerRun", 1'000'00},
                             {"note", "Bus fare"}}});
      }
      case LeaverWrite::TakeBackAdvance: {
        const std::string id = text(device,
                                    "SELECT id FROM payroll_advances WHERE reversal_entry_id IS "
                                    "NULL ORDER BY id LIMIT 1");
        if (id == "-" || id.empty()) return {};
        return attempt(device, "undoSalaryAdvance",
                       {Json(id), Json("2026-03-31"),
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
  enum class Shape : std::uint8_t { AsItStands, OneOff, Removed };
  std::string record_march(SyncDevice& device, Shape shape = Shape::AsItStands) {
    if (text(device,
             "SELECT count(*) FROM payroll_runs WHERE kind='regular' AND period='2026-03' AND "
             "entry_id IS NOT NULL AND reversal_entry_id IS NULL") != "0") {
      sequence_ += "(March's run stands there) ";
      return {};
    }
    std::string id = text(device,
                          "SELECT id FROM payroll_runs WHERE status='draft' AND kind='regular' "
                          "AND period='2026-03' LIMIT 1");
    if (id == "-" || id.empty()) {
      const auto made = device.call("createPayrollRun", {Json{{"period", "2026-03"},
                                                              {"frequency", "monthly"},
                                                              {"payDate", "2026-03-31"},
                                                              {"kind", "regular"}}});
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

  // A weekday of March from the 2nd to `to`, not a holiday there.
  std::string march_day(SyncDevice& device, const std::string& to) {
    std::vector<std::string> open;
    for (std::string day = "2026-03-02"; day <= to; day = *core::add_days(day, 1)) {
      const int weekday = *core::weekday_number(day);
      if (weekday == 0 || weekday == 6) continue;
      if (text(device, "SELECT count(*) FROM holidays WHERE archived=0 AND date='" + day + "'") !=
          "0") {
        continue;
      }
      open.push_back(day);
    }
    const std::string day = open[static_cast<std::size_t>(wider_.below(open.size()))];
    sequence_ += "(" + day + ") ";
    return day;
  }

  bool stands_there(SyncDevice& device, const std::string& sql) { return text(device, sql) != "0"; }

  std::string take_wider(WiderWrite write, SyncDevice& device) {
    switch (write) {
      case WiderWrite::StockRequest:
        return issue_overalls(device);
      case WiderWrite::OneOffRun:
        return record_march(device, Shape::OneOff);
      case WiderWrite::RemovedRun:
        return record_march(device, Shape::Removed);
      case WiderWrite::PayChange: {
        // As the one-book sequences: no change before a run that paid the
        // days it moves (arrears), nor across leave paid out at the old pay;
        // on the other device, either may stand already.
        if (stands_there(device,
                         "SELECT count(*) FROM payroll_runs r WHERE kind='regular' AND "
                         "period='2026-03' AND " TAVORO_RUN_STANDING) ||
            stands_there(device, "SELECT count(*) FROM leave_ledger WHERE kind='encashment'")) {
          return {};
        }
        const std::string day = march_day(device, kLastDay);
        const bool cut = wider_.below(2) == 0;
        const core::Amount step = kAminaMonth / 10 * static_cast<core::Amount>(1 + wider_.below(2));
        Json recurring = Json::array();
        if (wider_.below(2) == 0) recurring.push_back(house_allowance(kAminaMonth / 10));
        sequence_ += std::string(cut ? "(cut by " : "(raise by ") + std::to_string(step) +
                     (recurring.empty() ? ") " : "+house) ");
        return attempt(device, "recordPayChange",
                       {pay_change(amina_, day, cut ? kAminaMonth - step : kAminaMonth + step,
                                   recurring, cut ? "Short time" : "Review")});
      }
      case WiderWrite::Overtime: {
        const std::string day = march_day(device, kLastDay);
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
        return attempt(device, "adjustLeave",
                       {leave_adjustment(amina_, kAnnual, days, march_day(device, kLastDay))});
      }
      case WiderWrite::EncashLeave: {
        if (stands_there(device, "SELECT count(*) FROM employee_events WHERE kind='pay'"))
          return {};
        const auto days = static_cast<std::int64_t>(1 + wider_.below(3)) * 1'000;
        sequence_ += "(" + std::to_string(days / 1'000) + " days) ";
        return attempt(
            device, "encashLeave",
            {leave_encashment(amina_, kAnnual, days, march_day(device, kLastDay), "2026")});
      }
      case WiderWrite::Holiday:
        return attempt(device, "saveHoliday", {company_holiday(march_day(device, "2026-03-31"))});
      case WiderWrite::ReverseFinalPay: {
        const std::string id =
            text(device,
                 "SELECT r.id FROM exits x JOIN payroll_runs r ON "
                 "r.id=x.payroll_run_id WHERE " TAVORO_RUN_STANDING " ORDER BY r.id LIMIT 1");
        if (id == "-" || id.empty()) return {};
        const auto copy = device.call("reversePayrollRun", {Json(id), Json("2026-03-31")});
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
             {"fulfilRequest", Json{{"requestId", id}, {"date", "2026-03-02"}}},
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

  std::string reverse_a_run(SyncDevice& device) {
    const std::string id = text(device,
                                "SELECT id FROM payroll_runs WHERE entry_id IS NOT NULL AND "
                                "reversal_entry_id IS NULL ORDER BY id LIMIT 1");
    if (id == "-" || id.empty()) return {};
    const auto copy = device.call("reversePayrollRun", {Json(id), Json("2026-03-31")});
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
    const auto started =
        device.call("startExit", {worked_resignation(amina_, "2026-02-13", "2026-03-13")});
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

  // Her standing lines (a nil run's too), tallied item by item.
  std::optional<FinalPeriodPaid> her_paid(SyncDevice& device, const std::string& exit) {
    const auto rows = query_all_rows(device.books().connection,
                                     "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r "
                                     "ON r.id=l.run_id WHERE " TAVORO_RUN_STANDING
                                     " AND l.removed_at IS NULL AND l.employee_id=? ORDER BY l.id",
                                     {amina_});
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
    facts.frequency = PayFrequency::Monthly;
    facts.pay = {{"", kAminaMonth}};
    facts.first = "2026-03-01";
    facts.last_day = kLastDay;
    facts.slots = {{"2026-03-01", "2026-03-31", "2026-03", "", 0}};
    // RowMap orders its columns by name: each query names them in that order.
    for (const auto& row : her_rows(device,
                                    "SELECT json_extract(e.data_json,'$.basicPay') AS a, "
                                    "e.effective_date AS b FROM employee_events e WHERE "
                                    "e.employee_id=? AND e.kind='pay' AND NOT EXISTS (SELECT 1 "
                                    "FROM employee_events v WHERE v.reverses_id=e.id) ORDER BY "
                                    "e.effective_date, e.created_at, e.id")) {
      facts.pay.emplace_back(row[1], std::stoll(row[0]));
    }
    // Idd-ul-Fitr, the country's, and the company's own.
    facts.holidays = {"2026-03-20"};
    for (const auto& row :
         her_rows(device, "SELECT date FROM holidays WHERE archived=0 AND ?<>''")) {
      facts.holidays.push_back(row[0]);
    }
    for (const auto& row : her_rows(device,
                                    "SELECT date AS a, hours_milli AS b FROM overtime_claims "
                                    "WHERE employee_id=? AND status IN ('approved','paid') AND "
                                    "date<='2026-03-13'")) {
      facts.claims.push_back({row[0], static_cast<std::uint32_t>(std::stoul(row[1]))});
    }
    facts.leave_milli = leave_before_;
    for (const auto& row :
         her_rows(device,
                  "SELECT l.days_milli AS a, l.effective_date AS b, l.kind AS c FROM "
                  "leave_ledger l WHERE l.employee_id=? AND l.type_id='lt:ke.annual' AND "
                  "l.kind IN ('adjustment','encashment') AND l.effective_date<='2026-03-13' AND "
                  "NOT EXISTS (SELECT 1 FROM leave_ledger v WHERE v.reverses_id=l.id)")) {
      const std::int64_t days = std::stoll(row[0]);
      if (row[2] == "encashment") {
        facts.encashed.push_back(days < 0 ? -days : days);
        facts.encashed_on.push_back(row[1]);
        facts.leave_milli -= days < 0 ? -days : days;
      } else {
        facts.leave_milli += days;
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
    read("leaveBalances", {Json{{"employeeId", amina_}, {"asAt", kLastDay}}});
    read("salaryAdvanceBalances", {});
    return out;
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
    if (!paid) return on + "cannot read her lines";
    const FinalPeriodModel facts = standing_facts(device);
    core::Amount highest = 0;
    for (const auto& [from, amount] : facts.pay) highest = std::max(highest, amount);
    // No day paid twice: whatever the pay on each day, the lines standing pay
    // her March at most a month at the highest of them.
    // (Below nil where the final pay took back what a run since reversed
    // paid ahead: the settled exit's account says it apart.)
    if (paid->salary > highest) {
      return on + "pays her " + std::to_string(paid->salary) + " for March, a month at most " +
             std::to_string(highest);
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
    if (paid->allowances > 1) return on + "the house allowance paid more than once for March";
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
    // Settled: each item is paid, or the exit says, once, what is left to pay
    // (or recover) apart: the stock she keeps and the advance still owed
    // (lent after her dues were frozen, or more than her final pay could take)
    // among it.
    const std::string apart =
        warnings_of(*settled, {kFinalPeriodLeftApartCode, kDuesLeftApartCode});
    const std::string recovered = warnings_of(*settled, {kFinalPayRecoveredApartCode});
    const core::Amount salary = facts.worth(facts.slots.front(), kLastDay);
    const core::Amount overtime = facts.overtime_owed();
    const core::Amount leave = facts.leave_owed();
    const core::Amount stock_left = facts.requested - paid->request;
    const core::Amount left = (salary - paid->salary) + (overtime - paid->overtime) +
                              (leave - paid->leave) - stock_left - balance;
    if (left != said_apart(apart) - recovered_from(recovered)) {
      return on + "owed " + std::to_string(salary) + " salary, " + std::to_string(overtime) +
             " overtime, " + std::to_string(leave) + " leave, " + std::to_string(stock_left) +
             " stock and " + std::to_string(balance) + " advance to recover; paid " +
             std::to_string(paid->salary) + ", " + std::to_string(paid->overtime) + ", " +
             std::to_string(paid->leave) + "; the exit says: " + apart + recovered + "\n  " +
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
  SeededRandom random_;
  NetworkFaults none_{};
  SyncDevice devices_[2] = {{folder_.path() / "dev0seed", "dev0seed", "", host_},
                            {folder_.path() / "dev0join", "dev0join", "B", host_}};
  SeededRandom wider_;
  SeededRandom setup_random_;
  std::string amina_;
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
  // Each seed with the wider writes; a kept seed as it failed, too.
  std::vector<std::pair<std::uint64_t, bool>> seeds;
  for (std::uint64_t seed = first; seed < first + count; ++seed) seeds.emplace_back(seed, true);
  if (!leaver_seeds_asked_for()) {
    for (std::uint64_t seed : kLeaverFailedSeeds) seeds.emplace_back(seed, false);
    for (std::uint64_t seed : kLeaverFailedSeeds) {
      if (seed >= first + count) seeds.emplace_back(seed, true);
    }
    for (std::uint64_t seed : kWidenedFailedSeeds) {
      const bool run_already =
          seed >= first + count &&
          std::ranges::find(kLeaverFailedSeeds, seed) != std::end(kLeaverFailedSeeds);
      if (seed >= first + count && !run_already) seeds.emplace_back(seed, true);
    }
  }
  int failures = 0;
  for (const auto& [seed, widened] : seeds) {
    LeaverPayRun run(seed, widened);
    const std::string failure = run.run();
    const char* how = widened ? "" : " without the wider writes";
    if (getenv("TAVORO_SYNC_VERBOSE") != nullptr) {
      std::printf("seed %llu%s: %s\n", static_cast<unsigned long long>(seed), how,
                  run.sequence().c_str());
    }
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << how << " (TAVORO_LEAVER_PAY_SEEDS=" << seed
                    << "): " << failure << "\n  after: " << run.sequence();
      if (++failures == 3) break;
    }
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
