// The monthly returns of a posted run (PAYE employee sheet, NSSF, SHIF, housing
// levy), and what the payment files and the P9 card share with them: choosing
// the run, bringing each line's employee details up to date, the checks of the
// statutory numbers and the common row of a line. A return always describes the
// run as posted, except for the names, numbers, payment method and disability
// certificate, which it takes from the current records and reports as changed.
#include <algorithm>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kCertificateField = "disabilityCertificate";

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_letter(char c) {
  return is_upper(c) || (c >= 'a' && c <= 'z');
}
bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, is_ascii_digit);
}

bool kra_pin_ok(std::string_view pin) {
  return pin.size() == 11 && (pin[0] == 'P' || pin[0] == 'A') && all_digits(pin.substr(1, 9)) &&
         is_upper(pin[10]);
}
bool identity_ok(std::string_view number) {
  return number.size() >= 6 && number.size() <= 10 && all_digits(number);
}
bool nssf_ok(std::string_view number) {
  if (number.size() != 9 && number.size() != 10) return false;
  if (number.back() == 'X') number.remove_suffix(1);
  return all_digits(number);
}
bool sha_ok(std::string_view number) {
  if (number.size() < 8 || number.size() > 20) return false;
  const bool allowed = std::ranges::all_of(
      number, [](char c) { return is_letter(c) || is_ascii_digit(c) || c == '-'; });
  return allowed && std::ranges::any_of(number, is_ascii_digit);
}

std::optional<std::string> certificate_of(const EmployeeInput& record) {
  const auto found = record.custom_fields.find(std::string(kCertificateField));
  if (found == record.custom_fields.end()) return std::nullopt;
  return found->second;
}

std::string text_or_empty(const std::optional<std::string>& text) {
  return text ? *text : std::string();
}

// The line's amount of the return and the run's total it must add up to.
struct KindAmounts {
  std::string_view layout;
  core::Amount run_total = 0;
};

KindAmounts kind_amounts(StatutoryFileKind kind, const PayrollTotals& totals) {
  switch (kind) {
    case StatutoryFileKind::Paye:
      return {"paye", totals.paye};
    case StatutoryFileKind::Nssf:
      return {"nssf", totals.nssf};
    case StatutoryFileKind::Shif:
      return {"shif", totals.shif};
    case StatutoryFileKind::Ahl:
      return {"ahl", totals.housing};
  }
  return {"paye", totals.paye};
}

core::Result<core::Amount> line_amount(StatutoryFileKind kind, const KePayrollResult& result) {
  switch (kind) {
    case StatutoryFileKind::Paye:
      return result.paye;
    case StatutoryFileKind::Nssf:
      return core::add_amounts(result.nssf.employee, result.nssf.employer);
    case StatutoryFileKind::Shif:
      return result.shif;
    case StatutoryFileKind::Ahl:
      return core::add_amounts(result.ahl.employee, result.ahl.employer);
  }
  return result.paye;
}

PayrollFileWarning negative_adjustment(const Employee& employee) {
  return file_warning("NEGATIVE_ADJUSTMENT", &employee, std::nullopt,
                      "Negative contribution retained; review the portal's adjustment procedure.");
}

// The type 101 and 102 rows of one NSSF line: Tier I with the employer's share
// of it, then what is left of both shares.
core::Status add_nssf_rows(const PayrollLine& line, const PayrollFileRow& common,
                           std::vector<PayrollFileRow>& rows,
                           std::vector<PayrollFileWarning>& warnings, core::Amount& file_total) {
  const Employee& employee = line.employee;
  const std::pair<std::string_view, const std::optional<std::string>*> names[] = {
      {"surname", &employee.data.surname}, {"otherNames", &employee.data.other_names}};
  for (const auto& [member, value] : names) {
    if (core::trim_ascii_blanks(text_or_empty(*value)).empty()) {
      warnings.push_back(
          file_warning("MISSING_FIELD", &employee, member, "Missing " + std::string(member) + "."));
    }
  }
  const pack_ke::KePayrollResultNssf& nssf = line.result.nssf;
  const core::Amount tiers = TAVORO_TRY(core::add_amounts(nssf.tier_i, nssf.tier_ii));
  if (tiers != nssf.employee || tiers != nssf.employer) {
    warnings.push_back(file_warning("NSSF_TIER_ALLOCATION", &employee, std::nullopt,
                                    "NSSF totals were overridden. Review the Tier II remainder "
                                    "before filing."));
  }
  const core::Amount first_employer =
      std::min(std::max<core::Amount>(nssf.employer, 0), std::max<core::Amount>(nssf.tier_i, 0));
  const core::Amount rest_member =
      TAVORO_TRY(core::safe_amount(core::Wide{nssf.employee} - nssf.tier_i));
  const core::Amount rest_employer =
      TAVORO_TRY(core::safe_amount(core::Wide{nssf.employer} - first_employer));
  const struct {
    std::string_view type;
    core::Amount member;
    core::Amount employer;
  } types[] = {
      {"101", nssf.tier_i, first_employer},
      {"102", rest_member, rest_employer},
  };
  for (const auto& type : types) {
    if (type.member == 0 && type.employer == 0) continue;
    if (type.member < 0 || type.employer < 0) warnings.push_back(negative_adjustment(employee));
    const core::Amount amount = TAVORO_TRY(core::add_amounts(type.member, type.employer));
    PayrollFileRow row = common;
    row["contributionType"] = std::string(type.type);
    row["member"] = payroll_money_text(type.member);
    row["employer"] = payroll_money_text(type.employer);
    row["amount"] = payroll_money_text(amount);
    file_total = TAVORO_TRY(core::add_amounts(file_total, amount));
    rows.push_back(std::move(row));
  }
  return {};
}

}  // namespace

bool refresh_line_employee(Employee& line_employee, const Employee* current) {
  if (!current) return false;
  EmployeeInput& mine = line_employee.data;
  const EmployeeInput& now = current->data;
  const bool same =
      mine.surname == now.surname && mine.other_names == now.other_names && mine.name == now.name &&
      mine.kra_pin == now.kra_pin && mine.identity_number == now.identity_number &&
      mine.nssf_number == now.nssf_number && mine.sha_number == now.sha_number &&
      mine.payment_method == now.payment_method && certificate_of(mine) == certificate_of(now);
  if (same) return false;
  mine.name = now.name;
  mine.surname = now.surname;
  mine.other_names = now.other_names;
  mine.kra_pin = now.kra_pin;
  mine.identity_number = now.identity_number;
  mine.nssf_number = now.nssf_number;
  mine.sha_number = now.sha_number;
  mine.payment_method = now.payment_method;
  if (const auto certificate = certificate_of(now)) {
    mine.custom_fields[std::string(kCertificateField)] = *certificate;
  } else {
    mine.custom_fields.erase(std::string(kCertificateField));
  }
  return true;
}

core::Result<RunForFile> load_run_for_file(BooksContext& books, std::string_view run_id) {
  PayrollRun loaded = TAVORO_TRY(load_payroll_run(books, run_id));
  RunForFile out{.run = std::move(loaded), .changed = {}};
  PayrollRun& run = out.run;
  if (run.status == PayrollRunStatus::Draft || run.reversal_entry_id) {
    return std::unexpected(
        core::invalid_input("Choose an approved or paid payroll run that has not been reversed"));
  }
  std::ranges::sort(run.lines, [](const PayrollLine& a, const PayrollLine& b) {
    if (a.employee.id != b.employee.id) return a.employee.id < b.employee.id;
    return a.id < b.id;
  });
  const std::vector<Employee> current = TAVORO_TRY(list_employee_pay_rows(books, run.period_end));
  std::map<std::string_view, const Employee*> by_id;
  for (const Employee& employee : current) by_id.emplace(employee.id, &employee);
  for (PayrollLine& line : run.lines) {
    const auto found = by_id.find(line.employee.id);
    if (refresh_line_employee(line.employee, found == by_id.end() ? nullptr : found->second)) {
      out.changed.insert(line.employee.id);
    }
  }
  return out;
}

std::vector<PayrollFileWarning> check_statutory_fields(const Employee& employee) {
  const EmployeeInput& record = employee.data;
  const struct {
    const std::optional<std::string>* value;
    std::string_view field;
    std::string_view label;
    bool (*rule)(std::string_view);
  } checks[] = {
      {&record.kra_pin, "kraPin", "KRA PIN", kra_pin_ok},
      {&record.identity_number, "identityNumber", "ID number", identity_ok},
      {&record.nssf_number, "nssfNumber", "NSSF number", nssf_ok},
      {&record.sha_number, "shaNumber", "SHA number", sha_ok},
  };
  std::vector<PayrollFileWarning> warnings;
  for (const auto& check : checks) {
    const std::string stored = text_or_empty(*check.value);
    const std::string_view value = core::trim_ascii_blanks(stored);
    if (value.empty()) {
      warnings.push_back(file_warning("MISSING_FIELD", &employee, check.field,
                                      "Missing " + std::string(check.label) + "."));
    } else if (!check.rule(value)) {
      warnings.push_back(
          file_warning("MALFORMED_FIELD", &employee, check.field,
                       "Check " + std::string(check.label) + "; the format is unusual."));
    }
  }
  return warnings;
}

PayrollFileRow statutory_employee_row(const PayrollLine& line, const PayrollRun& run) {
  const EmployeeInput& record = line.employee.data;
  const KePayrollResult& result = line.result;
  const bool disabled = record.disability_exemption && record.disability_expiry &&
                        *record.disability_expiry >= run.period_end;
  return PayrollFileRow{
      {"employeeId", line.employee.id},
      {"name", record.name},
      {"kraPin", text_or_empty(record.kra_pin)},
      {"identityNumber", text_or_empty(record.identity_number)},
      {"nssfNumber", text_or_empty(record.nssf_number)},
      {"shaNumber", text_or_empty(record.sha_number)},
      {"resident", record.resident ? "Resident" : "Non-Resident"},
      {"disabled", disabled ? "Yes" : "No"},
      {"certificate", text_or_empty(certificate_of(record))},
      {"reference", "Salary " + run.period + " " + run.id + " " + line.employee.id},
      {"surname", text_or_empty(record.surname)},
      {"otherNames", text_or_empty(record.other_names)},
      {"gross", payroll_money_text(result.gross)},
      {"taxableEarnings", payroll_money_text(line.taxable_earnings)},
      {"pensionableEarnings", payroll_money_text(line.pensionable_earnings)},
      {"basic", payroll_money_text(line.basic_amount)},
      {"net", payroll_money_text(result.net_pay)},
      {"taxable", payroll_money_text(result.taxable_pay)},
      {"paye", payroll_money_text(result.paye)},
      {"nssfEmployee", payroll_money_text(result.nssf.employee)},
      {"nssfEmployer", payroll_money_text(result.nssf.employer)},
      {"shif", payroll_money_text(result.shif)},
      {"housingEmployee", payroll_money_text(result.ahl.employee)},
      {"housingEmployer", payroll_money_text(result.ahl.employer)},
      {"pensionPaid", payroll_money_text(result.pension.paid)},
      {"personalRelief", payroll_money_text(result.personal_relief)},
      {"insuranceRelief", payroll_money_text(result.insurance_relief)},
      {"interest", payroll_money_text(line.owner_occupied_interest)},
  };
}

core::Result<PayrollFile> build_statutory_file(BooksContext& books, std::string_view run_id,
                                               StatutoryFileKind kind) {
  const RunForFile chosen = TAVORO_TRY(load_run_for_file(books, run_id));
  const PayrollRun& run = chosen.run;
  const KindAmounts totals = kind_amounts(kind, run.totals);
  std::vector<PayrollFileRow> rows;
  std::vector<PayrollFileWarning> warnings;
  core::Amount file_total = 0;
  for (const PayrollLine& line : run.lines) {
    const Employee& employee = line.employee;
    const KePayrollResult& result = line.result;
    const core::Amount amount = TAVORO_TRY(line_amount(kind, result));
    const bool nothing = kind == StatutoryFileKind::Nssf
                             ? result.nssf.tier_i == 0 && result.nssf.tier_ii == 0 &&
                                   result.nssf.employee == 0 && result.nssf.employer == 0
                             : amount == 0;
    if (nothing && result.gross == 0) continue;
    if (chosen.changed.contains(employee.id)) {
      warnings.push_back(details_updated_warning(employee, "this file"));
    }
    for (PayrollFileWarning& warning : check_statutory_fields(employee)) {
      warnings.push_back(std::move(warning));
    }
    if (amount < 0) warnings.push_back(negative_adjustment(employee));
    PayrollFileRow row = statutory_employee_row(line, run);
    if (kind == StatutoryFileKind::Nssf) {
      TAVORO_TRY(add_nssf_rows(line, row, rows, warnings, file_total));
      continue;
    }
    if (kind == StatutoryFileKind::Paye) {
      if (row["disabled"] == "Yes" && row["certificate"].empty()) {
        warnings.push_back(file_warning("MISSING_FIELD", &employee,
                                        "customFields.disabilityCertificate",
                                        "Missing disability exemption certificate number."));
      }
      if (line.taxable_earnings != result.gross) {
        warnings.push_back(file_warning(
            "NON_TAXABLE_EARNINGS", &employee, std::nullopt,
            "P10 cash and gross pay exclude non-taxable earnings. Review their exemption before "
            "filing."));
      }
    }
    row["amount"] = payroll_money_text(amount);
    file_total = TAVORO_TRY(core::add_amounts(file_total, amount));
    rows.push_back(std::move(row));
  }
  if (file_total != totals.run_total) {
    return std::unexpected(core::constraint_failed());
  }
  if (kind == StatutoryFileKind::Paye) {
    const PayrollFileLayout paye = TAVORO_TRY(payroll_file_layout("paye"));
    warnings.push_back(file_warning("PAYE_SCOPE", nullptr, std::nullopt, paye.notes));
  }
  const std::optional<RowMap> count = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COUNT(*) AS n FROM payroll_runs r WHERE r.period=? AND " TAVORO_RUN_STANDING,
      {run.period}));
  std::int64_t posted_runs = 0;
  if (count) posted_runs = TAVORO_TRY(row_int(*count, "n"));
  if (posted_runs > 1) {
    warnings.push_back(file_warning(
        "MULTIPLE_RUNS_IN_MONTH", nullptr, std::nullopt,
        "Other posted runs exist in this tax month. This file covers only the selected run; "
        "combine monthly returns before filing."));
  }
  const PayrollFileReconciliation reconciliation{.file_total = file_total,
                                                 .run_total = totals.run_total};
  return build_payroll_file(totals.layout, run.period + "-" + run.id, rows, std::move(warnings),
                            reconciliation);
}

}  // namespace tavoro::db
