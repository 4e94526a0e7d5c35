/*
 * Turns calls that arrive by method name into typed calls on the dues, letter and certificate
 * code, and turns the results back into JSON. Each body reads its first argument, runs one
 * operation and serializes what comes back. TAVORO_TRY leaves a body at the first failure and
 * passes that error on, so nothing is serialized for a call that failed.
 */
#include "db/hr/exits/dues/exit_dues_bindings.hpp"

#include <string>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/exits/certificate/certificate.hpp"
#include "db/hr/exits/dues/exit_letter.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kPayView = "payroll.view";

// The argument carries the terms of the exit itself rather than an id, so the figures follow what
// the caller sends. An argument that can't be read fails before the permission is looked at.
core::Result<core::Json> preview_final_dues_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const ExitInput input = TAVORO_TRY(read_exit_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPayView));
  const FinalDues dues = TAVORO_TRY(compute_final_dues(books, input));
  return serialize_final_dues(dues);
}

core::Result<core::Json> exit_letter_pdf_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // Here the argument is the id of a stored exit, since the letter prints dues already kept on it.
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kPayView));
  const HrFile file = TAVORO_TRY(exit_letter_pdf(books, id));
  return serialize_hr_file(file);
}

core::Result<core::Json> certificate_data_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const CertificateInput input = TAVORO_TRY(read_certificate_input(argument_at(args, 0)));
  const CertificateData data = TAVORO_TRY(certificate_of_service(books, input));
  return serialize_certificate_data(data);
}

core::Result<core::Json> certificate_pdf_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const CertificateInput input = TAVORO_TRY(read_certificate_input(argument_at(args, 0)));
  const HrFile file = TAVORO_TRY(certificate_of_service_pdf(books, input));
  return serialize_hr_file(file);
}

// The permission and the feature switch are both settled before issue_certificate runs, so a
// refusal leaves the exit as it was. A missing note is passed on as empty text.
core::Result<core::Json> issue_certificate_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  TAVORO_TRY(feature_enabled(books, "hr"));
  const Exit exit = TAVORO_TRY(issue_certificate(books, action.id, action.note.value_or("")));
  return serialize_exit(exit);
}

}  // namespace

BindingTable hr_exit_dues_bindings() {
  // Static, so the array outlives the call and a table that refers to it stays valid.
  static constexpr MethodBinding kBindings[] = {
      {"certificateOfServiceData", certificate_data_body},
      {"certificateOfServicePdf", certificate_pdf_body},
      {"exitLetterPdf", exit_letter_pdf_body},
      {"issueCertificate", issue_certificate_body},
      {"previewFinalDues", preview_final_dues_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
