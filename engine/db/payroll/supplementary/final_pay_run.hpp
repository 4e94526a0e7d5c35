// The final pay of an exit: the leaver's line in the month's draft run, or in a
// one-off run made for it, rebuilt from the dues frozen on the exit. Exits are
// HR's, above payroll: what a pay run needs of them (the exit and its dues,
// linking it, reopening it, settling it once the run is recorded) goes through
// the links HR installs. Until then no run carries an exit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/exits/final_pay.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

struct PayrollRun;

struct FinalPayDuesLine {
  std::string item{};  // salary, leave_pay, notice_pay, severance, ...
  core::Amount amount = 0;
  bool taxable = false;
  bool nssf = false;
  bool shif = false;
  bool ahl = false;
};

struct FinalPayRecovery {
  std::string source{};  // "advance", "leave_pay", "request:<id>", ...
  core::Amount amount = 0;
  std::string label{};  // the payslip's name of it ("Asset LT-07 Dell laptop")
};

// The dues frozen at submission, as the final pay line reads them.
struct FinalPayDues {
  std::vector<FinalPayDuesLine> lines{};  // the seven lines, salary first
  std::vector<FinalPayRecovery> recoveries{};
  std::vector<PayrollItem> source_items{};  // the overtime and expense claims
  bool estate_payee = false;
  std::size_t warnings = 0;
};

struct FinalPayExit {
  std::string id{};
  std::string employee_id{};
  PayrollExitStatus status = PayrollExitStatus::Draft;
  std::string last_day{};
  std::optional<std::string> payroll_run_id{};
  core::Dims dims{};
  std::optional<FinalPayDues> dues{};
  // HR's warning while the dues differ from those frozen at submission: the
  // final pay line carries it, so payroll reads what HR's readers read.
  std::optional<std::string> dues_change{};
  // The same change's figures, kept in the prepared record so the settled
  // exit goes on saying what the settlement left to pay or recover apart.
  std::optional<core::Json> dues_change_record{};
};

// Whether another live run of the payroll month (not discarded, not reversed)
// holds the employee's final pay: a line paying an exit's dues, which pays the
// final period from the month's first day to the last day.
inline constexpr std::string_view kFinalPayElsewhere =
    "This leaver's final pay for the month is in another run";
core::Result<bool> final_pay_held_elsewhere(BooksContext& books, std::string_view employee_id,
                                            std::string_view period, std::string_view run_id);
// Whether such a final pay takes back salary that runs paid for days after
// the last day.
core::Result<bool> final_pay_recovers_paid_ahead(BooksContext& books, std::string_view employee_id,
                                                 std::string_view period, std::string_view run_id);
// The posted lines that such a final pay found paying the leaver's final
// period when it was prepared, as its prepared record keeps them; none when
// no live run other than `run_id` holds one.
core::Result<std::optional<std::vector<std::string>>> final_pay_found_lines(
    BooksContext& books, std::string_view employee_id, std::string_view period,
    std::string_view run_id);

inline constexpr std::string_view kFinalPaySettledAdvance =
    "The final pay is settled. Reverse it to lend against this spell's pay.";

// Every member runs inside the caller's write, except view and load, which
// only read.
// An exit that still decides its leaver's final period: not cancelled.
struct LiveExit {
  std::string id{};
  std::string employee_id{};
  std::string last_day{};
  bool settled = false;  // its final pay recorded
};

struct PayrollExitLinks {
  core::Result<FinalPayExit> (*load)(BooksContext& books, std::string_view exit_id) = nullptr;
  // The exit as its reader may see it.
  core::Result<core::Json> (*view)(BooksContext& books, std::string_view exit_id) = nullptr;
  core::Status (*reopen_after_reversal)(BooksContext& books, std::string_view exit_id) = nullptr;
  core::Status (*reopen_after_discard)(BooksContext& books, std::string_view exit_id) = nullptr;
  // Links the exit to the run and records what was prepared ({runId, input,
  // priorLineIds, note}); `touch` stamps the exit's updated_at too.
  core::Status (*link_run)(BooksContext& books, std::string_view exit_id, std::string_view run_id,
                           const core::Json& prepared, bool touch) = nullptr;
  // The exits linked to the run, the approved ones only when asked.
  core::Result<std::vector<std::string>> (*exits_of_run)(BooksContext& books,
                                                         std::string_view run_id,
                                                         bool approved_only) = nullptr;
  // The exits the run settled that are now approved with no run.
  core::Result<std::vector<std::string>> (*reopened_from_run)(BooksContext& books,
                                                              std::string_view run_id) = nullptr;
  // Refuses recording when the exit's event was reversed; the latest prepared
  // record of the exit for the run otherwise.
  core::Result<core::Json> (*prepared_on_run)(BooksContext& books, std::string_view exit_id,
                                              std::string_view run_id) = nullptr;
  // The exit settled by the recorded run, with its leave balances.
  core::Status (*settle)(BooksContext& books, std::string_view exit_id,
                         std::string_view run_id) = nullptr;
  // The exits not cancelled whose last day is on or after the date.
  core::Result<std::vector<LiveExit>> (*live_exits_from)(BooksContext& books,
                                                         std::string_view date) = nullptr;
};

// Kept for the life of the process; every member must be set.
void install_payroll_exit_links(const PayrollExitLinks& links);

// The run's exits ({} before HR installs its links).
core::Result<std::vector<std::string>> payroll_run_exits(BooksContext& books,
                                                         std::string_view run_id,
                                                         bool approved_only);

// The live exits ending on or after the date ({} before HR installs its links).
core::Result<std::vector<LiveExit>> live_exits_from(BooksContext& books, std::string_view date);

struct SettleExitResult {
  core::Json exit{};
  std::string payroll_run_id{};
  bool supplementary = false;  // a one-off run, not the month's regular run
  std::optional<ExitSettlementFiles> files{};
};
core::Json serialize_settle_exit_result(const SettleExitResult& result);

// Prepares the exit's final pay inside the caller's write; an exit already on a
// run is answered as it stands, with its files once settled.
core::Result<SettleExitResult> prepare_final_pay(BooksContext& books, std::string_view exit_id,
                                                 std::string_view note);

// The pay run's seams: the checks of the exits a run carries before it is
// recorded (each joins the write's claim), settling them once it is recorded,
// reopening them when it is reversed (moving those it settled to the copy) and
// when it is discarded.
core::Status check_run_exits_before_recording(BooksContext& books, std::string_view run_id);
// A regular run's line of a leaver whose final pay another run holds pays no
// more of the final period than the final pay left to the runs, and recovers
// no more of an advance than it left: a line made before that final pay is
// refused until its HR figures are refreshed.
inline constexpr std::string_view kFinalPeriodPaidElsewhere =
    ": the final pay already pays days of this period. Refresh HR figures before recording";
inline constexpr std::string_view kAdvanceRecoveredElsewhere =
    ": the final pay already recovers this advance. Refresh HR figures before recording";
core::Status check_final_periods_paid_once(BooksContext& books, const PayrollRun& run);
core::Status settle_run_exits(BooksContext& books, std::string_view run_id);
// The exits the run settled open again, as after its reversal, with no copy
// to carry them: a run that stopped standing by a lost sync claim.
core::Status reopen_run_exits_after_loss(BooksContext& books, std::string_view run_id);
core::Status reopen_run_exits_after_reversal(BooksContext& books, std::string_view run_id,
                                             std::string_view copy_id);
core::Status reopen_run_exits_after_discard(BooksContext& books, std::string_view run_id);

}  // namespace tavoro::db
