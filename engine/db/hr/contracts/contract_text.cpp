// The printed contract: the version's particulars as lines of text, laid out by
// the one writer HR's printed documents share.
#include <nlohmann/json.hpp>

#include <utility>

#include "core/result.hpp"
#include "db/hr/contracts/contracts.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kContractTitle = "Contract of employment";

std::string status_title(ContractStatus status) {
  switch (status) {
    case ContractStatus::Draft:
      return "Draft";
    case ContractStatus::Issued:
      return "Issued";
    case ContractStatus::Signed:
      return "Signed";
    case ContractStatus::Superseded:
      return "Superseded";
  }
  return "Draft";
}

// Whole units, a point and two digits of the remainder.
std::string joined_items(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

}  // namespace

std::vector<std::string> contract_text_lines(const EmployeeContract& contract,
                                             const PaperMoney* pay) {
  const ContractParticulars& p = contract.input.particulars;
  std::vector<std::string> lines{
      "Version " + std::to_string(contract.version) + " (" + status_title(contract.status) + ")",
      "",
      "Employer: " + p.employer_name + ", " + p.employer_postal_address,
      "Employee: " + p.employee_name,
      "Permanent address: " + p.permanent_address,
      "Job: " + p.job_description,
      "Start date: " + p.start_date,
      "Continuous employment from: " + p.continuous_service_from,
      "Duration: " + p.duration,
      "Place of work: " + p.place_of_work,
      "Hours of work: " + p.hours_of_work,
  };
  if (pay != nullptr) {
    lines.push_back("Remuneration: " + (*pay)(p.remuneration) + " paid " + p.payment_interval);
  }
  lines.push_back("Leave: " + p.leave_terms);
  lines.push_back("Sickness: " + p.sickness_terms);
  lines.push_back("Pension: " + p.pension_terms);
  lines.push_back("Notice: " + p.notice_terms);
  if (!p.collective_agreements.empty()) {
    lines.push_back("Collective agreements: " + joined_items(p.collective_agreements, "; "));
  }
  if (p.written_probation_clause) lines.push_back("Probation: " + *p.written_probation_clause);
  if (p.overseas_terms) lines.push_back("Work outside Kenya: " + *p.overseas_terms);
  return lines;
}

core::Result<HrFile> render_contract_text(BooksContext& books, std::string_view contract_id) {
  // As stored: the pay line alone follows the caller's rights.
  const EmployeeContract contract = TAVORO_TRY(load_contract(books, contract_id));
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  const bool show_pay = caller_may_see_contract_pay(books, contract.input.employee_id);
  const std::vector<std::string> lines = contract_text_lines(contract, show_pay ? &money : nullptr);
  return hr_pdf_file("contract-v" + std::to_string(contract.version), kContractTitle, lines);
}

}  // namespace tavoro::db
