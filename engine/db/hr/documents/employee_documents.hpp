// An employee's documents: identity papers, registrations, contracts,
// certificates, medical papers and letters, each a people file with the
// sensitivity class that decides who may open it and whether the employee sees
// it in self-service. Documents are archived, never deleted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/views/field_classes.hpp"

namespace tavoro::db {

enum class DocumentKind : std::uint8_t {
  NationalId,
  Passport,
  KraPin,
  Nssf,
  Sha,
  Contract,
  OfferLetter,
  Certificate,
  Medical,
  WorkPermit,
  Disability,
  Succession,
  Letter,
  Other,
};
inline constexpr std::array<std::string_view, 14> kDocumentKindWords{
    "national_id", "passport",     "kra_pin",     "nssf",    "sha",
    "contract",    "offer_letter", "certificate", "medical", "work_permit",
    "disability",  "succession",   "letter",      "other"};

// The class a kind imposes on its documents, whatever the input says; none for
// the kinds that keep the input's class. An offer letter states the pay, so it
// is kept as pay, which no one may choose for a document of another kind.
std::optional<FieldClass> imposed_document_class(DocumentKind kind);

struct EmployeeDocumentInput {
  std::optional<std::string> id;
  std::string employee_id;
  std::string kind;  // checked against the kinds by the save
  std::string title;
  std::string attachment_id;
  FieldClass field_class = FieldClass::General;
  std::optional<std::string> expires_on;
  bool employee_visible = false;
};

struct EmployeeDocument {
  std::string id;
  EmployeeDocumentInput input;
  bool archived = false;
  std::string created_at;
};

// The argument of saveEmployeeDocument: an object, or its eight values in order.
core::Result<EmployeeDocumentInput> read_employee_document_input(const core::Json& argument);

// The grant a document's class needs beside the method's own to open, change or
// archive it: none for general, payroll.view for pay, hr.sensitive for the rest.
std::optional<std::string_view> document_class_grant(FieldClass field_class);

// HR_FORBIDDEN unless the caller holds the grant of the document's class.
core::Status require_document_class_grant(const BooksContext& books,
                                          const EmployeeDocument& document);

// Whether the caller holds the grant of the document's class.
bool document_class_shown(const BooksContext& books, const EmployeeDocument& document);

// Checks the input and the caller's grant for its class, then saves it in one
// write with its audit event and reads it back. See the failures on each step
// in the implementation.
core::Result<EmployeeDocument> check_employee_document(BooksContext& books,
                                                       const EmployeeDocumentInput& input);

// The same checks and save for a new document the book made itself, without
// the grant of its class: a hire files the offer letter with its pay even when
// the person hiring may not see pay.
core::Result<EmployeeDocument> file_made_document(BooksContext& books,
                                                  const EmployeeDocumentInput& input);

// NOT_FOUND "Document not found" when there is none.
core::Result<EmployeeDocument> load_employee_document(BooksContext& books,
                                                      std::string_view document_id);

// One row of SELECT * on employee_documents; a class or date that does not read
// is a storage fault.
core::Result<EmployeeDocument> read_employee_document_row(const RowMap& row);

// Every document of the employee, archived ones too, by created_at then id.
core::Result<std::vector<EmployeeDocument>> list_employee_documents(BooksContext& books,
                                                                    std::string_view employee_id);

// The documents shown to the employee in self-service: visible and not
// archived, in the same order.
core::Result<std::vector<EmployeeDocument>> my_visible_documents(BooksContext& books,
                                                                 std::string_view employee_id);

// Archives the document (again, when it already is) with its audit event. The
// caller has loaded and checked it.
core::Status write_document_archive(BooksContext& books, std::string_view document_id);

core::Json serialize_employee_document(const EmployeeDocument& document);

}  // namespace tavoro::db
