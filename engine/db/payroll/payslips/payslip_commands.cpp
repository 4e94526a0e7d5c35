// payrollPayslip (two positional ids: the run and the employee), payrollRunPayslips
// (a run and the page of its employees wanted) and payrollP9 (a year and,
// optionally, one employee). All read only.
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/payroll/payslips/payslips.hpp"

namespace tavoro::db {
namespace {

struct P9Input {
  std::uint16_t year = 0;
  std::optional<std::string> employee_id{};
};

constexpr auto record_fields(core::RecordTag<P9Input>) {
  using R = P9Input;
  return core::list_fields(core::member<&R::year, core::as_int<std::uint16_t>>("year"),
                           core::member<&R::employee_id, core::as_optional<core::as_identifier>>(
                               "employeeId", core::Presence::Optional));
}

// A page is bounded so that a run of thousands is printed in replies of a size
// every host carries, each still reading the run only once.
constexpr std::uint32_t kMaxPayslipsPerPage = 500;

struct PayslipPage {
  std::optional<std::uint32_t> offset{};
  std::uint32_t limit = 0;
};

constexpr auto record_fields(core::RecordTag<PayslipPage>) {
  using R = PayslipPage;
  return core::fields(core::member<&R::offset, core::as_int<std::uint32_t>>("offset"),
                      core::member<&R::limit, core::as_int<std::uint32_t>>("limit"));
}

using Args = std::span<const core::Json>;

core::Result<core::Json> payslip_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string employee_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  PayslipData payslip = TAVORO_TRY(build_payslip(books, run_id, employee_id));
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  return payslip_reply(std::move(payslip), caller_grants(books), money);
}

core::Result<core::Json> run_payslips_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PayslipPage page = TAVORO_TRY(core::read_checked_record<PayslipPage>(argument_at(args, 1)));
  if (page.limit < 1 || page.limit > kMaxPayslipsPerPage) {
    return std::unexpected(core::invalid_input("Ask for 1 to 500 payslips at a time"));
  }
  RunPayslips found =
      TAVORO_TRY(build_run_payslips(books, run_id, page.offset.value_or(0), page.limit));
  core::Json payslips = core::Json::array();
  const GrantQuestion holds = caller_grants(books);
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  for (PayslipData& payslip : found.payslips) {
    payslips.push_back(payslip_reply(std::move(payslip), holds, money));
  }
  return core::Json{{"payslips", std::move(payslips)}, {"employees", found.employees}};
}

core::Result<core::Json> p9_body(BooksContext& books, std::string_view, Args args) {
  const P9Input input = TAVORO_TRY(core::read_checked_record<P9Input>(argument_at(args, 0)));
  const PayrollP9 p9 = TAVORO_TRY(payroll_p9_rows(books, input.year, input.employee_id));
  return serialize_payroll_p9(p9);
}

}  // namespace

BindingTable payroll_payslip_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"payrollPayslip", payslip_body},
      {"payrollRunPayslips", run_payslips_body},
      {"payrollP9", p9_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
