// The case letter: what the employee may be given of a case, composed afresh
// from the case's rows on every request and never stored.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"
#include "db/hr/cases/hr_cases.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kLetterNotFound = "Letter not found";

// Turns a stored word into readable text, so "show_cause" prints as "show cause".
std::string spaced_words(std::string_view word) {
  std::string out(word);
  std::ranges::replace(out, '_', ' ');
  return out;
}

// A kind missing from the table, such as "witness_statement", gets "Note". The returned view
// points at a literal, so it stays valid after the call.
std::string_view step_heading(std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kHeadings[] = {
      {"allegation", "Allegation"},
      {"show_cause", "Notice to show cause"},
      {"response", "Response"},
      {"hearing", "Hearing"},
      {"decision", "Decision"},
      {"appeal", "Appeal"},
      {"appeal_decision", "Appeal decision"},
      {"letter", "Letter"},
  };
  for (const auto& [word, heading] : kHeadings) {
    if (word == kind) return heading;
  }
  return "Note";
}

// The step's texts under title, text, body, outcome and reasons, each indented;
// a blank text, another kind of value or any other key prints nothing.
void add_step_texts(const core::Json& data, std::vector<std::string>& lines) {
  // A step whose content is not an object still gets its date and heading from case_letter_lines,
  // with no text under it.
  if (!data.is_object()) return;
  static constexpr std::string_view kPrinted[] = {"title", "text", "body", "outcome", "reasons"};
  // The order of kPrinted sets the order on the page, whatever the order of the keys in the stored
  // content.
  for (const std::string_view key : kPrinted) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) continue;
    const std::string& text = found->get_ref<const std::string&>();
    // Trimming serves only this test; the text itself is printed as it was stored.
    if (trim_white_space(text).empty()) continue;
    if (key == "outcome") {
      lines.push_back("  Outcome: " + spaced_words(text));
    } else if (key == "reasons") {
      lines.push_back("  Reasons: " + text);
    } else {
      lines.push_back("  " + text);
    }
  }
}

bool has_step_seen_by_employee(const HrCase& hr_case) {
  return std::ranges::any_of(hr_case.steps, case_step_seen_by_employee);
}

}  // namespace

// Builds the letter from its arguments alone, without reading the book. The empty strings are
// blank lines that part the heading and each step from what follows.
std::vector<std::string> case_letter_lines(const CaseLetterParties& parties,
                                           const HrCase& hr_case) {
  std::vector<std::string> lines{
      parties.company_name,
      "To: " + parties.employee_name,
      "Matter: " + hr_case.input.category + " (" + spaced_words(hr_case.input.kind) + ")",
      "Opened on " + hr_case.input.opened_on,
      "",
  };
  for (const HrCaseStepInput& step : hr_case.steps) {
    // The filter sits here, so a letter made through render_case_record also leaves out hidden
    // steps, notes and witness statements.
    if (!case_step_seen_by_employee(step)) continue;
    lines.push_back(step.on_date + " - " + std::string(step_heading(step.kind)));
    add_step_texts(step.data.value(), lines);
    lines.emplace_back();
  }
  // The expiry comes from the case and not from a decision step, so after an appeal the letter
  // gives the date that now holds.
  if (hr_case.warning_expires_on) {
    lines.push_back("This warning expires on " + *hr_case.warning_expires_on + ".");
  }
  return lines;
}

// Takes a case that is already loaded and does not check whose it is; own_case_letter_pdf does
// that before calling. A failed read of the employee or the company ends it without a file.
core::Result<HrFile> render_case_record(BooksContext& books, const HrCase& hr_case) {
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, hr_case.input.employee_id));
  const Company company = TAVORO_TRY(require_company(books));
  const std::vector<std::string> lines = case_letter_lines(
      CaseLetterParties{.company_name = company.name, .employee_name = employee.data.name},
      hr_case);
  return hr_pdf_file("case-" + hr_case.id, "Letter", lines);
}

core::Result<HrFile> own_case_letter_pdf(BooksContext& books, std::string_view employee_id,
                                         std::string_view case_id) {
  const core::Result<HrCase> hr_case = load_hr_case(books, case_id);
  // The first test must come first, since the other two read the loaded case. A failed load,
  // another employee's case and a case with nothing to show all get one answer, so the reply does
  // not tell an employee that such a case exists.
  if (!hr_case || hr_case->input.employee_id != employee_id ||
      !has_step_seen_by_employee(*hr_case)) {
    return std::unexpected(core::not_found(kLetterNotFound));
  }
  return render_case_record(books, *hr_case);
}

}  // namespace tavoro::db
