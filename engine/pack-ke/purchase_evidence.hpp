// What KRA needs before it counts a purchase as an expense: an eTIMS invoice
// whose number reads as one, from a supplier whose KRA PIN reads as one, unless
// the purchase's account needs none; the 30-day window in which an informal
// seller approves a buyer-initiated invoice; how much more income tax the year
// could bring when expenses are disallowed; and the WhatsApp texts that ask a
// supplier for an invoice or remind a seller to approve one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::pack_ke {

// Checks in the order they are tried after the account's exemption.
enum class EvidenceCheck : std::uint8_t {
  Ok,
  Exempt,
  MissingInvoice,
  MissingPin,
  InvalidPin,
  InvalidInvoice,
};

inline constexpr std::array<std::string_view, 6> kEvidenceCheckWords = {
    "ok", "exempt", "missing-invoice", "missing-pin", "invalid-pin", "invalid-invoice",
};

std::string_view evidence_check_word(EvidenceCheck check);

// Accounts whose spending needs no eTIMS invoice unless the book says otherwise.
inline constexpr std::array<std::string_view, 4> kDefaultExemptAccountCodes = {"6100", "6110",
                                                                               "6900", "6950"};

struct EvidencePurchase {
  std::string account_code;
  std::optional<std::string> supplier_pin;
  std::optional<std::string> invoice_ref;
  // An informal seller has no eTIMS invoice of their own; the buyer raises one.
  bool informal = false;
};

// A KRA PIN without the white space people type into it, in upper case.
std::string normalise_kra_pin(std::string_view text);
// A, for a person, or P, for any other taxpayer, nine digits and a capital
// letter, once normalised.
bool is_kra_pin(std::string_view text);
// One letter or digit, then 5 to 39 letters, digits, slashes or dashes, any case.
bool is_etims_invoice_number(std::string_view text);

// Blank texts count as absent. In order: an exempt account; an informal seller
// or no invoice number (missing-invoice: the buyer-initiated invoice stands in
// for it, tracked apart); no PIN; a PIN that does not read; an invoice number
// that does not read.
EvidenceCheck check_purchase_evidence(const EvidencePurchase& purchase,
                                      std::span<const std::string_view> exempt_codes);
EvidenceCheck check_purchase_evidence(const EvidencePurchase& purchase);

enum class BiiState : std::uint8_t { Pending, Remind, Approved, Rejected, Expired };

inline constexpr std::array<std::string_view, 5> kBiiStateWords = {
    "pending", "remind", "approved", "rejected", "expired",
};

std::string_view bii_state_word(BiiState state);

// The seller has 30 days from the raise to approve; from day 20 the buyer
// reminds them.
inline constexpr std::int64_t kBiiWindowDays = 30;
inline constexpr std::int64_t kBiiRemindDay = 20;

struct BiiDates {
  std::string raised_on;  // YYYY-MM-DD
  std::optional<std::string> approved_on;
  std::optional<std::string> rejected_on;
};

struct BiiStatus {
  BiiState state = BiiState::Pending;
  // Days of the window left on `today`: 30 on the day of the raise, 0 on its
  // last day, never below 0.
  std::int64_t days_left = kBiiWindowDays;

  bool operator==(const BiiStatus&) const = default;
};

// Approved or rejected as the seller last answered (a rejection on the same
// day as an approval wins: the expense does not count); else expired once more
// than 30 days have passed, remind from day 20, else pending. Dates that do not
// read fail as parse_iso_date does.
core::Result<BiiStatus> bii_status(const BiiDates& dates, std::string_view today);

// The resident income-tax bands and yearly personal relief in effect for the
// year; the caller takes them from the pack's dated table.
struct ResidentBands {
  std::span<const core::TaxBand> bands;
  core::Amount relief = 0;
};

struct DisallowedTaxInput {
  core::Amount profit_to_date = 0;
  std::optional<std::string> from;  // the year's first day
  std::string to;                   // today, or the year's last day
  std::optional<std::string> books_start;
  core::Amount disallowed = 0;  // not negative
};

// The year's income tax with the disallowed expenses added back to the profit,
// less the tax without them, both on the profit projected to a full year as the
// income tax working projects it (from the books' start when they started
// within the year), after relief; rounded to whole shillings, half away from
// zero. A negative disallowed amount is INVALID_INPUT.
core::Result<core::Amount> disallowed_tax_estimate(const DisallowedTaxInput& input,
                                                   const ResidentBands& bands);
// The same over the resident bands and relief in effect on the input's `to`, as
// the income tax working takes them.
core::Result<core::Amount> disallowed_tax_estimate(const DisallowedTaxInput& input);

struct SupplierAsk {
  std::string supplier;
  std::string business;
  core::Amount amount = 0;
  std::string date;  // YYYY-MM-DD
  std::optional<std::string> business_pin;
};

struct SellerReminder {
  std::string seller;
  std::string business;
  core::Amount amount = 0;
  std::string date;  // YYYY-MM-DD
};

// The two WhatsApp texts, lines joined with "\n". The amount reads "1,234.50"
// after "KSh " and the date "5 Mar 2026", as people write them in a message; a
// name blank after trimming reads "there".
core::Result<std::string> supplier_ask_message(const SupplierAsk& ask);
core::Result<std::string> seller_reminder_message(const SellerReminder& reminder);

}  // namespace tavoro::pack_ke
