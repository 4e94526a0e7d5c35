// A certificate HR records by hand, with its file kept as one of the
// employee's documents, and its archiving.
#include <nlohmann/json.hpp>

#include <optional>

#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/documents/employee_documents.hpp"
#include "db/hr/training/training.hpp"
#include "db/hr/training/training_steps.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Saves a certificate entered by hand and archives one, each inside a write transaction that ends
// with an audit entry and a fresh read of the row. A save runs its checks first, then settles the
// id, then the linked document, and writes the certificate last, because the row needs both ids. A
// refused input therefore returns before the document step is reached. Both operations answer with
// what load_training_certificate reads back, so the caller also gets the joined employee name and
// attachment.
const AuditAction kAuditHrTrainingCertificateSaved{"hr.training.certificate.saved",
                                                   FieldClass::General};
const AuditAction kAuditHrTrainingCertificateArchived{"hr.training.certificate.archived",
                                                      FieldClass::General};

// The stored certificate of the input's id, none for a new one.
core::Result<std::optional<TrainingCertificate>> check_certificate_input(
    BooksContext& books, const TrainingCertificateInput& input) {
  // The employee is loaded for the check alone: the record is dropped, and an error from the load
  // ends the save.
  TAVORO_TRY(load_employee(books, input.employee_id));
  TAVORO_TRY(check_required_text(input.title, kTrainingTitleBytes, "Name the certificate"));
  // The course is optional, but one that is named must exist. An archived course passes, as the
  // load does not look at that flag.
  if (input.course_id) TAVORO_TRY(load_training_course(books, *input.course_id));
  // A certificate may be gained before the hire and outlast the service: the
  // calendar's room is its only bound.
  TAVORO_TRY(check_hr_date_room(input.issued_on, "Choose an issue date"));
  TAVORO_TRY(check_optional_hr_date_room(input.expires_on, "Choose an expiry date"));
  // Expiry on the issue date itself is allowed: issued 2024-05-10 and expiring 2024-05-10 passes,
  // expiring 2024-05-09 is refused.
  if (input.expires_on && *input.expires_on < input.issued_on) {
    return std::unexpected(core::invalid_input("A certificate expires after it was issued"));
  }
  const std::string today = TAVORO_TRY(books_today(books));
  // Dates are compared as text, which agrees with the calendar as long as they are written year
  // first at a fixed width. Today itself passes.
  if (input.issued_on > today) {
    return std::unexpected(core::invalid_input("A certificate is issued today or earlier"));
  }
  if (!input.id) return std::nullopt;
  TrainingCertificate stored = TAVORO_TRY(load_training_certificate(books, *input.id));
  // The update in save_training_certificate never changes employee_id. Without this check a save
  // naming another person would leave the certificate with its owner but handle its document under
  // the other person's id.
  if (stored.employee_id != input.employee_id) {
    return std::unexpected(core::invalid_input("This certificate belongs to someone else"));
  }
  // An archived certificate is returned like any other, so it can still be edited, and it stays
  // archived afterwards.
  return stored;
}

// A new file replaces the one of the document already linked, so a certificate
// keeps one document however often it is saved.
core::Result<std::optional<std::string>> certificate_document(
    BooksContext& books, const TrainingCertificateInput& input,
    const std::optional<TrainingCertificate>& stored) {
  // Empty for a new certificate and for a stored one that has had no file so far.
  const std::optional<std::string> linked = stored ? stored->document_id : std::nullopt;
  // Without a new attachment the present link is handed back unchanged, so saving only a title or
  // a date does not lose the file.
  if (!input.attachment_id) return linked;
  // Passing the linked id is what makes this a replacement; with no link the id is empty and the
  // document is a new one. Its expiry is left unset, since the certificate row carries that date
  // itself.
  const EmployeeDocument document =
      TAVORO_TRY(check_employee_document(books, EmployeeDocumentInput{
                                                    .id = linked,
                                                    .employee_id = input.employee_id,
                                                    .kind = "certificate",
                                                    .title = training_trimmed(input.title),
                                                    .attachment_id = *input.attachment_id,
                                                    .field_class = FieldClass::General,
                                                    .expires_on = std::nullopt,
                                                    .employee_visible = true,
                                                }));
  return document.id;
}

}  // namespace

core::Result<TrainingCertificate> save_training_certificate(BooksContext& books,
                                                            const TrainingCertificateInput& input) {
  return write_transaction_returning<TrainingCertificate>(
      books, [&](BooksContext& inner) -> core::Result<TrainingCertificate> {
        // The checks run inside the transaction, so the stored row they return is read in the same
        // unit of work that updates it.
        const std::optional<TrainingCertificate> stored =
            TAVORO_TRY(check_certificate_input(inner, input));
        std::string id;
        // An id given by the caller was already found by check_certificate_input, so the statement
        // below takes its update branch. A new id takes the insert branch.
        if (input.id) {
          id = *input.id;
        } else {
          id = TAVORO_TRY(new_id(inner));
        }
        // One reading of the clock fills both created_at and updated_at on insert; on update only
        // updated_at takes it.
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        const std::optional<std::string> document =
            TAVORO_TRY(certificate_document(inner, input, stored));
        // An update keeps whose it is, the session that issued it, whether it
        // is archived and when it was first made.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO training_certificates(id,employee_id,course_id,session_id,title,"
            "issued_on,expires_on,document_id,archived,created_at,updated_at) "
            "VALUES(?,?,?,NULL,?,?,?,?,0,?,?) ON CONFLICT(id) DO UPDATE SET "
            "course_id=excluded.course_id,title=excluded.title,issued_on=excluded.issued_on,"
            "expires_on=excluded.expires_on,document_id=excluded.document_id,"
            "updated_at=excluded.updated_at",
            {SqlValue(id), SqlValue(input.employee_id), sql_optional_text(input.course_id),
             SqlValue(training_trimmed(input.title)), SqlValue(input.issued_on),
             sql_optional_text(input.expires_on), sql_optional_text(document), SqlValue(now),
             SqlValue(now)}));
        // The entry holds the two ids and leaves out the title and dates.
        TAVORO_TRY(
            write_audit_log(inner, kAuditHrTrainingCertificateSaved,
                            core::Json{{"certificateId", id}, {"employeeId", input.employee_id}}));
        return load_training_certificate(inner, id);
      });
}

core::Result<TrainingCertificate> archive_training_certificate(BooksContext& books,
                                                               std::string_view id,
                                                               std::string_view note) {
  TAVORO_TRY(check_text_limit(note, kTrainingActionNoteBytes));
  return write_transaction_returning<TrainingCertificate>(
      books, [&](BooksContext& inner) -> core::Result<TrainingCertificate> {
        // Archiving again, here or by the other writer a moment ago, changes
        // nothing and records nothing.
        const TrainingCertificate certificate = TAVORO_TRY(load_training_certificate(inner, id));
        if (certificate.archived) return certificate;
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // The condition on archived repeats the check above within the statement, so an archived
        // row would keep its first updated_at.
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE training_certificates SET archived=1,updated_at=? WHERE "
                               "id=? AND archived=0",
                               {SqlValue(now), SqlValue(certificate.id)}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrTrainingCertificateArchived,
                                   core::Json{{"certificateId", certificate.id}}));
        // Read again because the copy loaded above still shows the state before the update.
        return load_training_certificate(inner, certificate.id);
      });
}

}  // namespace tavoro::db
