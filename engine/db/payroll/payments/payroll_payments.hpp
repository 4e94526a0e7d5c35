// Paying what recorded runs owe: one payment against one payee of a run, its
// undo, the split of a payment over the dimensions the run credited, and the
// paid status walked down the chain of copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

struct DimsShare {
  core::Dims dims{};
  core::Amount amount = 0;
};

// The amount over the weights by largest remainder (ties to the first
// dimensions), zero shares dropped, in the weights' order; none for an amount
// or a total weight of 0.
core::Result<std::vector<DimsShare>> split_over_dims(core::Amount amount,
                                                     const std::vector<DimsShare>& weights);

// The journal lines of one payment: per share the liability debited and the
// money account credited, both on the share's dimensions, the note as memo.
core::Result<std::vector<core::JournalLine>> payroll_payment_lines(
    BooksContext& books, const PayrollRun& run, const PayrollPaymentInput& input,
    const std::string& liability_account);

// Inserts the payment row with the split of its positive lines; the new id.
core::Result<std::string> insert_payroll_payment(BooksContext& books,
                                                 const PayrollPaymentInput& input,
                                                 std::string_view entry_id,
                                                 const std::vector<core::JournalLine>& lines);

// The run's paid status, then that of each posted copy made after a reversal.
core::Status refresh_paid_status_chain(BooksContext& books, std::string_view run_id);

// A run takes payments once recorded and while it stands. One recorded with
// nothing to post owes no one anything, so paying it is refused as such,
// never with words telling the person to record what is recorded.
core::Status check_run_payable(const PayrollRun& run);

// A run is paid on or after the day it is in the books, or its own pay date
// when that comes first: a payment before both would show the pay owed as a
// debt owed to the business until the run is in the books.
core::Status check_paid_after_posting(const PayrollRun& run, std::string_view date);

// recordPayrollPayment: the checks, then the payment in one write.
core::Result<PayrollPayment> record_payroll_payment(BooksContext& books,
                                                    const PayrollPaymentInput& input);

// undoPayrollPayment: reverses the payment's entry (and so every payment that
// shares it) on the date; the payment's run reloaded.
core::Result<PayrollRun> undo_payroll_payment(BooksContext& books, std::string_view payment_id,
                                              std::string_view date);

// recordPayrollPayment, undoPayrollPayment, payrollPayments, payrollBalances.
BindingTable payroll_payment_bindings();

}  // namespace tavoro::db
