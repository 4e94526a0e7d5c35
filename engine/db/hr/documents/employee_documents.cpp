/*
 * Checks, stores, reads and archives employee documents in the employee_documents table. Both ways
 * to save end in one write transaction that settles the document's class from its kind, checks the
 * grants, upserts the row with its audit event and reads it back. The class drives access: it maps
 * to at most one extra grant, which callers can demand as an error or ask as a yes or no. Single
 * loads and lists share one row reader, so a stored value that doesn't read fails the same way in
 * both. Archiving sets a flag and leaves it to its caller to load and check the document first.
 */
#include "db/hr/documents/employee_documents.hpp"

#include <nlohmann/json.hpp>

#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/attachments/attachment_access.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrDocumentSaved{"hr.document.saved", FieldClass::Identity};
const AuditAction kAuditHrDocumentArchived{"hr.document.archived", FieldClass::Identity};

}  // namespace

// Sits in the namespace of EmployeeDocumentInput, where argument-dependent lookup can find it. The
// order matters as well as the names, since the input may come as a plain array of values. The
// class is parsed here, so an unknown word fails on reading, while the kind stays text until the
// save checks it.
constexpr auto record_fields(core::RecordTag<EmployeeDocumentInput>) {
  using R = EmployeeDocumentInput;
  return core::list_fields(core::member<&R::id, core::as_text>("id"),
                           core::member<&R::employee_id, core::as_text>("employeeId"),
                           core::member<&R::kind, core::as_text>("kind"),
                           core::member<&R::title, core::as_text>("title"),
                           core::member<&R::attachment_id, core::as_text>("attachmentId"),
                           core::member<&R::field_class, read_field_class>("fieldClass"),
                           core::member<&R::expires_on, core::as_date>("expiresOn"),
                           core::member<&R::employee_visible, core::as_bool>("employeeVisible"));
}

namespace {

// Counted in bytes, not letters: 120 letters of two bytes each make 240 and are refused.
constexpr std::size_t kMaxTitleBytes = 120;

// The update leaves out employee_id, archived and created_at: an edit can't move a document to
// another person, bring an archived one back or change when it was first filed.
constexpr std::string_view kUpsertDocument =
    "INSERT INTO employee_documents(id,employee_id,kind,title,attachment_id,field_class,"
    "expires_on,employee_visible,archived,created_at) VALUES(?,?,?,?,?,?,?,?,0,?) "
    "ON CONFLICT(id) DO UPDATE SET kind=excluded.kind,title=excluded.title,"
    "attachment_id=excluded.attachment_id,field_class=excluded.field_class,"
    "expires_on=excluded.expires_on,employee_visible=excluded.employee_visible";

// The classes a person may choose for a document of a kind that imposes none.
bool is_document_class(FieldClass field_class) {
  // Names each class and has no default, so a compiler that warns on unhandled enumerators points
  // here when a class is added.
  switch (field_class) {
    case FieldClass::General:
    case FieldClass::SensitivePersonal:
    case FieldClass::Identity:
    case FieldClass::Health:
    case FieldClass::Cases:
      return true;
    // Pay can still end up on a document, but only through a kind that imposes it.
    case FieldClass::Directory:
    case FieldClass::Personal:
    case FieldClass::Pay:
    case FieldClass::Bank:
      return false;
  }
  return false;
}

// Must run inside the caller's write transaction, so that the row and its audit event are kept or
// dropped together. It checks nothing itself.
core::Status write_employee_document(BooksContext& books, const std::string& id,
                                     const EmployeeDocumentInput& input) {
  // Used by an insert alone; on a conflict the stored created_at stays.
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection, kUpsertDocument,
      {SqlValue(id), SqlValue(input.employee_id), SqlValue(input.kind),
       SqlValue(std::string(trim_white_space(input.title))), SqlValue(input.attachment_id),
       SqlValue(std::string(field_class_word(input.field_class))),
       sql_optional_text(input.expires_on), SqlValue(std::int64_t{input.employee_visible ? 1 : 0}),
       SqlValue(now)}));
  // The detail holds ids and nothing of the title, kind or class.
  return write_audit_log(books, kAuditHrDocumentSaved,
                         core::Json{{"documentId", id}, {"employeeId", input.employee_id}});
}

}  // namespace

std::optional<FieldClass> imposed_document_class(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::NationalId:
    case DocumentKind::Passport:
    case DocumentKind::KraPin:
    case DocumentKind::Nssf:
    case DocumentKind::Sha:
    case DocumentKind::WorkPermit:
      return FieldClass::Identity;
    case DocumentKind::Medical:
    case DocumentKind::Disability:
      return FieldClass::Health;
    case DocumentKind::Succession:
      return FieldClass::SensitivePersonal;
    case DocumentKind::OfferLetter:
      return FieldClass::Pay;
    // These keep the class given in the input, which the save then limits to the ones
    // is_document_class accepts.
    case DocumentKind::Contract:
    case DocumentKind::Certificate:
    case DocumentKind::Letter:
    case DocumentKind::Other:
      return std::nullopt;
  }
  // Reached only by a value outside the enumerators.
  return std::nullopt;
}

core::Result<EmployeeDocumentInput> read_employee_document_input(const core::Json& argument) {
  return core::read_checked_record<EmployeeDocumentInput>(argument);
}

// Ends in hr.sensitive for whatever isn't named above it, so a class added later is guarded until
// someone decides otherwise.
std::optional<std::string_view> document_class_grant(FieldClass field_class) {
  if (field_class == FieldClass::General) return std::nullopt;
  if (field_class == FieldClass::Pay) return kPayrollViewGrant;
  return kHrSensitiveGrant;
}

core::Status require_document_class_grant(const BooksContext& books,
                                          const EmployeeDocument& document) {
  const auto grant = document_class_grant(document.input.field_class);
  // A default Status is success: a general document asks for nothing beyond the method's own
  // grant.
  return grant ? require_hr_permission(books, *grant) : core::Status{};
}

// The same rule as require_document_class_grant, but as a plain answer, for leaving a document out
// without failing the call.
bool document_class_shown(const BooksContext& books, const EmployeeDocument& document) {
  const auto grant = document_class_grant(document.input.field_class);
  return !grant || hr_permission_held(books, *grant);
}

namespace {

// Whether the save demands the grant of the class being saved. The check on an already stored
// document doesn't depend on it.
enum class ClassGrant : std::uint8_t { Asked, NotAsked };

// The order of the steps decides which message a caller gets when several things are wrong, and
// the class must be settled before the grant for it can be looked up.
core::Result<EmployeeDocument> save_document_in_write(BooksContext& books,
                                                      const EmployeeDocumentInput& given,
                                                      ClassGrant class_grant) {
  // A copy, because an imposed class replaces the given one below.
  EmployeeDocumentInput input = given;
  // Called for its failure only: an unknown employee ends the save here.
  TAVORO_TRY(load_employee(books, input.employee_id));
  const std::optional<DocumentKind> kind =
      core::parse_enum_word<DocumentKind>(kDocumentKindWords, input.kind);
  if (!kind) return std::unexpected(core::invalid_input("Choose a document kind"));
  const std::optional<FieldClass> imposed = imposed_document_class(*kind);
  // Overrides without complaint: a medical document sent as "pay" becomes health and from here on
  // needs hr.sensitive, not payroll.view.
  if (imposed) input.field_class = *imposed;
  // Measured before trimming, so spaces count: 115 one-byte letters with 10 spaces around them
  // make 125 bytes and are refused.
  if (input.title.size() > kMaxTitleBytes) {
    return std::unexpected(core::invalid_input(core::kTextTooLong));
  }
  // A title of blanks is empty once trimmed. The trimmed form is what gets stored.
  if (trim_white_space(input.title).empty()) {
    return std::unexpected(core::invalid_input("Enter a title of up to 120 characters"));
  }
  // A permit or a certificate may well run on past the service.
  TAVORO_TRY(check_optional_hr_date_room(input.expires_on, "Choose an expiry date"));
  // Skipped for an imposed class, since otherwise an offer letter would be refused for the pay
  // class its own kind gave it.
  if (!imposed && !is_document_class(input.field_class)) {
    return std::unexpected(
        core::invalid_input("Choose general, sensitive personal, identity, health or cases"));
  }
  // This is the grant for the class the document will have. The one for the class it has now is
  // checked further down, and an update has to pass both.
  const auto grant = document_class_grant(input.field_class);
  if (grant && class_grant == ClassGrant::Asked) {
    TAVORO_TRY(require_hr_permission(books, *grant));
  }
  // False both for a file the book keeps outside people files and for an id with no file, so the
  // two get the same message.
  const bool hr_file = TAVORO_TRY(attachment_is_hr(books, input.attachment_id));
  if (!hr_file) return std::unexpected(core::invalid_input("Upload the file first"));
  std::string id;
  if (input.id) {
    // Fails when there is no such document, so a caller can't create one under an id of their own
    // choosing.
    const EmployeeDocument stored = TAVORO_TRY(load_employee_document(books, *input.id));
    // The upsert never changes employee_id, so without this check the row would stay with its old
    // owner while the audit event named the new one.
    if (stored.input.employee_id != input.employee_id) {
      return std::unexpected(core::invalid_input("This document belongs to someone else"));
    }
    // Making a guarded document general still needs the grant it was kept under.
    TAVORO_TRY(require_document_class_grant(books, stored));
    id = *input.id;
  } else {
    id = TAVORO_TRY(new_id(books));
  }
  TAVORO_TRY(write_employee_document(books, id, input));
  // Read back instead of built from the input, so the reply carries the trimmed title, the first
  // created_at and the archived flag as stored.
  return load_employee_document(books, id);
}

// The stored document and its class are read inside the write, so a document
// guarded meanwhile is never overwritten on the grant of its old class.
core::Result<EmployeeDocument> save_employee_document(BooksContext& books,
                                                      const EmployeeDocumentInput& given,
                                                      ClassGrant class_grant) {
  return write_transaction_returning<EmployeeDocument>(books, [&](BooksContext& inner) {
    return save_document_in_write(inner, given, class_grant);
  });
}

}  // namespace

core::Result<EmployeeDocument> check_employee_document(BooksContext& books,
                                                       const EmployeeDocumentInput& input) {
  // The entry for a person's own save, so the caller must hold the grant of the resulting class.
  return save_employee_document(books, input, ClassGrant::Asked);
}

core::Result<EmployeeDocument> file_made_document(BooksContext& books,
                                                  const EmployeeDocumentInput& input) {
  EmployeeDocumentInput made = input;
  // Without an id the save can only insert. That matters because the grant isn't asked: a leftover
  // id would turn this into an update of an existing document.
  made.id.reset();
  return save_employee_document(books, made, ClassGrant::NotAsked);
}

// Finds archived documents too and checks no grant; both are left to the caller.
core::Result<EmployeeDocument> load_employee_document(BooksContext& books,
                                                      std::string_view document_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM employee_documents WHERE id=?",
                                 {SqlValue(std::string(document_id))}));
  if (!row) return std::unexpected(core::not_found("Document not found"));
  return read_employee_document_row(*row);
}

core::Result<EmployeeDocument> read_employee_document_row(const RowMap& row) {
  // Copies the text out, so the document doesn't depend on the row after this returns.
  const auto text_of = [&row](std::string_view column) -> core::Result<std::string> {
    const std::string_view text = TAVORO_TRY(row_str(row, column));
    return std::string(text);
  };
  EmployeeDocument document;
  document.id = TAVORO_TRY(text_of("id"));
  // An id that isn't well formed is treated as damaged storage, not as a document that wasn't
  // found.
  if (!core::check_identifier(document.id)) return std::unexpected(core::storage_error());
  EmployeeDocumentInput& input = document.input;
  // Filled in so that a loaded input, if saved again, updates this document instead of adding
  // another.
  input.id = document.id;
  input.employee_id = TAVORO_TRY(text_of("employee_id"));
  input.kind = TAVORO_TRY(text_of("kind"));
  input.title = TAVORO_TRY(text_of("title"));
  input.attachment_id = TAVORO_TRY(text_of("attachment_id"));
  input.field_class = TAVORO_TRY(row_word<FieldClass>(row, "field_class", kFieldClassWords));
  const std::optional<std::string> expires = TAVORO_TRY(row_text(row, "expires_on"));
  // A null date stays unset, but a stored date that doesn't parse fails the whole row.
  if (expires) input.expires_on = TAVORO_TRY(core::parse_iso_date(*expires));
  const std::int64_t visible = TAVORO_TRY(row_int(row, "employee_visible"));
  input.employee_visible = visible != 0;
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  document.archived = archived != 0;
  document.created_at = TAVORO_TRY(text_of("created_at"));
  return document;
}

// One unreadable row fails the entire list, so a damaged document is never silently missing from
// it.
core::Result<std::vector<EmployeeDocument>> list_employee_documents(BooksContext& books,
                                                                    std::string_view employee_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT * FROM employee_documents WHERE employee_id=? ORDER BY created_at,id",
                     {SqlValue(std::string(employee_id))}));
  std::vector<EmployeeDocument> documents;
  documents.reserve(rows.size());
  for (const RowMap& row : rows) {
    EmployeeDocument document = TAVORO_TRY(read_employee_document_row(row));
    documents.push_back(std::move(document));
  }
  return documents;
}

core::Result<std::vector<EmployeeDocument>> my_visible_documents(BooksContext& books,
                                                                 std::string_view employee_id) {
  std::vector<EmployeeDocument> documents = TAVORO_TRY(list_employee_documents(books, employee_id));
  // Removes in place and keeps the order. The class isn't looked at: a health document marked
  // visible is shown to its employee.
  std::erase_if(documents, [](const EmployeeDocument& document) {
    return document.archived || !document.input.employee_visible;
  });
  return documents;
}

// Doesn't test whether a row matched: an unknown id would change nothing yet still log the event,
// which is why the caller has to load the document first.
core::Status write_document_archive(BooksContext& books, std::string_view document_id) {
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE employee_documents SET archived=1 WHERE id=?",
                           {SqlValue(std::string(document_id))}));
    // Logged on each call, so archiving the same document twice leaves two events.
    return write_audit_log(inner, kAuditHrDocumentArchived,
                           core::Json{{"documentId", std::string(document_id)}});
  });
}

// The inner object uses the same eight names as record_fields, so the two must change together for
// a reply to still match what a save reads.
core::Json serialize_employee_document(const EmployeeDocument& document) {
  const EmployeeDocumentInput& input = document.input;
  core::Json stored = core::Json::object();
  stored["id"] = document.id;
  stored["employeeId"] = input.employee_id;
  stored["kind"] = input.kind;
  stored["title"] = input.title;
  stored["attachmentId"] = input.attachment_id;
  stored["fieldClass"] = std::string(field_class_word(input.field_class));
  // Written as null when there is no date, so the key is present in each reply.
  stored["expiresOn"] = input.expires_on ? core::Json(*input.expires_on) : core::Json(nullptr);
  stored["employeeVisible"] = input.employee_visible;
  core::Json reply = core::Json::object();
  reply["id"] = document.id;
  reply["input"] = std::move(stored);
  reply["archived"] = document.archived;
  reply["createdAt"] = document.created_at;
  return reply;
}

}  // namespace tavoro::db
