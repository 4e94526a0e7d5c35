// payrollPayslip (two positional ids: the run and the employee) and payrollP9
// (a year and, optionally, one employee). Both read only.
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

using Args = std::span<const core::Json>;

core::Result<core::Json> payslip_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string employee_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  const PayslipData payslip = TAVORO_TRY(build_payslip(books, run_id, employee_id));
  return serialize_payslip(payslip);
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
      {"payrollP9", p9_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
