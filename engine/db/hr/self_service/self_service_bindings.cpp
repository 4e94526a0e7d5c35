/*
 * Connects the names of the self-service methods to the reads that answer them. Each name is
 * paired with a small adapter, and all adapters share one signature so that they fit one table. An
 * adapter ignores the parameters its read has no use for, passes on argument 0 where the read
 * takes one, and returns the read's result or error. Payslip and P9 reads give a file rather than
 * JSON, so their adapters serialize it as a last step.
 */
#include "db/hr/self_service/self_service_bindings.hpp"

#include "core/result.hpp"
#include "db/hr/self_service/self_service_reads.hpp"

namespace tavoro::db {
namespace {

// The dispatcher head has refused surplus arguments and checked the caller's
// link before any of these runs.
core::Result<core::Json> my_profile_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json>) {
  return my_profile(books);
}

core::Result<core::Json> my_home_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json>) {
  return my_home(books);
}

core::Result<core::Json> my_team_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json>) {
  return my_team(books);
}

core::Result<core::Json> my_team_calendar_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  return my_team_calendar(books, argument_at(args, 0));
}

core::Result<core::Json> my_payslips_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return my_payslips(books, argument_at(args, 0));
}

core::Result<core::Json> my_payslip_pdf_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  // A refusal returns from here with its own error, so only a file that was really produced is
  // serialized.
  const HrFile file = TAVORO_TRY(my_payslip_pdf(books, argument_at(args, 0)));
  return serialize_hr_file(file);
}

core::Result<core::Json> my_p9_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json> args) {
  const HrFile file = TAVORO_TRY(my_p9(books, argument_at(args, 0)));
  return serialize_hr_file(file);
}

}  // namespace

BindingTable hr_self_service_bindings() {
  // The array is static, so it outlives the call that returns it. Entries stand in byte order of
  // their names: "myP9" comes before "myPayslipPdf", and that before "myPayslips".
  static constexpr MethodBinding kBindings[] = {
      {"myHome", my_home_body},
      {"myP9", my_p9_body},
      {"myPayslipPdf", my_payslip_pdf_body},
      {"myPayslips", my_payslips_body},
      {"myProfile", my_profile_body},
      {"myTeam", my_team_body},
      {"myTeamCalendar", my_team_calendar_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
