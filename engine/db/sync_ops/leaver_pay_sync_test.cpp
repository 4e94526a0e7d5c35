// Random sequences of the writes that pay a leaver, split over two devices
// that meet over the relay at random points. Amina, paid 50,000.00 a month,
// may resign to leave on Friday 13 March 2026. Each step records March's run or
// pays out a day of her leave, lends her an advance or takes one back,
// reverses a standing run (a final pay too) and discards its copy, starts and
// submits her exit, approves it or settles it with its final pay, on either
// device; or syncs. Once both devices have met, they
// hold the same books and no day of hers is paid twice by the lines standing:
// what they pay her for March is at most her month.
// TAVORO_LEAVER_PAY_SEEDS=<first>:<count> runs a range of seeds (the CI run
// takes a sample; bench/leaver_pay_seeds.sh runs 500); a failing seed prints
// its sequence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"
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
constexpr std::uint64_t kLeaverFailedSeeds[] = {1, 11, 14, 19, 74, 120, 133, 137, 189, 228, 234};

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

class LeaverPayRun {
 public:
  explicit LeaverPayRun(std::uint64_t seed) : random_(seed) {}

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
    if (!devices_[0].turn_on(true) || !devices_[1].turn_on(false)) return "turn on";
    if (std::string failed = exchange(); !failed.empty()) return failed;

    const int steps = 1 + static_cast<int>(random_.below(kLeaverMostSteps));
    for (int step = 0; step < steps; ++step) {
      const auto write = static_cast<LeaverWrite>(random_.below(kLeaverWrites));
      const std::size_t on = random_.below(2);
      // Each step a minute after the last: a later write is stamped later.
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
  // to the single-device account and take it only across devices.
  std::string record_march(SyncDevice& device) {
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
    return attempt(device, "approvePayrollRun", {Json(id), checked()});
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
  std::string exchange() {
    const std::size_t first = random_.below(2);
    for (std::size_t device : {first, 1 - first}) {
      if (!devices_[device].drain(relay_, random_, none_)) return devices_[device].failure();
    }
    for (std::size_t device : {first, 1 - first}) {
      devices_[device].catch_up(relay_, random_, none_);
      if (!devices_[device].failure().empty()) return devices_[device].failure();
    }
    return {};
  }

  // Her March pay over the lines standing: the basic pay with the final pay's
  // salary items, which count back what a run paid before.
  core::Amount march_paid(SyncDevice& device) {
    core::Amount paid = 0;
    const auto rows = query_all_rows(
        device.books().connection,
        "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE "
        "r.entry_id IS NOT NULL AND r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND "
        "l.employee_id=?",
        {amina_});
    if (!rows) return -1;
    for (const RowMap& row : *rows) {
      const Json line = core::parse_json(std::get<std::string>(row.at("data_json")));
      paid += line["basicAmount"].get<core::Amount>();
      for (std::size_t i = 0; i < line["input"]["items"].size(); ++i) {
        const Json& definition = line["input"]["items"][i]["definition"];
        const std::string id = definition["id"].get<std::string>();
        if (!id.starts_with("exit:") || !id.ends_with(":salary")) continue;
        const core::Amount amount = line["itemAmounts"][i].get<core::Amount>();
        paid += definition["kind"] == "deduction" ? -amount : amount;
      }
    }
    return paid;
  }

  std::string check() {
    const std::string expected = synced_dump(devices_[0].books().connection);
    const std::string dump = synced_dump(devices_[1].books().connection);
    if (dump != expected) return "the devices differ: " + first_difference(expected, dump);
    for (SyncDevice& device : devices_) {
      const core::Amount paid = march_paid(device);
      if (paid < 0 || paid > kAminaMonth) {
        return device.node() + " pays her " + std::to_string(paid) + " for March, her month " +
               std::to_string(kAminaMonth);
      }
    }
    return {};
  }

  ScratchFolder folder_{};
  std::shared_ptr<FixedHost> host_ = std::make_shared<FixedHost>();
  SyncRelay relay_{};
  SeededRandom random_;
  NetworkFaults none_{};
  SyncDevice devices_[2] = {{folder_.path() / "dev0seed", "dev0seed", "", host_},
                            {folder_.path() / "dev0join", "dev0join", "B", host_}};
  std::string amina_;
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
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
  if (!leaver_seeds_asked_for()) {
    for (std::uint64_t seed : kLeaverFailedSeeds) {
      if (seed >= first + count) seeds.push_back(seed);
    }
  }
  int failures = 0;
  for (std::uint64_t seed : seeds) {
    LeaverPayRun run(seed);
    const std::string failure = run.run();
    if (getenv("TAVORO_SYNC_VERBOSE") != nullptr) {
      std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), run.sequence().c_str());
    }
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << " (TAVORO_LEAVER_PAY_SEEDS=" << seed << "): " << failure
                    << "\n  after: " << run.sequence();
      if (++failures == 3) break;
    }
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
