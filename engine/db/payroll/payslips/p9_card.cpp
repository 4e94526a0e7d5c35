// The P9 card of a calendar year: one row per month of each employee's posted,
// unreversed pay, taken from the lines' stored results (so overrides noted on a
// line count), with the year's totals and the same data as the p9 CSV file.
#include <map>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/payslips/payslips.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Gathers a year's payroll lines into cards and renders them as JSON, file rows and printed text.
// payroll_p9_rows reads the lines in time order and adds line_amounts of each to three sums that
// must agree: the month, the card and the grand total. A second pass sets the names and pins
// against the current employee records, and only then are the file rows built, so the cards and
// the file show the same details. The summing, the amounts JSON and the file columns all walk
// kAmountMembers, so a member left out of that table drops out of all three.
constexpr std::string_view kYearLines =
    "SELECT l.data_json,r.period,r.id AS run_id,r.business_name,r.business_pin FROM "
    "payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE r.period>=? AND r.period<=? "
    "AND " TAVORO_RUN_STANDING
    " AND (? IS NULL OR "
    "l.employee_id=?) ORDER BY r.period,r.pay_date,r.created_at,r.id,l.employee_id";

// Members in written order, for the sums, the JSON and the CSV row alike.
constexpr std::pair<std::string_view, core::Amount PayrollP9Amounts::*> kAmountMembers[] = {
    {"basic", &PayrollP9Amounts::basic},
    {"benefits", &PayrollP9Amounts::benefits},
    {"gross", &PayrollP9Amounts::gross},
    {"nssf", &PayrollP9Amounts::nssf},
    {"ownerOccupiedInterest", &PayrollP9Amounts::owner_occupied_interest},
    {"retirementContribution", &PayrollP9Amounts::retirement_contribution},
    {"retirementDeductible", &PayrollP9Amounts::retirement_deductible},
    {"shif", &PayrollP9Amounts::shif},
    {"housingLevy", &PayrollP9Amounts::housing_levy},
    {"chargeablePay", &PayrollP9Amounts::chargeable_pay},
    {"taxCharged", &PayrollP9Amounts::tax_charged},
    {"personalRelief", &PayrollP9Amounts::personal_relief},
    {"insuranceRelief", &PayrollP9Amounts::insurance_relief},
    {"paye", &PayrollP9Amounts::paye},
};

core::Result<PayrollP9Amounts> line_amounts(const PayrollLine& line) {
  const KePayrollResult& result = line.result;
  // Whatever part of gross is not basic pay counts as benefits: gross 60,000 with basic 50,000
  // gives 10,000. The subtraction is done in core::Wide and then brought back through safe_amount,
  // so a difference that does not fit is an error and not a wrapped number.
  const core::Amount benefits =
      TAVORO_TRY(core::safe_amount(core::Wide{result.gross} - line.basic_amount));
  return PayrollP9Amounts{.basic = line.basic_amount,
                          .benefits = benefits,
                          .gross = result.gross,
                          .nssf = result.nssf.employee,
                          .owner_occupied_interest = line.owner_occupied_interest,
                          .retirement_contribution = result.pension.paid,
                          .retirement_deductible = result.pension.deductible,
                          .shif = result.shif,
                          .housing_levy = result.ahl.employee,
                          .chargeable_pay = result.taxable_pay,
                          .tax_charged = result.tax_before_relief,
                          .personal_relief = result.personal_relief,
                          .insurance_relief = result.insurance_relief,
                          .paye = result.paye};
}

// The month of "YYYY-MM", 1 to 12.
std::optional<std::uint8_t> period_month(std::string_view period) {
  // The length is checked first because positions 5 and 6 are read next. "2024-03" gives 3,
  // "2024-13" fails the range test, and "2024-1" is too short. Callers index an array by the
  // result, so nothing outside 1 to 12 may get through.
  if (period.size() < 7) return std::nullopt;
  const char tens = period[5];
  const char ones = period[6];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
  const int month = (tens - '0') * 10 + (ones - '0');
  if (month < 1 || month > 12) return std::nullopt;
  return static_cast<std::uint8_t>(month);
}

PayrollP9Employee new_card(const Employee& snapshot) {
  PayrollP9Employee card{.employee_id = snapshot.id,
                         .name = snapshot.data.name,
                         .kra_pin = snapshot.data.kra_pin,
                         .business_name = {},
                         .business_pin = std::nullopt,
                         .months = {},
                         .totals = {}};
  // Months are numbered at creation so that a month without pay still carries its number into the
  // JSON, the file and the printed card.
  for (std::uint8_t i = 0; i < 12; ++i) card.months[i].month = static_cast<std::uint8_t>(i + 1);
  return card;
}

std::string two_digits(std::uint8_t month) {
  return (month < 10 ? "0" : "") + std::to_string(month);
}

}  // namespace

// Stops at the first sum that fails, with the members before it already added. After an error the
// target is half updated and must be dropped, as payroll_p9_rows does by returning at once.
core::Status add_p9_amounts(PayrollP9Amounts& into, const PayrollP9Amounts& other) {
  for (const auto& [name, member] : kAmountMembers) {
    into.*member = TAVORO_TRY(core::add_amounts(into.*member, other.*member));
  }
  return {};
}

core::Json serialize_p9_amounts(const PayrollP9Amounts& amounts) {
  core::Json out = core::Json::object();
  for (const auto& [name, member] : kAmountMembers) out[std::string(name)] = amounts.*member;
  return out;
}

core::Result<PayrollP9> payroll_p9_rows(BooksContext& books, std::uint32_t year,
                                        const std::optional<std::string>& employee_id) {
  // Four digits are needed because periods are compared as text: 2024 becomes the range "2024-01"
  // to "2024-12", which sorts in calendar order only when the years have equal length.
  if (year < 1900 || year > 9999) {
    return std::unexpected(core::invalid_input("Choose a year from 1900 to 9999"));
  }
  const std::string year_text = std::to_string(year);
  // The filter is bound twice, once for the IS NULL test that lets all employees through and once
  // for the comparison with the id.
  const SqlValue filter = employee_id ? SqlValue(*employee_id) : SqlValue();
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, kYearLines, {year_text + "-01", year_text + "-12", filter, filter}));

  // Keyed by employee id, so the cards and the file rows come out in id order, whatever order the
  // query gave.
  std::map<std::string, PayrollP9Employee, std::less<>> cards;
  std::map<std::string, Employee, std::less<>> latest;
  PayrollP9Amounts grand{};
  std::vector<PayrollFileWarning> warnings;
  for (const RowMap& row : rows) {
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    auto decoded = deserialize_payroll_line(text);
    // One unreadable line fails the whole report; skipping it would leave totals that look
    // complete but are too low.
    if (!decoded) return std::unexpected(core::invalid_database());
    const PayrollLine& line = *decoded;
    const std::string_view period = TAVORO_TRY(row_str(row, "period"));
    const std::optional<std::uint8_t> month = period_month(period);
    // The text range of the query alone would admit a malformed period such as "2024-1", which
    // sorts between "2024-01" and "2024-12".
    if (!month) return std::unexpected(core::invalid_database());
    const Employee& snapshot = line.employee;
    // An existing card is left as it is by try_emplace, so the sums gathered from earlier rows
    // survive.
    auto [at, created] = cards.try_emplace(snapshot.id, new_card(snapshot));
    PayrollP9Employee& card = at->second;
    // The comparison is with the previous row's details, since the card is overwritten below. A
    // name that goes from A to B and back to A therefore warns twice.
    if (!created && (card.name != snapshot.data.name || card.kra_pin != snapshot.data.kra_pin)) {
      warnings.push_back(file_warning(
          "IDENTITY_CHANGED", &snapshot, std::nullopt,
          "Employee details changed during the year; the card uses the current details."));
    }
    // Rows arrive oldest first, so the last one wins. The business name and PIN stay as the
    // employee's latest run recorded them; the employee's own name and PIN may still be replaced
    // after the loop.
    card.name = snapshot.data.name;
    card.kra_pin = snapshot.data.kra_pin;
    const auto business = row_str(row, "business_name");
    if (!business) return std::unexpected(core::storage_error());
    card.business_name = std::string(*business);
    card.business_pin = TAVORO_TRY(row_text(row, "business_pin"));
    latest.insert_or_assign(snapshot.id, snapshot);

    const PayrollP9Amounts amounts = TAVORO_TRY(line_amounts(line));
    // Month 3 lands in slot 2. Two runs in one month share the slot: their amounts add up and both
    // run ids are listed.
    PayrollP9Month& entry = card.months[*month - 1];
    const std::string_view run_id = TAVORO_TRY(row_str(row, "run_id"));
    entry.run_ids.emplace_back(run_id);
    TAVORO_TRY(add_p9_amounts(entry.amounts, amounts));
    TAVORO_TRY(add_p9_amounts(card.totals, amounts));
    TAVORO_TRY(add_p9_amounts(grand, amounts));
  }

  // Without rows there is nobody to refresh, so the current employees are not read at all.
  if (!rows.empty()) {
    const std::string today = TAVORO_TRY(books_today(books));
    const std::vector<Employee> current = TAVORO_TRY(list_employee_pay_rows(books, today));
    // The keys and pointers refer into current, which must stay alive and unchanged while this map
    // is in use.
    std::map<std::string_view, const Employee*> by_id;
    for (const Employee& employee : current) by_id.emplace(employee.id, &employee);
    for (auto& [id, snapshot] : latest) {
      // Copies, not references: refresh_line_employee changes the snapshot in place, and the old
      // values are needed afterwards to tell whether anything changed.
      const std::string name = snapshot.data.name;
      const std::optional<std::string> pin = snapshot.data.kra_pin;
      const auto found = by_id.find(id);
      refresh_line_employee(snapshot, found == by_id.end() ? nullptr : found->second);
      if (snapshot.data.name != name || snapshot.data.kra_pin != pin) {
        warnings.push_back(details_updated_warning(snapshot, "the card"));
      }
      // Cannot miss, because cards and latest receive the same ids in the same loop.
      PayrollP9Employee& card = cards.at(id);
      card.name = snapshot.data.name;
      card.kra_pin = snapshot.data.kra_pin;
      for (PayrollFileWarning& warning : check_statutory_fields(snapshot)) {
        warnings.push_back(std::move(warning));
      }
    }
  }
  // An empty selection is a warning and not an error, so the caller still gets a reply and a file,
  // with no employees in them.
  if (cards.empty()) {
    warnings.push_back(file_warning("NO_POSTED_PAY", nullptr, std::nullopt,
                                    "No recorded pay was found for this selection."));
  }
  const PayrollFileLayout layout = TAVORO_TRY(payroll_file_layout("p9"));
  warnings.push_back(file_warning("P9_SCOPE", nullptr, std::nullopt, layout.notes));

  PayrollP9 out{.year = year, .employees = {}, .totals = grand, .file = {}};
  std::vector<PayrollFileRow> file_rows;
  for (auto& [id, card] : cards) {
    // All twelve months are written, paid or not, so three employees make 36 file rows. A missing
    // PIN is empty text here, while the JSON gives null.
    for (const PayrollP9Month& month : card.months) {
      PayrollFileRow row{{"employeeId", card.employee_id},
                         {"name", card.name},
                         {"kraPin", card.kra_pin.value_or("")},
                         {"businessName", card.business_name},
                         {"businessPin", card.business_pin.value_or("")},
                         {"year", year_text},
                         {"month", std::to_string(month.month)}};
      for (const auto& [name, member] : kAmountMembers) {
        row.emplace(std::string(name), payroll_money_text(month.amounts.*member));
      }
      file_rows.push_back(std::move(row));
    }
    // The move empties the card, so it has to come after the file rows have been taken from it.
    out.employees.push_back(std::move(card));
  }
  const PayrollFileReconciliation reconciliation{.file_total = grand.paye, .run_total = grand.paye};
  out.file = TAVORO_TRY(
      build_payroll_file("p9", year_text, file_rows, std::move(warnings), reconciliation));
  return out;
}

core::Json serialize_payroll_p9(const PayrollP9& p9) {
  core::Json employees = core::Json::array();
  for (const PayrollP9Employee& card : p9.employees) {
    core::Json months = core::Json::array();
    for (const PayrollP9Month& month : card.months) {
      core::Json entry = core::Json::object();
      entry["month"] = month.month;
      entry["runIds"] = month.run_ids;
      entry["amounts"] = serialize_p9_amounts(month.amounts);
      months.push_back(std::move(entry));
    }
    core::Json one = core::Json::object();
    one["employeeId"] = card.employee_id;
    one["name"] = card.name;
    one["kraPin"] = optional_text_json(card.kra_pin);
    one["businessName"] = card.business_name;
    one["businessPin"] = optional_text_json(card.business_pin);
    one["months"] = std::move(months);
    one["totals"] = serialize_p9_amounts(card.totals);
    employees.push_back(std::move(one));
  }
  core::Json out = core::Json::object();
  out["year"] = p9.year;
  out["employees"] = std::move(employees);
  out["totals"] = serialize_p9_amounts(p9.totals);
  out["file"] = serialize_payroll_file(p9.file);
  return out;
}

// Gives fifteen lines: two of heading, one for each month including those without pay, and the
// year's totals.
std::vector<std::string> p9_card_text_lines(const PayrollP9Employee& card,
                                            const PaperMoney& money) {
  std::vector<std::string> lines = {"Employer: " + card.business_name, "Employee: " + card.name};
  for (const PayrollP9Month& month : card.months) {
    lines.push_back("Month " + two_digits(month.month) + ": gross " + money(month.amounts.gross) +
                    ", chargeable " + money(month.amounts.chargeable_pay) + ", PAYE " +
                    money(month.amounts.paye));
  }
  lines.push_back("Year to date: gross " + money(card.totals.gross) + ", PAYE " +
                  money(card.totals.paye));
  return lines;
}

}  // namespace tavoro::db
