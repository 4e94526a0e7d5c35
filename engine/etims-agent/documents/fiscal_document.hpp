// What the agent checks on a sale or credit note before it spends a receipt
// number, and how it prices the lines into per-line amounts and per-band
// totals. Every check fails with INVALID_INPUT and one full sentence; the first
// failure wins and nothing is stored, so the corrected document can be sent
// again under the same reference. Money is whole cents in int64; a product
// that could overflow (the VAT inside a total) is worked in 128 bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/issue_records.hpp"

namespace tavoro::etims {

inline constexpr std::size_t kMaxReferenceBytes = 50;
inline constexpr std::string_view kDocumentNeedsDate = "The document needs a date.";
inline constexpr std::size_t kMaxDocumentLines = 500;
inline constexpr std::size_t kMaxLineNameChars = 200;
inline constexpr std::size_t kMaxCreditReasonChars = 200;
inline constexpr double kMaxLineQuantity = 1'000'000'000;
inline constexpr std::int64_t kMaxUnitPriceCents = 1'000'000'000'000;
// An exact line total must stay a whole number a double holds exactly (2^53 - 1).
inline constexpr std::int64_t kMaxExactLineTotalCents = 9'007'199'254'740'991;
inline constexpr std::string_view kDefaultCreditPaymentType = "CASH";
inline constexpr std::string_view kIncompleteDetails =
    "The eTIMS details are incomplete. Check them and try again.";

// The common form of a sale and a credit note that the checks read. A sale has
// no original trader invoice number and no reason; a credit note's reason is
// kept trimmed of surrounding white space.
struct DocumentInput {
  std::string trader_invoice_number;
  std::string date;
  std::string payment_type;
  std::vector<Line> lines;
  std::optional<std::string> customer_pin;
  std::optional<std::string> customer_name;
  std::optional<std::string> original_trader_invoice_number;
  std::optional<std::string> reason;
  bool operator==(const DocumentInput&) const = default;
};

// One line's amounts in cents: before discount, the discount, what is left
// (VAT included), the VAT inside it and the amount without VAT.
struct LineAmounts {
  std::int64_t gross = 0;
  std::int64_t discount = 0;
  std::int64_t net = 0;
  std::int64_t tax = 0;
  std::int64_t taxable = 0;
  bool operator==(const LineAmounts&) const = default;
};

inline constexpr std::size_t kTaxBands = 5;  // A to E, in this order

struct BandTotals {
  std::int64_t taxable = 0;
  std::int64_t tax = 0;
  bool operator==(const BandTotals&) const = default;
};

struct DocumentTotals {
  std::array<BandTotals, kTaxBands> bands{};
  std::int64_t taxable = 0;
  std::int64_t tax = 0;
  std::int64_t amount = 0;  // the sum of the lines' net amounts
  bool operator==(const DocumentTotals&) const = default;
};

// 1 to 50 bytes of ASCII letters, digits, "_", "." and "-".
AgentStatus check_reference(std::string_view ref);
// yyyyMMdd of a "yyyy-MM-dd" text (anything after the tenth byte ignored when a
// character starts there); none when it does not read as a real day.
std::optional<std::string> parse_document_date(std::string_view text);
// Exactly one upper-case letter A to E.
AgentResult<EtimsTaxType> parse_kra_tax_type(std::string_view text);
// Drops every white-space character and upper-cases the rest.
std::string normalize_kra_pin(std::string_view text);
// Exactly 11 bytes: "P" or "A", nine ASCII digits, one letter A to Z. Trims
// nothing and folds no case: callers normalise first.
bool is_kra_pin(std::string_view text);

AgentStatus check_document_input(const DocumentInput& document);
// The sale as a document, checked.
AgentResult<DocumentInput> check_sale_input(const SaleInput& sale);
// The credit note's own checks (lines given, a reason, its own number), then
// the checks of every document; a missing payment type becomes "CASH".
AgentResult<DocumentInput> check_credit_note_input(const CreditNoteInput& credit);
// The issue's `input` read by its kind and checked as above. A value that does
// not read as the kind's input is kIncompleteDetails. The reference and the
// credit note's original are the issue flow's to check.
AgentResult<DocumentInput> read_issue_document(const Issue& issue);

AgentResult<LineAmounts> check_line_total_and_vat(const Line& line);
// The thirteen totals of the lines, each line priced and every sum checked;
// the totals of no lines are zeros.
AgentResult<DocumentTotals> document_band_totals(std::span<const Line> lines);
// a + b, or "The document total is too large." on 64-bit overflow.
AgentResult<std::int64_t> add_document_amount(std::int64_t a, std::int64_t b);

}  // namespace tavoro::etims
