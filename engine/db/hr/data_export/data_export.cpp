/*
 * Gathers what the books hold about the employee linked to the caller into one JSON document and
 * returns it as a file, or as a PDF of the same text. Both exports take one path: find the
 * employee, collect the sections in a fixed order, write an audit entry, then build the bytes.
 * Plain tables are read by the queries listed at the top, while documents, payslips, case steps
 * and requests use the readers that decide what an employee may see. An error in a section ends
 * the export, so no partial file is returned.
 */
#include "db/hr/data_export/data_export.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/cases/hr_cases.hpp"
#include "db/hr/data_export/export_rows.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/documents/employee_documents.hpp"
#include "db/hr/self_service/posted_payslips.hpp"
#include "db/hr/self_service/self_service_reads.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrSelfDataExport{"hr.self.data_export", FieldClass::General};

// Shared by the whole process and null until install_export_request_view() sets it. While it is
// null, the requests section is an empty list.
ExportRequestView g_request_view = nullptr;

constexpr std::string_view kExportTitle = "My employment records";

// Pairs a key in the exported document with the query that fills it. The selected columns decide
// what the employee receives, so a column added to a query is also disclosed.
struct RowSection {
  std::string_view key;
  std::string_view sql;
};

// Each query binds the employee's id as its one parameter.
constexpr RowSection kEventsSection{
    "events",
    "SELECT id,kind,effective_date,data_json,note,created_at FROM employee_events WHERE "
    "employee_id=? ORDER BY effective_date,created_at"};
constexpr RowSection kContractsSection{
    "contracts",
    // The particulars stay with HR's copy of the contract.
    "SELECT id,version,kind,start_date,end_date,status,issued_at,signed_at,employee_ack_at FROM "
    "employee_contracts WHERE employee_id=? ORDER BY version"};
constexpr RowSection kLeaveSection{
    "leave",
    "SELECT id,type_id,start_date,end_date,days_milli,status,reason FROM leave_requests WHERE "
    "employee_id=? ORDER BY start_date"};
constexpr RowSection kLeaveLedgerSection{
    "leaveLedger",
    "SELECT kind,days_milli,effective_date,leave_year,note FROM leave_ledger WHERE employee_id=? "
    "ORDER BY effective_date"};
constexpr RowSection kPolicyAcksSection{
    "policyAcknowledgements",
    "SELECT policy_id,version,acknowledged_at,method FROM hr_policy_acks WHERE employee_id=?"};
constexpr RowSection kProfileChangesSection{
    "profileChanges",
    "SELECT id,changes_json,status,created_at,decided_at FROM profile_change_requests WHERE "
    "employee_id=?"};
constexpr RowSection kAttendanceSection{
    "attendance",
    "SELECT date,status,hours_milli,note FROM attendance_days WHERE employee_id=? ORDER BY date"};
constexpr RowSection kShiftsSection{
    "shifts",
    "SELECT date,start_minute,end_minute,break_minutes,overnight,label,status,"
    "changed_after_publish FROM shifts WHERE employee_id=? ORDER BY date,start_minute"};
// Writing ?1 twice lets the single bound id match both the requester and the colleague; two plain
// ? marks would ask for a second parameter.
constexpr RowSection kShiftSwapsSection{
    "shiftSwaps",
    // A swap the employee was asked to take counts as theirs too.
    "SELECT id,kind,status,shift_id,colleague_shift_id,note,colleague_note,decision_note,"
    "created_at FROM shift_swaps WHERE requester_employee_id=?1 OR colleague_employee_id=?1 "
    "ORDER BY created_at"};

// The key is added when the section is read, so the order of the calls is the order in the file.
// On an error the status is passed up to the caller.
core::Status add_rows(BooksContext& books, KeyOrderedJson& document, const RowSection& section,
                      std::string_view id) {
  document[std::string(section.key)] = TAVORO_TRY(export_rows(books, section.sql, id));
  return {};
}

core::Result<KeyOrderedJson> documents_section(BooksContext& books, std::string_view employee_id) {
  const std::vector<EmployeeDocument> documents =
      TAVORO_TRY(my_visible_documents(books, employee_id));
  KeyOrderedJson out = KeyOrderedJson::array();
  for (const EmployeeDocument& document : documents) {
    out.push_back(key_ordered(serialize_employee_document(document)));
  }
  return out;
}

core::Result<KeyOrderedJson> payslips_section(BooksContext& books, const std::string& employee_id) {
  const std::vector<PostedPayslip> posted =
      TAVORO_TRY(employee_posted_payslips(books, employee_id, std::nullopt, std::nullopt));
  const std::vector<PayslipData> payslips = TAVORO_TRY(export_payslips(books, posted, employee_id));
  KeyOrderedJson out = KeyOrderedJson::array();
  for (const PayslipData& payslip : payslips) {
    out.push_back(key_ordered(serialize_payslip_data(payslip)));
  }
  return out;
}

// The employee's view of the steps of their cases, as their own list shows it.
core::Result<KeyOrderedJson> case_steps_section(BooksContext& books, std::string_view employee_id) {
  const std::vector<HrCaseStepInput> steps =
      TAVORO_TRY(employee_visible_case_steps(books, employee_id));
  return key_ordered(hr_case_steps_json(steps));
}

// Requests are matched by the acting user's id, not the employee's id as in the other sections,
// because they are stored under the person who made them.
core::Result<std::vector<std::string>> own_request_ids(BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT id FROM requests WHERE requester_id=? ORDER BY created_at",
      {SqlValue(current_actor(books).id)}));
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    // The text is copied, since a string_view does not own it and the rows are gone once the
    // function returns.
    ids.emplace_back(id);
  }
  return ids;
}

core::Result<KeyOrderedJson> requests_section(BooksContext& books,
                                              const std::vector<std::string>& ids) {
  KeyOrderedJson out = KeyOrderedJson::array();
  // Returning the empty array keeps the "requests" key in the document even when no view is
  // installed.
  if (g_request_view == nullptr) return out;
  for (const std::string& id : ids) {
    const core::Json view = TAVORO_TRY(g_request_view(books, id));
    out.push_back(key_ordered(view));
  }
  return out;
}

// The document keeps its keys in the order they are added, so moving a line here changes the
// layout of both files. The first section that fails ends the work with its error.
core::Result<KeyOrderedJson> gather_sections(BooksContext& books, const StoredEmployee& employee) {
  const std::string& id = employee.id;
  KeyOrderedJson document = KeyOrderedJson::object();
  document["employee"] = key_ordered(employee_input_to_json(employee.data));
  TAVORO_TRY(add_rows(books, document, kEventsSection, id));
  TAVORO_TRY(add_rows(books, document, kContractsSection, id));
  document["documents"] = TAVORO_TRY(documents_section(books, id));
  document["payslips"] = TAVORO_TRY(payslips_section(books, id));
  TAVORO_TRY(add_rows(books, document, kLeaveSection, id));
  TAVORO_TRY(add_rows(books, document, kLeaveLedgerSection, id));
  TAVORO_TRY(add_rows(books, document, kPolicyAcksSection, id));
  TAVORO_TRY(add_rows(books, document, kProfileChangesSection, id));
  document["caseSteps"] = TAVORO_TRY(case_steps_section(books, id));
  TAVORO_TRY(add_rows(books, document, kAttendanceSection, id));
  const std::vector<std::string> request_ids = TAVORO_TRY(own_request_ids(books));
  TAVORO_TRY(add_rows(books, document, kShiftsSection, id));
  TAVORO_TRY(add_rows(books, document, kShiftSwapsSection, id));
  document["requests"] = TAVORO_TRY(requests_section(books, request_ids));
  return document;
}

// Splits on line feeds and drops a carriage return before them, so "a\r\nb" gives "a" and "b".
// Empty lines are kept: an empty text gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The test is <= so that a text ending in a line feed still yields its last, empty line; taking
  // a substring at exactly size() is allowed and gives an empty one.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Call it before the first export that should include requests. A later call replaces the view,
// and null turns the section off again.
void install_export_request_view(ExportRequestView view) {
  g_request_view = view;
}

core::Result<HrFile> export_my_data(BooksContext& books) {
  const StoredEmployee employee = TAVORO_TRY(linked_stored_employee(books));
  const KeyOrderedJson document = TAVORO_TRY(gather_sections(books, employee));
  // The entry is written after the data has been gathered, so a failed export is not logged as
  // done. If the entry can't be written, the file is not handed out either. It holds the
  // employee's id and none of the exported data.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    return write_audit_log(inner, kAuditHrSelfDataExport, core::Json{{"employeeId", employee.id}});
  }));
  // Indents by two spaces and leaves letters outside ASCII as they are. Bytes that are not valid
  // UTF-8 are replaced, because the default handler would throw and one damaged note would block
  // the whole export.
  const std::string text = document.dump(2, ' ', false, KeyOrderedJson::error_handler_t::replace);
  return HrFile{.name = "my-data.json",
                .mime = "application/json",
                .bytes = std::vector<std::uint8_t>(text.begin(), text.end())};
}

// Runs the JSON export first, so the PDF has the same content and leaves the same single audit
// entry. Its lines are those of the indented JSON, which is why the line breaks made there matter
// here.
core::Result<HrFile> export_my_data_pdf(BooksContext& books) {
  const HrFile file = TAVORO_TRY(export_my_data(books));
  // The view points into file.bytes, so the file has to stay alive until text_lines() has copied
  // the lines.
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  return hr_pdf_file("my-data", kExportTitle, text_lines(text));
}

}  // namespace tavoro::db
