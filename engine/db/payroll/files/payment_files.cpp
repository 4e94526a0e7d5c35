// The bank and M-PESA bulk payment files of a posted run. Three rules keep money
// from going astray: an employee whose new account details wait for a second
// person is held out; M-PESA sends whole shillings, the cents staying payable;
// and every cent of the run's net pay is accounted for by payment method, as
// excluded or as rounding, or the file is refused.
#include <algorithm>
#include <variant>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::db {
namespace {

// Builds the payment file for one payment method by walking a run's lines once. Each line's net
// pay is first added to a total by method; employees of the other method and held ones are then
// skipped, and the rest become rows, with their details checked on the way. After the walk, the
// totals must add up to the run's net pay before build_payroll_file writes anything. Problems with
// a single employee become warnings, while a total that does not balance ends the build with an
// error.
bool digits_between(std::string_view text, std::size_t least, std::size_t most) {
  return text.size() >= least && text.size() <= most &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The view borrows from the optional, so the employee must outlive it.
std::string_view text_or_empty_view(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

// Expects the output of normalize_mpesa_number. A number still in its local form, starting with 0,
// fails on length alone.
bool mpesa_number_ok(std::string_view number) {
  return digits_between(number, 12, 12) &&
         (number.starts_with("2547") || number.starts_with("2541"));
}

// One detail to test. It only borrows its texts, so the row, employee or code behind them must
// live until check_details returns.
struct DetailCheck {
  std::string_view text;
  std::string_view label;
  std::string_view field;
  bool (*rule)(std::string_view);
};

// Gives at most one warning per check, missing or malformed. It only warns: the employee's row is
// still written with the value as it is.
void check_details(const Employee& employee, std::span<const DetailCheck> checks,
                   std::vector<PayrollFileWarning>& warnings) {
  for (const DetailCheck& check : checks) {
    const std::string_view value = core::trim_ascii_blanks(check.text);
    if (value.empty()) {
      warnings.push_back(file_warning("MISSING_FIELD", &employee, check.field,
                                      "Missing " + std::string(check.label) + "."));
    } else if (!check.rule(value)) {
      warnings.push_back(
          file_warning("MALFORMED_FIELD", &employee, check.field,
                       "Check " + std::string(check.label) + "; the format is unusual."));
    }
  }
}

// Whether the copy chain of the run may already have paid some of this net pay.
core::Result<bool> payments_recorded(BooksContext& books, const PayrollRun& run) {
  // A paid or copied run answers at once, without a query. For other runs, a payment that has been
  // reversed does not count.
  if (run.status == PayrollRunStatus::Paid || run.copied_from) return true;
  const std::vector<PayrollPayment> payments = TAVORO_TRY(payroll_run_copy_source(books, run.id));
  return std::ranges::any_of(
      payments, [](const PayrollPayment& payment) { return !payment.reversal_entry_id; });
}

}  // namespace

// Drops spaces, brackets and hyphens, then one leading plus, then swaps a leading 0 for 254 when
// ten characters remain: "0700 000-000" becomes "254700000000". Other shapes pass through for
// mpesa_number_ok to judge.
std::string normalize_mpesa_number(std::string_view number) {
  std::string out;
  for (char c : number) {
    if (c != ' ' && c != '(' && c != ')' && c != '-') out += c;
  }
  if (out.starts_with('+')) out.erase(0, 1);
  if (out.size() == 10 && out.front() == '0') out = "254" + out.substr(1);
  return out;
}

core::Result<PayrollFile> build_payment_file(BooksContext& books, std::string_view run_id,
                                             std::string_view layout_id, bool mpesa) {
  const RunForFile chosen = TAVORO_TRY(load_run_for_file(books, run_id));
  const PayrollRun& run = chosen.run;
  std::vector<PayrollFileRow> rows;
  std::vector<PayrollFileWarning> warnings;
  PayrollFileReconciliation totals{};
  // Read once for the whole file rather than once per employee.
  const auto held_employees = TAVORO_TRY(employees_with_held_pay_details(books));
  for (const PayrollLine& line : run.lines) {
    const Employee& employee = line.employee;
    const core::Amount net = line.result.net_pay;
    // Added to non_positive so the final balance still holds. A zero is skipped silently; a
    // negative net also gets a warning.
    if (net <= 0) {
      totals.non_positive = TAVORO_TRY(core::add_amounts(totals.non_positive, net));
      if (net < 0) {
        warnings.push_back(file_warning("NEGATIVE_NET_EXCLUDED", &employee, std::nullopt,
                                        "Negative net pay is excluded from payment files."));
      }
      continue;
    }
    const PayrollPaymentMethod& method = employee.data.payment_method;
    const auto* bank = std::get_if<BankPayment>(&method);
    const auto* wallet = std::get_if<MpesaPayment>(&method);
    // A reference, so the addition below lands in the chosen total. It must happen before the
    // skips that follow, or people left out of this file would be missing from the balance.
    core::Amount& by_method = bank ? totals.bank : wallet ? totals.mpesa : totals.cash;
    by_method = TAVORO_TRY(core::add_amounts(by_method, net));
    if ((mpesa && !wallet) || (!mpesa && !bank)) continue;

    // A held employee's pay is already in the total by method but never reaches file_total, so it
    // shows up as excluded.
    if (held_employees.contains(employee.id)) {
      warnings.push_back(file_warning(
          "bank_detail_changed_before_run", &employee, std::nullopt,
          "Payment held: a second person with payroll access must confirm the new account "
          "details."));
      continue;
    }
    core::Amount amount = net;
    if (mpesa) {
      // Net is positive here, so cents lies between 0 and 99. A net of 1234567 leaves 67 cents and
      // an amount of 1234500, written as "12345".
      const core::Amount cents = net % 100;
      amount = net - cents;
      if (cents != 0) {
        totals.rounding_difference =
            TAVORO_TRY(core::add_amounts(totals.rounding_difference, cents));
        warnings.push_back(file_warning(
            "MPESA_ROUNDING", &employee, "netPay",
            "M-PESA sends KES " + payroll_money_text(amount) + "; KES " +
                payroll_money_text(cents) +
                " remains payable. Record the actual amount sent and settle the remainder "
                "separately."));
      }
      // A net below one shilling is all rounding. The warning stays, but no row asks for a payment
      // of zero.
      if (amount == 0) continue;
    }

    PayrollFileRow row = statutory_employee_row(line, run);
    if (chosen.changed.contains(employee.id)) {
      warnings.push_back(details_updated_warning(employee, "this file"));
    }
    if (wallet) {
      row["net"] = std::to_string(amount / 100);
      // Stored before the checks are built, because the first check reads the number back from the
      // row.
      row["mobile"] = normalize_mpesa_number(wallet->number);
      const DetailCheck checks[] = {
          {row["mobile"], "M-PESA number", "paymentMethod.number", mpesa_number_ok},
          {text_or_empty_view(employee.data.identity_number), "ID number", "identityNumber",
           [](std::string_view text) { return digits_between(text, 6, 10); }},
      };
      check_details(employee, checks, warnings);
    } else {
      const std::string code = pack_ke::ke_bank_codes(bank->bank);
      // A missing or blank account name falls back to the employee's name.
      const std::string_view account_name =
          core::trim_ascii_blanks(bank->account_name ? *bank->account_name : std::string_view());
      // The same code goes under two keys, so a bank layout may name either column.
      row["bankCode"] = code;
      row["bank"] = code;
      row["amount"] = payroll_money_text(amount);
      row["method"] = "bank_transfer";
      row["date"] = run.pay_date;
      // These cells are stored empty on purpose: a layout column whose key is absent from the row
      // makes build_payroll_file fail.
      row["paybill"] = "";
      row["till"] = "";
      row["accountReference"] = "";
      row["branch"] = std::string(core::trim_ascii_blanks(bank->branch));
      row["account"] = std::string(core::trim_ascii_blanks(bank->account));
      row["accountName"] = account_name.empty() ? employee.data.name : std::string(account_name);
      const DetailCheck checks[] = {
          {code, "bank code", "paymentMethod.bank",
           [](std::string_view text) { return digits_between(text, 2, 2); }},
          {bank->branch, "branch code", "paymentMethod.branch",
           [](std::string_view text) { return digits_between(text, 3, 3); }},
          {bank->account, "account number", "paymentMethod.account",
           [](std::string_view text) { return digits_between(text, 6, 20); }},
      };
      check_details(employee, checks, warnings);
    }
    // Adds what is really sent, after rounding, so excluded_total later includes the rounding
    // difference.
    totals.file_total = TAVORO_TRY(core::add_amounts(totals.file_total, amount));
    rows.push_back(std::move(row));
  }

  totals.run_total = run.totals.net;
  // Say a run nets 300067, with 150067 by M-PESA and 150000 by bank. The M-PESA file totals 150000
  // and excludes 150067, of which 67 is rounding.
  totals.excluded_total =
      TAVORO_TRY(core::safe_amount(core::Wide{totals.run_total} - totals.file_total));
  // Starting from a Wide makes the whole sum wide, so adding the parts cannot overflow an Amount.
  const core::Wide by_methods =
      core::Wide{totals.bank} + totals.mpesa + totals.cash + totals.non_positive;
  // Catches a stored run total that disagrees with its own lines. No file is produced then.
  if (by_methods != totals.run_total) return std::unexpected(core::constraint_failed());
  const bool recorded = TAVORO_TRY(payments_recorded(books, run));
  // Only a warning, as the amounts are not reduced by earlier payments.
  if (recorded) {
    warnings.push_back(file_warning("PAYMENTS_ALREADY_RECORDED", nullptr, std::nullopt,
                                    "This file contains full approved net pay, including any "
                                    "amounts already paid. Check payment history before "
                                    "uploading."));
  }
  // Period and run id together keep the filenames of two runs in one period apart.
  return build_payroll_file(layout_id, run.period + "-" + run.id, rows, std::move(warnings),
                            totals);
}

}  // namespace tavoro::db
