// How a supplier is paid, and the arguments of the payment-run methods that
// pick due bills and confirm a run: read strictly (unknown or repeated keys
// refused), every refusal INVALID_INPUT with the fields sentence, so the runs'
// commands and the supplier details share one reading.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::pack_ke {

enum class PaymentMethod : std::uint8_t { BankTransfer, MpesaPaybill, MpesaTill, Cheque, Cash };

inline constexpr std::array<std::string_view, 5> kPaymentMethodWords = {
    "bank_transfer", "mpesa_paybill", "mpesa_till", "cheque", "cash"};

std::string_view payment_method_word(PaymentMethod method);
// Exact words only (no case folding); absent for anything else.
std::optional<PaymentMethod> parse_payment_method(std::string_view word);

// A method given as its word ("cheque") or as an object whose one key is the
// word ({"cheque": null}); any other value is refused.
core::Result<PaymentMethod> read_payment_method_value(const core::Json& value);

struct FailedPaymentRunLine {
  std::string bill_id;
  std::string note;

  bool operator==(const FailedPaymentRunLine&) const = default;
};

struct ConfirmPaymentRun {
  std::string run_id;
  std::vector<FailedPaymentRunLine> failed;  // absent in the argument: none failed
  std::string confirmation_reference;

  bool operator==(const ConfirmPaymentRun&) const = default;
};

struct DueBillsFilter {
  std::string due_by;  // YYYY-MM-DD
  std::optional<std::string> supplier_id;
  std::optional<std::string> branch_id;
  std::optional<core::Amount> minimum_amount;

  bool operator==(const DueBillsFilter&) const = default;
};

// An array of {billId, note}, both required (an empty note reads; the
// confirmation asks for one).
core::Result<std::vector<FailedPaymentRunLine>> read_failed_lines_value(const core::Json& value);

// The arguments of confirmPaymentRun and paymentRunDueBills, with the shared
// input check first.
core::Result<ConfirmPaymentRun> read_confirm_payment_run(const core::Json& argument);
core::Result<DueBillsFilter> read_due_bills_filter(const core::Json& argument);

// {runId, failed: [{billId, note}], confirmationReference}: how a confirmation
// is kept and compared on replay.
core::Json serialize_confirm_payment_run(const ConfirmPaymentRun& confirm);

}  // namespace tavoro::pack_ke
