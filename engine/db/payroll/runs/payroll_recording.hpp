// Recording a draft run with its journal entry, approving it, and reversing a
// recorded run with a fresh draft copy.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

struct ApprovePayrollOptions {
  bool confirm_loan_shortfall = false;
  std::optional<std::string> note{};
  std::optional<std::string> approver{};
  bool confirm_own_approval = false;
};

// An object of the four optional members or an array of four values in that
// order; null means all absent. Anything else is the check-the-fields error.
core::Result<ApprovePayrollOptions> approve_payroll_options_from_json(const core::Json& value);

// The key of one entry amount: account id, then branch, department and
// project, an absent id before a present one.
struct EntryKey {
  std::string account_id{};
  std::optional<std::string> branch{};
  std::optional<std::string> department{};
  std::optional<std::string> project{};

  auto operator<=>(const EntryKey&) const = default;
};
using EntryAccumulator = std::map<EntryKey, core::Amount>;

// Adds a signed amount under (account, dims); INVALID_AMOUNT past the safe range.
core::Status add_entry_amount(EntryAccumulator& accumulator, const std::string& account_id,
                              const core::Dims& dims, core::Amount amount);
// The accumulated amounts in key order as journal lines, zero amounts left out.
std::vector<core::JournalLine> entry_lines(const EntryAccumulator& accumulator);

// While alive, the payroll_run approval hook describes this draft from the
// lines a recording holds (with their gross) instead of loading it again: the
// recording asks the approval gate twice, before and after its last
// recalculation, and each load would read and parse every line. The held lines
// must be what a load would read at that moment; one holder per thread.
class HeldPayrollRun {
 public:
  HeldPayrollRun(BooksContext& books, const PayrollRun& run, std::span<const PayrollLine> lines,
                 core::Amount gross);
  ~HeldPayrollRun();
  HeldPayrollRun(const HeldPayrollRun&) = delete;
  HeldPayrollRun& operator=(const HeldPayrollRun&) = delete;

  const Connection* connection;
  const PayrollRun& run;
  std::span<const PayrollLine> lines;
  core::Amount gross;
};

// The holder alive on this thread, if any.
const HeldPayrollRun* held_payroll_run();

// Joins to the write's claim what the run's lines decide that another device
// may decide apart: each standing advance of an employee a line recovers from,
// and for a regular run each live exit whose final period the run's period
// reaches.
core::Status claim_decided_documents(BooksContext& books, const PayrollRun& run);

// Records a draft inside the caller's write: checks, recalculation, the entry
// posted and the run approved with its settings frozen. The recorded run.
core::Result<PayrollRun> record_payroll_run(BooksContext& books, std::string_view run_id,
                                            const ApprovePayrollOptions& options);

// approvePayrollRun: the note's length, then the recording in a write of its own.
core::Result<PayrollRun> approve_payroll_run_method(BooksContext& books, std::string_view run_id,
                                                    const ApprovePayrollOptions& options);

// What the approval hook records a run with once its last step approves it:
// the note stored at submission confirms a loan shortfall.
core::Status record_approved_payroll_run(BooksContext& books, std::string_view run_id);

// Reverses a recorded run on the correction date and opens its draft copy,
// dated that day with the same lines; the copy.
core::Result<PayrollRun> reverse_payroll_run(BooksContext& books, std::string_view run_id,
                                             std::string_view correction_date);

// approvePayrollRun and reversePayrollRun.
BindingTable payroll_record_bindings();

}  // namespace tavoro::db
