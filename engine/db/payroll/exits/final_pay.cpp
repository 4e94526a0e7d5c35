// The files of a settled exit: its final payslip and the P9 card of the year of
// its last day, built from the posted final pay run.
#include "db/payroll/exits/final_pay.hpp"

#include <atomic>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/payslips/payslips.hpp"

namespace tavoro::db {
namespace {

// The loader in place until HR installs one. It keeps g_exit_loader from ever being null, so
// load_payroll_exit can call it without a check.
core::Result<PayrollExit> no_exits(BooksContext&, std::string_view) {
  return std::unexpected(core::not_found("Exit not found"));
}

// Installed once when HR's methods are gathered; the same for every book.
std::atomic<PayrollExitLoader> g_exit_loader{&no_exits};

bool non_empty(const std::optional<std::string>& text) {
  return text.has_value() && !text->empty();
}

core::Result<core::Json> exit_files_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  // The id is read before any grant is asked about, so an argument that is not text is refused as
  // such, whoever calls.
  const std::string exit_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const ExitSettlementFiles files = TAVORO_TRY(exit_final_pay_files(books, exit_id));
  return serialize_exit_settlement_files(files);
}

}  // namespace

void install_payroll_exit_loader(PayrollExitLoader loader) {
  g_exit_loader.store(loader ? loader : &no_exits);
}

core::Result<PayrollExit> load_payroll_exit(BooksContext& books, std::string_view exit_id) {
  return g_exit_loader.load()(books, exit_id);
}

core::Json serialize_pdf_file(const PayrollPdfFile& file) {
  core::Json bytes = core::Json::array();
  // A plain char may be signed: without the cast the byte 0xE2 could be written as -30 instead of
  // 226.
  for (const char c : file.bytes) bytes.push_back(static_cast<unsigned char>(c));
  core::Json out = core::Json::object();
  out["name"] = file.name;
  out["mime"] = file.mime;
  out["bytes"] = std::move(bytes);
  return out;
}

core::Result<ExitSettlementFiles> exit_final_pay_files(BooksContext& books,
                                                       std::string_view exit_id) {
  // Comes before the exit is loaded, so a caller without the grant gets the same refusal whether
  // or not the id exists.
  TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  const PayrollExit exit = TAVORO_TRY(load_payroll_exit(books, exit_id));
  if (exit.status != PayrollExitStatus::Settled) {
    return std::unexpected(
        core::invalid_input("Post final pay before downloading its payslip and P9"));
  }
  // A settled exit without a run is a fault in the stored data, not in what the caller entered,
  // hence the storage error.
  if (!exit.payroll_run_id) return std::unexpected(core::storage_error());
  const std::string& run_id = *exit.payroll_run_id;

  const PayslipData payslip = TAVORO_TRY(build_payslip(books, run_id, exit.employee_id));
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  const std::vector<std::string> payslip_lines = payslip_text_lines(payslip, money);

  // Builds the year from the first four characters of the last day: 2026-03-20 goes through 2, 20
  // and 202 to 2026. A shorter text or a character that is no digit ends in a storage error; the
  // rest of the date is not looked at.
  std::uint32_t year = 0;
  const std::string_view year_text = std::string_view(exit.last_day).substr(0, 4);
  if (year_text.size() != 4) return std::unexpected(core::storage_error());
  for (const char c : year_text) {
    if (c < '0' || c > '9') return std::unexpected(core::storage_error());
    year = year * 10 + static_cast<std::uint32_t>(c - '0');
  }
  const PayrollP9 p9 = TAVORO_TRY(payroll_p9_rows(books, year, exit.employee_id));
  // Must precede front(), which is undefined on an empty list.
  if (p9.employees.empty()) return std::unexpected(core::storage_error());
  const std::vector<std::string> card_lines = p9_card_text_lines(p9.employees.front(), money);

  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.employee_id));
  const EmployeeInput& record = employee.data;
  // One filled field of the five is enough; a field that is present but empty counts as missing.
  const bool channel = non_empty(record.personal_email) || non_empty(record.email) ||
                       non_empty(record.work_email) || non_empty(record.personal_phone) ||
                       non_empty(record.phone);
  const std::string year_name = std::string(year_text);
  return ExitSettlementFiles{
      .payslip = {.name = "final-payslip-" + run_id + ".pdf",
                  .mime = "application/pdf",
                  .bytes = payroll_text_pdf("Final payslip", payslip_lines)},
      .p9 = {.name = "p9-" + year_name + ".pdf",
             .mime = "application/pdf",
             .bytes = payroll_text_pdf("P9 tax deduction card " + year_name, card_lines)},
      .delivery_queued = channel};
}

core::Json serialize_exit_settlement_files(const ExitSettlementFiles& files) {
  core::Json out = core::Json::object();
  out["payslip"] = serialize_pdf_file(files.payslip);
  out["p9"] = serialize_pdf_file(files.p9);
  out["deliveryQueued"] = files.delivery_queued;
  return out;
}

BindingTable payroll_exit_bindings() {
  // Static, so the table stays valid after the function returns.
  static constexpr MethodBinding kBindings[] = {{"exitSettlementFiles", exit_files_body}};
  return kBindings;
}

}  // namespace tavoro::db
