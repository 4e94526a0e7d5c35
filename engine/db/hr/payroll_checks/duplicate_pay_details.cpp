// Two people paid into one account, or sharing an ID number or KRA PIN, is how a
// ghost worker hides on a payroll; each shared detail is named once.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/payroll_checks/payroll_checks.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

// Values shorter than this are not compared. The warning text also relies on it: it takes the last
// three characters, and a shorter value would make size() - 3 wrap round.
constexpr std::size_t kShortestKey = 3;

// Drops everything but digits, so "001-234" and "001 234" compare equal. Text without digits gives
// an empty string.
std::string digits_of(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// 0712 345 678, +254 712 345 678 and 712345678 are one subscriber.
std::string mpesa_key(std::string_view number) {
  // "+254 712 345 678" becomes 254712345678 and then 0712345678; "712345678" has nine digits and
  // gains the leading 0. Other lengths stay as they are.
  std::string digits = digits_of(number);
  if (digits.starts_with("254")) digits = "0" + digits.substr(3);
  if (digits.size() == 9) digits = "0" + digits;
  return digits;
}

using DetailKey = std::pair<std::string, std::string>;  // kind label, value

// The label is part of the key, so an ID number never matches a KRA PIN with the same characters.
// A bank key holds the bank too: "Duka Bank " with "001-234" gives "duka bank:001234". Cash and
// absent numbers add no key.
std::vector<DetailKey> detail_keys(const EmployeeInput& record) {
  std::vector<DetailKey> keys;
  if (const auto* bank = std::get_if<BankPayment>(&record.payment_method)) {
    keys.emplace_back("bank account", lower_ascii(core::trim_ascii_blanks(bank->bank)) + ":" +
                                          digits_of(bank->account));
  } else if (const auto* mpesa = std::get_if<MpesaPayment>(&record.payment_method)) {
    keys.emplace_back("M-PESA number", mpesa_key(mpesa->number));
  }
  if (record.identity_number) {
    keys.emplace_back("ID number",
                      core::to_ascii_upper(core::trim_ascii_blanks(*record.identity_number)));
  }
  if (record.kra_pin) {
    keys.emplace_back("KRA PIN", core::to_ascii_upper(core::trim_ascii_blanks(*record.kra_pin)));
  }
  return keys;
}

// "M-PESA number" becomes "duplicate_m_pesa_number": lower case, with blanks and hyphens as
// underscores. Changing a label therefore changes the code as well.
std::string warning_code(std::string_view label) {
  std::string code = "duplicate_";
  for (const char c : lower_ascii(label)) code += (c == ' ' || c == '-') ? '_' : c;
  return code;
}

}  // namespace

core::Result<std::vector<PayrollWarning>> duplicate_pay_details(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  const std::vector<Employee> employees = TAVORO_TRY(employees_in_service(books, today, today));
  std::map<DetailKey, std::vector<std::string>> holders;
  for (const Employee& employee : employees) {
    for (DetailKey& key : detail_keys(employee.data)) {
      // A key ending in a colon is a bank with no account digits. Without this test everyone at
      // that bank with a blank account would be reported as sharing one.
      if (key.second.size() < kShortestKey || key.second.ends_with(':')) continue;
      holders[std::move(key)].push_back(employee.data.name);
    }
  }
  std::vector<PayrollWarning> warnings;
  for (const auto& [key, names] : holders) {
    if (names.size() < 2) continue;
    std::string text;
    for (const std::string& name : names) {
      if (!text.empty()) text += ", ";
      text += name;
    }
    // For 0712345678 held by two people this gives "A, B share a M-PESA number ending 678.",
    // enough to find the number without printing all of it.
    text += " share a " + key.first + " ending " + key.second.substr(key.second.size() - 3) + ".";
    warnings.push_back(PayrollWarning{
        .code = warning_code(key.first), .text = std::move(text), .law = "", .overridable = true});
  }
  return warnings;
}

}  // namespace tavoro::db
