/*
 * Answers the calls on employee documents, HR attachments and revealed fields: a body reads its
 * argument, runs the domain functions and serializes what they return. The HR document calls take
 * an id from the argument and go by the grant for the document's class, while the employee's own
 * calls find the employee through `linked_employee_id`. The first failing step ends a call, so the
 * order of steps decides both which error the caller gets and what has been written by then. The
 * bodies are private to this unit and are reached through the table at its end.
 */
#include "db/hr/documents/documents_bindings.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/documents/employee_documents.hpp"
#include "db/hr/documents/field_reveal.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// The document, once the caller may see its class.
core::Result<EmployeeDocument> load_visible_document(BooksContext& books,
                                                     const core::Json& argument) {
  const std::string id = TAVORO_TRY(require_text_value(argument));
  // The document has to be loaded before the grant can be checked, because the class is a property
  // of the document. An id that cannot be loaded therefore gives the load error, whatever the
  // caller's grants are.
  EmployeeDocument document = TAVORO_TRY(load_employee_document(books, id));
  TAVORO_TRY(require_document_class_grant(books, document));
  return document;
}

core::Json documents_json(const std::vector<EmployeeDocument>& documents) {
  core::Json reply = core::Json::array();
  for (const EmployeeDocument& document : documents) {
    reply.push_back(serialize_employee_document(document));
  }
  return reply;
}

core::Result<core::Json> save_employee_document_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const EmployeeDocumentInput input =
      TAVORO_TRY(read_employee_document_input(argument_at(args, 0)));
  const EmployeeDocument saved = TAVORO_TRY(check_employee_document(books, input));
  return serialize_employee_document(saved);
}

core::Result<core::Json> archive_employee_document_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  // The grant is checked as part of loading, so a caller who may not see the document's class
  // cannot archive it either.
  const EmployeeDocument document = TAVORO_TRY(load_visible_document(books, argument_at(args, 0)));
  TAVORO_TRY(write_document_archive(books, document.id));
  return core::Json(nullptr);
}

core::Result<core::Json> employee_document_file_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const EmployeeDocument document = TAVORO_TRY(load_employee_document(books, id));
  // Called only for its failure; the record itself is not used. This extra step between loading
  // and the grant check is why the body does not go through `load_visible_document`.
  TAVORO_TRY(load_employee(books, document.input.employee_id));
  TAVORO_TRY(require_document_class_grant(books, document));
  const HrFile file =
      TAVORO_TRY(read_document_file(books, document.input.attachment_id, document.input.title));
  return serialize_hr_file(file);
}

core::Result<core::Json> add_hr_attachment_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const HrAttachmentInput input = TAVORO_TRY(read_hr_attachment_input(argument_at(args, 0)));
  // Stands before the store, so a caller without the permission leaves no attachment behind. The
  // input is read first, so a malformed one gets its own error even without the permission.
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  const std::string id = TAVORO_TRY(store_hr_attachment(books, input));
  return core::Json{{"id", id}};
}

core::Result<core::Json> employee_documents_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string employee_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // The loaded record is dropped. The call is here so that an unknown employee id gives an error
  // and not an empty list, which would look like an employee without documents.
  TAVORO_TRY(load_employee(books, employee_id));
  // Not const, because the documents the caller may not see are erased from it in place.
  std::vector<EmployeeDocument> kept = TAVORO_TRY(list_employee_documents(books, employee_id));
  // Left out, not masked: a caller without the grant learns nothing of them.
  std::erase_if(kept, [&books](const EmployeeDocument& document) {
    return !document_class_shown(books, document);
  });
  return documents_json(kept);
}

core::Result<core::Json> my_documents_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json>) {
  // The id comes from the session and not from an argument, so a caller has no way to name another
  // employee here.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const std::vector<EmployeeDocument> documents =
      TAVORO_TRY(my_visible_documents(books, employee_id));
  return documents_json(documents);
}

core::Result<core::Json> my_document_file_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // A caller without a linked employee gets the NOT_LINKED error before any document is looked up.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  // Kept as a result and not unwrapped with TAVORO_TRY, because a failed load must give the same
  // answer as a document that belongs to someone else, is hidden from the employee or is archived.
  // The test for failure comes first in the condition, since the other tests read the document.
  auto document = load_employee_document(books, id);
  // One answer for every document that is not the caller's to see, so nothing
  // is learnt of other people's files.
  if (!document || document->input.employee_id != employee_id ||
      !document->input.employee_visible || document->archived) {
    return std::unexpected(core::not_found("Document not found"));
  }
  const HrFile file =
      TAVORO_TRY(read_document_file(books, document->input.attachment_id, document->input.title));
  return serialize_hr_file(file);
}

core::Result<core::Json> add_my_attachment_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const HrAttachmentInput input = TAVORO_TRY(read_hr_attachment_input(argument_at(args, 0)));
  // Only the check matters here, so the id is dropped. Without a linked employee the call ends
  // before anything is stored.
  TAVORO_TRY(linked_employee_id(books));
  const std::string id = TAVORO_TRY(store_hr_attachment(books, input));
  return core::Json{{"id", id}};
}

core::Result<core::Json> reveal_employee_field_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const RevealEmployeeFieldInput input = TAVORO_TRY(read_reveal_input(argument_at(args, 0)));
  const std::string value = TAVORO_TRY(reveal_employee_field(books, input));
  // The reply is the bare value as a JSON string, with no object around it.
  return core::Json(value);
}

core::Result<core::Json> field_reveal_report_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  // The report reads a query object; null is not one.
  if (argument.is_null()) return std::unexpected(core::fields_error());
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument));
  const std::vector<FieldReveal> reveals = TAVORO_TRY(field_reveal_report(books, query));
  core::Json reply = core::Json::array();
  // With no reveals to report, the reply is still an array, just an empty one.
  for (const FieldReveal& reveal : reveals) reply.push_back(serialize_field_reveal(reveal));
  return reply;
}

}  // namespace

BindingTable hr_documents_bindings() {
  // Static, so the array is still there after the function returns. Each name is what a client
  // calls, so renaming a body is harmless while renaming an entry changes the interface.
  static constexpr MethodBinding kBindings[] = {
      {"addHrAttachment", add_hr_attachment_body},
      {"addMyAttachment", add_my_attachment_body},
      {"archiveEmployeeDocument", archive_employee_document_body},
      {"employeeDocumentFile", employee_document_file_body},
      {"employeeDocuments", employee_documents_body},
      {"fieldRevealReport", field_reveal_report_body},
      {"myDocumentFile", my_document_file_body},
      {"myDocuments", my_documents_body},
      {"revealEmployeeField", reveal_employee_field_body},
      {"saveEmployeeDocument", save_employee_document_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
