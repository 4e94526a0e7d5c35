// Hiring a candidate: the employee, the first contract and the documents made
// from the accepted offer, the candidate and the opening moved on, in one write.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/hr/documents/employee_documents.hpp"
#include "db/hr/employees/employee_hire.hpp"
#include "db/hr/hiring/hiring.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// The event carries three ids and no pay, so the General class reveals nothing that the pay
// classes hide.
const AuditAction kAuditHrCandidateHired{"hr.candidate.hired", FieldClass::General};

// Counted in bytes, not characters, so a title in a multi-byte script holds fewer letters.
constexpr std::size_t kMostDocumentTitleBytes = 120;

// What the hire reads before it writes anything of its own.
struct HireFacts {
  Candidate candidate{};
  JobOpening opening{};
  // Minor units, read from the stored offer whoever is asking; the two flags below decide where it
  // may be written.
  core::Amount salary = 0;
  // Decides the employee's basic pay.
  bool pay_edit = false;
  // Decides the remuneration in the contract particulars, apart from pay_edit: a caller may hold
  // either one without the other.
  bool pay_view = false;
  std::string company_name{};
  // Null when the candidate has no CV; an empty stored id is turned into null too.
  std::optional<std::string> cv_attachment_id{};
  std::string today{};
};

// The opening's title can fill a document title by itself; the stored title
// keeps what fits, cut between characters.
std::string document_title(std::string title) {
  // "Offer of employment: " takes 21 bytes, so an opening title of up to 99 bytes is kept whole.
  if (title.size() <= kMostDocumentTitleBytes) return title;
  // title[end] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
  // falls inside a character, so end steps back to that character's first byte. With a three-byte
  // character at bytes 119 to 121, end goes from 120 to 119 and the whole character is dropped.
  std::size_t end = kMostDocumentTitleBytes;
  while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0U) == 0x80U) --end;
  title.resize(end);
  return title;
}

// Makes every check of its own before the hire writes a row, and gathers what the later steps
// need. The order of the checks decides which message a caller sees when several apply, and the
// functions below rely on the offer being present once this succeeds.
core::Result<HireFacts> read_hire_facts(BooksContext& books, std::string_view candidate_id) {
  HireFacts facts;
  facts.candidate = TAVORO_TRY(read_live_candidate(books, candidate_id));
  const Candidate& candidate = facts.candidate;
  // Tested before the offer, because the updates in this file leave the job_offers row as it is:
  // an accepted offer would pass the status check again and could make a second employee.
  if (candidate.stage == "hired") {
    return std::unexpected(core::invalid_input("This person is already hired"));
  }
  if (candidate.stage == "rejected") {
    return std::unexpected(core::invalid_input("This candidate was turned down"));
  }
  // The stored row is read beside the candidate's view because the two differ: the view may lack
  // the salary. Both must be there, since the row gives status and pay and the view's offer is
  // dereferenced further down.
  const std::optional<RowMap> offer = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM job_offers WHERE candidate_id=?", {SqlValue(candidate.id)}));
  if (!offer || !candidate.offer) {
    return std::unexpected(
        core::invalid_input("Send an offer and record the candidate's acceptance first"));
  }
  const std::string_view status = TAVORO_TRY(row_str(*offer, "status"));
  if (status != "accepted") {
    return std::unexpected(
        core::invalid_input("Record the candidate's acceptance of the offer first"));
  }
  facts.opening = TAVORO_TRY(load_opening_view(books, candidate.input.opening_id));
  const JobOpening& opening = facts.opening;
  // Comes before the check for an open status, so a closed opening with its one place taken is
  // reported as filled, while a closed one with places left gets the message below.
  if (opening.status == "filled" || opening.hired >= opening.input.headcount) {
    return std::unexpected(core::invalid_input("Every place on this opening is filled"));
  }
  if (opening.status != "open") {
    return std::unexpected(core::invalid_input("Hire from an open opening"));
  }
  // A missing pay right does not refuse the hire; the flags are kept and change what is stored.
  facts.pay_edit = hr_permission_held(books, kPayrollEditGrant);
  facts.pay_view = hr_permission_held(books, kPayrollViewGrant);
  const Company company = TAVORO_TRY(require_company(books));
  facts.company_name = company.name;
  // The read view hides the salary without payroll.view; the hire needs it.
  facts.salary = TAVORO_TRY(row_int(*offer, "salary"));
  // Puts the pay back into the candidate's copy, so that it agrees with facts.salary for whatever
  // reads the offer from these facts.
  facts.candidate.offer->salary = facts.salary;
  const RowMap row = TAVORO_TRY(load_candidate_row(books, candidate.id));
  facts.cv_attachment_id = TAVORO_TRY(row_text(row, "cv_attachment_id"));
  // Without this an empty id would count as a CV, and a document would be filed that points at no
  // attachment.
  if (facts.cv_attachment_id && facts.cv_attachment_id->empty()) facts.cv_attachment_id.reset();
  facts.today = TAVORO_TRY(books_today(books));
  return facts;
}

// Builds the employee record from the offer, the candidate's contact details and the opening. It
// dereferences the offer, so it may be called only with facts that read_hire_facts returned.
EmployeeInput hired_employee(const HireFacts& facts) {
  const Candidate& candidate = facts.candidate;
  const JobOffer& offer = *candidate.offer;
  EmployeeInput employee{};
  employee.name = candidate.input.name;
  employee.phone = candidate.input.phone;
  employee.email = candidate.input.email;
  employee.payment_method = CashPayment{};
  employee.employment_type = EmploymentType::Permanent;
  employee.frequency = PayFrequency::Monthly;
  employee.start_date = offer.start_date;
  // An end date on any other kind of offer is left behind, so it cannot end the employment of a
  // permanent hire.
  if (offer.contract_kind == EmploymentKind::FixedTerm) employee.end_date = offer.end_date;
  employee.job_title = facts.opening.input.title;
  employee.resident = true;
  employee.disability_exemption = false;
  // Without payroll.edit the person is stored unpaid, so HR alone can hire.
  employee.basic_pay = facts.pay_edit ? facts.salary : 0;
  employee.active = true;
  employee.dims = facts.opening.input.dims;
  return employee;
}

// The written terms for the contract. Pay here follows pay_view, not pay_edit, so a caller with
// only payroll.edit stores 5,000,000 as basic pay and 0 here.
ContractParticulars hired_particulars(const HireFacts& facts) {
  const JobOffer& offer = *facts.candidate.offer;
  const bool fixed_term = offer.contract_kind == EmploymentKind::FixedTerm;
  ContractParticulars particulars{};
  particulars.employer_name = facts.company_name;
  particulars.employee_name = facts.candidate.input.name;
  particulars.job_description = facts.opening.input.title;
  particulars.start_date = offer.start_date;
  particulars.continuous_service_from = offer.start_date;
  // A fixed term to 2025-03-31 reads "Until 2025-03-31"; the other kinds, and a fixed term with no
  // end date, read as their label, such as "Permanent".
  particulars.duration = fixed_term && offer.end_date
                             ? "Until " + *offer.end_date
                             : std::string(employment_kind_label(offer.contract_kind));
  particulars.remuneration = facts.pay_view ? facts.salary : 0;
  particulars.payment_interval = "Monthly";
  // Null and 0 both leave the terms empty, and a non-zero result proves that the optional holds a
  // value for the dereference inside; 30 gives "30 days".
  if (offer.notice_days.value_or(0) != 0) {
    particulars.notice_terms = std::to_string(*offer.notice_days) + " days";
  }
  // Likewise a probation of null or 0 months writes no clause at all.
  if (offer.probation_months.value_or(0) != 0) {
    particulars.written_probation_clause = "Probation of " +
                                           std::to_string(*offer.probation_months) +
                                           " months, as set out in the offer of employment.";
  }
  return particulars;
}

HireContract hired_contract(const HireFacts& facts) {
  const JobOffer& offer = *facts.candidate.offer;
  HireContract contract{};
  // The employee does not exist yet; the real id is first known when hire_employee returns.
  contract.employee_id = "new";
  contract.kind = offer.contract_kind;
  contract.start_date = offer.start_date;
  if (offer.contract_kind == EmploymentKind::FixedTerm) contract.end_date = offer.end_date;
  // Widens the count to the contract's type. Null stays null and 0 stays 0, unlike in the
  // particulars, where both vanish.
  contract.probation_months =
      offer.probation_months.transform([](std::uint32_t months) { return std::int64_t{months}; });
  contract.notice_days = offer.notice_days;
  contract.particulars = hired_particulars(facts);
  return contract;
}

// The employee is made first because the documents, the candidate's row and the audit entry all
// need the new id. An error at any step returns at once and leaves the undoing to the caller's
// transaction, so this must not run outside one.
core::Result<HireCandidateResult> write_candidate_hire(BooksContext& books, const HireFacts& facts,
                                                       const HireCandidateInput& input,
                                                       std::span<const std::string> letter) {
  const Candidate& candidate = facts.candidate;
  const JobOpening& opening = facts.opening;
  const EmployeeProfile hired = TAVORO_TRY(
      hire_employee(books, HireInput{.employee = hired_employee(facts),
                                     .contract = hired_contract(facts),
                                     .checklist_template_id = input.checklist_template_id}));
  const std::string& employee_id = hired.directory.id;
  const HrFile pdf = offer_letter_pdf("offer-" + candidate.id, letter);
  const std::string letter_file = TAVORO_TRY(
      store_hr_attachment(books, HrAttachmentInput{.mime = pdf.mime, .bytes = pdf.bytes}));
  // The letter states the pay, so its kind files it as a pay document.
  TAVORO_TRY(file_made_document(
      books, EmployeeDocumentInput{.id = std::nullopt,
                                   .employee_id = employee_id,
                                   .kind = "offer_letter",
                                   .title = document_title(std::string(kOfferLetterTitle) + ": " +
                                                           opening.input.title),
                                   .attachment_id = letter_file,
                                   .field_class = FieldClass::Pay,
                                   .expires_on = std::nullopt,
                                   .employee_visible = true}));
  // The candidate's stored attachment is filed again under the employee by its id, without a
  // second copy of the bytes. It is not shown to the employee, while the offer letter is.
  if (facts.cv_attachment_id) {
    TAVORO_TRY(
        file_made_document(books, EmployeeDocumentInput{.id = std::nullopt,
                                                        .employee_id = employee_id,
                                                        .kind = "other",
                                                        .title = "CV",
                                                        .attachment_id = *facts.cv_attachment_id,
                                                        .field_class = FieldClass::General,
                                                        .expires_on = std::nullopt,
                                                        .employee_visible = false}));
  }
  const SqlValue day{facts.today};
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE candidates SET stage='hired',stage_on=?,employee_id=? WHERE id=?",
                         {day, SqlValue(employee_id), SqlValue(candidate.id)}));
  // The update above sets the current stage; this adds the matching entry to the candidate's
  // history, and both carry the same day.
  TAVORO_TRY(record_candidate_stage_move(books, candidate.id, "hired", facts.today));
  // opening.hired was read before this hire, hence the + 1. With a headcount of 2 the first hire
  // gives 1 and leaves the opening open, the second gives 2 and fills it.
  if (opening.hired + 1 >= opening.input.headcount) {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE job_openings SET status='filled' WHERE id=?",
                           {SqlValue(opening.id)}));
  }
  TAVORO_TRY(write_audit_log(
      books, kAuditHrCandidateHired,
      core::Json{
          {"candidateId", candidate.id}, {"employeeId", employee_id}, {"openingId", opening.id}}));
  HireCandidateResult result;
  // Read again after the updates, so the reply shows the new stage, history and employee id. It
  // also goes back through the view, which hides the salary that the facts hold.
  result.candidate = TAVORO_TRY(load_candidate_view(books, candidate.id));
  result.employee_id = employee_id;
  result.warnings = hired.warnings;
  return result;
}

}  // namespace

core::Result<HireCandidateResult> hire_candidate(BooksContext& books,
                                                 const HireCandidateInput& input) {
  // Runs before the hire's transaction opens, so the purge stands even when the hire is then
  // refused.
  TAVORO_TRY(purge_expired_candidates(books));
  HireCandidateResult result;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The facts are read inside the transaction, so the count of free places and the hire that
    // takes one belong to the same write.
    const HireFacts facts = TAVORO_TRY(read_hire_facts(inner, input.candidate_id));
    // The stored letter always states the pay; its class keeps it from
    // those who may not see pay.
    const std::vector<std::string> letter =
        TAVORO_TRY(render_offer_letter(inner, facts.candidate, facts.opening, facts.salary));
    // The callback returns a bare status, so the result leaves through the captured variable,
    // which is read only after the transaction has succeeded.
    result = TAVORO_TRY(write_candidate_hire(inner, facts, input, letter));
    return {};
  }));
  return result;
}

core::Json serialize_hire_candidate_result(const HireCandidateResult& result) {
  // Starts as an array, so a hire without warnings sends [] and not null.
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : result.warnings) warnings.push_back(hr_warning_to_json(warning));
  core::Json reply = core::Json::object();
  reply["candidate"] = serialize_candidate(result.candidate);
  reply["employeeId"] = result.employee_id;
  reply["warnings"] = std::move(warnings);
  return reply;
}

}  // namespace tavoro::db
