// The printed certificate and the record that it was issued.
#include <string>

#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/paper_money.hpp"
#include "db/hr/exits/certificate/certificate.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrCertificateIssued{"hr.certificate.issued", FieldClass::General};

// Lays out the printed text in its fixed order. An empty address or place of work still prints its
// label, so the lines above the jobs keep their number and place.
core::Result<std::vector<std::string>> certificate_lines(BooksContext& books,
                                                         const CertificateData& data) {
  std::vector<std::string> lines{"Employer: " + data.employer_name,
                                 "Postal address: " + data.employer_postal_address,
                                 "",
                                 "Employee: " + data.employee_name,
                                 "Continuous employment began: " + data.start_date,
                                 "Employment ended: " + data.end_date,
                                 "Usual place of employment: " + data.usual_place_of_work,
                                 "",
                                 "Nature of employment:"};
  for (const CertificateJob& job : data.jobs) {
    lines.push_back(job.from + " to " + job.to + ": " + job.title);
  }
  // The currency is looked up only when there are wages to print, so a certificate without them
  // does not depend on that read.
  if (data.wages) {
    const PaperMoney money = TAVORO_TRY(paper_money(books));
    lines.push_back("Wages at exit: " + money(*data.wages));
  }
  for (const char* line :
       {"", "Issued under section 51 of the Employment Act.", "",
        "Employer's signature: ____________________", "Date: ____________________"}) {
    lines.emplace_back(line);
  }
  return lines;
}

// The permission is checked before the exit is loaded, and redact_exit then fits the exit to what
// the caller may see.
core::Result<Exit> exit_as_hr_sees_it(BooksContext& books, std::string_view exit_id) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  return redact_exit(books, std::move(exit));
}

}  // namespace

core::Result<HrFile> certificate_of_service_pdf(BooksContext& books,
                                                const CertificateInput& input) {
  // The data comes through the same function as the on-screen certificate, so its permission
  // checks hold for the file too, and the two cannot differ in content.
  const CertificateData data = TAVORO_TRY(certificate_of_service(books, input));
  const std::vector<std::string> lines = TAVORO_TRY(certificate_lines(books, data));
  return hr_pdf_file("certificate-" + input.exit_id, "Certificate of service", lines);
}

core::Result<Exit> issue_certificate(BooksContext& books, std::string_view exit_id,
                                     std::string_view note) {
  // Read and checked inside the write: a second issue at the same moment finds
  // the first one's date, and a cancel committed first is seen as cancelled.
  std::optional<Exit> issued;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const Exit exit = TAVORO_TRY(load_exit(inner, exit_id));
    // An exit that already has a date skips the whole block, its status check included: the first
    // date stays, and the note of a second issue is not recorded.
    if (!exit.certificate_issued_on) {
      if (exit.status == ExitStatus::Draft || exit.status == ExitStatus::Cancelled) {
        return std::unexpected(
            core::invalid_input("Submit the exit before issuing its certificate"));
      }
      // The day is read once and used in the action, the exit row and the audit entry, so the
      // three agree even when midnight passes in between.
      const std::string today = TAVORO_TRY(books_today(inner));
      TAVORO_TRY(record_exit_action(inner, exit.id, "certificate",
                                    core::Json{{"issuedOn", today}, {"note", note}}));
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE exits SET certificate_issued_on=? WHERE id=?",
                             {today, exit.id}));
      TAVORO_TRY(write_audit_log(inner, kAuditHrCertificateIssued,
                                 core::Json{{"exitId", exit.id}, {"issuedOn", today}}));
    }
    // The exit is loaded again because the copy above was read before the update and still has no
    // date. If the caller lacks hr.view, that refusal becomes the result of the write.
    issued = TAVORO_TRY(exit_as_hr_sees_it(inner, exit.id));
    return {};
  }));
  // Success is returned from one place, after issued is set; every earlier way out carries an
  // error and leaves through TAVORO_TRY, so there is a value to move here.
  return std::move(*issued);
}

}  // namespace tavoro::db
