// Payroll's side of an employee's exit: the final payslip and the P9 card of a
// settled exit, printed as PDF files. HR keeps the exits; payroll reads them
// through the one narrow loader below, which answers "Exit not found" for every
// id until HR installs its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

enum class PayrollExitStatus : std::uint8_t { Draft, Submitted, Approved, Settled, Cancelled };

// What payroll needs of an exit.
struct PayrollExit {
  std::string id{};
  std::string employee_id{};
  PayrollExitStatus status = PayrollExitStatus::Draft;
  std::string last_day{};                       // YYYY-MM-DD
  std::optional<std::string> payroll_run_id{};  // the final pay run, once linked
};

// NOT_FOUND "Exit not found" for an id HR does not know.
using PayrollExitLoader = core::Result<PayrollExit> (*)(BooksContext& books,
                                                        std::string_view exit_id);
// HR's loader; null puts back the one that knows no exits.
void install_payroll_exit_loader(PayrollExitLoader loader);
core::Result<PayrollExit> load_payroll_exit(BooksContext& books, std::string_view exit_id);

struct PayrollPdfFile {
  std::string name{};
  std::string mime{};
  std::string bytes{};
};
// {name, mime, bytes} with the bytes as an array of byte values.
core::Json serialize_pdf_file(const PayrollPdfFile& file);

struct ExitSettlementFiles {
  PayrollPdfFile payslip{};
  PayrollPdfFile p9{};
  // The employee's record names an e-mail address or a phone that notices reach.
  bool delivery_queued = false;
};

// The final payslip and the P9 card of the year of the last day of a settled
// exit. HR_FORBIDDEN without payroll.view; INVALID_INPUT "Post final pay before
// downloading its payslip and P9" before the exit is settled. Reads only.
core::Result<ExitSettlementFiles> exit_final_pay_files(BooksContext& books,
                                                       std::string_view exit_id);
core::Json serialize_exit_settlement_files(const ExitSettlementFiles& files);

// exitSettlementFiles.
BindingTable payroll_exit_bindings();

}  // namespace tavoro::db
