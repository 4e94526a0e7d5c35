// The checks of a fiscal document, in the order the user sees their failures:
// the reference and date, the payment type, the line count, each line by its
// number, then the customer's PIN. A credit note's own checks run first.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/json/text_chars.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kBadReference =
    "A reference is 1 to 50 letters, digits, dashes, dots or underscores.";
// The mark takes the line limit here, not a line's number as in the messages below.
constexpr std::string_view kLineCount = "A document needs 1 to {} lines.";
// Names no line, because the tax type is parsed from its text alone, without the line's number.
constexpr std::string_view kBadTaxType = "Each line needs a KRA tax type (A to E).";
constexpr std::string_view kLineName = "Line {} needs an item name.";
constexpr std::string_view kLineClass = "Line {} needs a KRA item class code.";
constexpr std::string_view kLineUnits = "Line {} needs KRA packaging and quantity units.";
constexpr std::string_view kLineQuantity = "Line {} needs a quantity above zero.";
constexpr std::string_view kLinePrice = "Line {} needs a price.";
constexpr std::string_view kLineDiscount = "Line {} has a negative discount.";
constexpr std::string_view kBadPin =
    "The customer's KRA PIN is not valid (for example P051234567X).";
constexpr std::string_view kCreditLines =
    "List what the credit note takes off: KRA needs each line.";
constexpr std::string_view kCreditReason = "The credit note needs a reason.";
constexpr std::string_view kCreditOwnNumber = "The credit note needs its own reference.";

// Four year digits, two month digits, two day digits and two dashes.
constexpr std::size_t kDateBytes = 10;
constexpr std::size_t kPinBytes = 11;
constexpr std::size_t kMinClassCodeBytes = 2;
constexpr std::size_t kMaxClassCodeBytes = 10;
constexpr std::size_t kMaxUnitBytes = 5;

// The unexpected value converts to AgentStatus and to any AgentResult, so every check can return
// it directly.
std::unexpected<EtimsAgentError> refuse(std::string_view message) {
  return std::unexpected(EtimsAgentError::invalid_input(std::string(message)));
}

// The message with its one "{}" filled.
std::unexpected<EtimsAgentError> refuse(std::string_view message, std::size_t number) {
  std::string text(message);
  // The message must contain the mark: find would otherwise give npos, and replace throws
  // std::out_of_range for that position.
  text.replace(text.find("{}"), 2, std::to_string(number));
  return std::unexpected(EtimsAgentError::invalid_input(std::move(text)));
}

bool is_check_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_check_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_check_letter(char c) {
  return is_check_upper(c) || (c >= 'a' && c <= 'z');
}

bool all_of(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}

bool is_unit_code(std::string_view code) {
  return !code.empty() && code.size() <= kMaxUnitBytes &&
         all_of(code, [](char c) { return is_check_upper(c) || is_check_digit(c); });
}

// Expects digits only, which the caller has checked. It is used on at most four of them, so int
// cannot overflow: "2025" runs through 2, 20, 202 and 2025.
int digits_value(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// `number` counts from 1, as the user does. The exact line total and VAT are not looked at here;
// they belong to the pricing of the line.
AgentStatus check_line(const Line& line, std::size_t number) {
  // Trimming serves the check only: a name of blanks counts as missing, while the line keeps its
  // name as given. The upper limit counts characters, not bytes.
  const std::string_view name = core::trim_ascii_blanks(line.name);
  if (name.empty() || char_count(name) > kMaxLineNameChars) return refuse(kLineName, number);
  const std::string_view class_code = line.item_class_code;
  if (class_code.size() < kMinClassCodeBytes || class_code.size() > kMaxClassCodeBytes ||
      !all_of(class_code, is_check_digit)) {
    return refuse(kLineClass, number);
  }
  if (!is_unit_code(line.packaging_unit) || !is_unit_code(line.quantity_unit)) {
    return refuse(kLineUnits, number);
  }
  TAVORO_TRY(parse_kra_tax_type(line.tax_type));
  // NaN fails every ordered comparison, so a plain `quantity <= 0` would let it through; the
  // finite test and the negated form both stop it. The limit itself passes: 1'000'000'000 is
  // accepted and 1'000'000'001 is not.
  if (!std::isfinite(line.quantity) || !(line.quantity > 0) || line.quantity > kMaxLineQuantity) {
    return refuse(kLineQuantity, number);
  }
  // Zero is a valid price, so a free item can stand on a document.
  if (line.unit_price < 0 || line.unit_price > kMaxUnitPriceCents) {
    return refuse(kLinePrice, number);
  }
  // Only the sign is checked: a discount larger than the line's amount gets past this step.
  if (line.discount && *line.discount < 0) return refuse(kLineDiscount, number);
  return {};
}

// Takes its texts and lines by value because the inputs are const: callers copy once and the
// copies are moved on. The original number and the reason stay unset, which is right for a sale;
// the credit note check fills them in afterwards.
DocumentInput document_of(std::string trader_invoice_number, std::string date,
                          std::string payment_type, std::vector<Line> lines,
                          const std::optional<Customer>& customer) {
  DocumentInput document;
  document.trader_invoice_number = std::move(trader_invoice_number);
  document.date = std::move(date);
  document.payment_type = std::move(payment_type);
  document.lines = std::move(lines);
  if (customer) {
    document.customer_pin = customer->pin;
    document.customer_name = customer->name;
  }
  return document;
}

}  // namespace

AgentStatus check_reference(std::string_view ref) {
  // The size is in bytes, which equals characters here because only ASCII passes.
  const bool fits = !ref.empty() && ref.size() <= kMaxReferenceBytes && all_of(ref, [](char c) {
    return is_check_letter(c) || is_check_digit(c) || c == '_' || c == '.' || c == '-';
  });
  if (!fits) return refuse(kBadReference);
  return {};
}

std::optional<std::string> parse_document_date(std::string_view text) {
  // This length test must come first, since the fixed positions below are read without further
  // checks.
  if (text.size() < kDateBytes) return std::nullopt;
  // A longer text may go on with a time, but not split a character at the cut.
  if (text.size() > kDateBytes && (static_cast<unsigned char>(text[kDateBytes]) & 0xC0) == 0x80) {
    return std::nullopt;
  }
  const std::string_view day = text.substr(0, kDateBytes);
  // Digits are tested before any conversion, so a sign or a blank inside a field cannot reach
  // digits_value.
  if (day[4] != '-' || day[7] != '-' || !all_of(day.substr(0, 4), is_check_digit) ||
      !all_of(day.substr(5, 2), is_check_digit) || !all_of(day.substr(8, 2), is_check_digit)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{
      std::chrono::year{digits_value(day.substr(0, 4))},
      std::chrono::month{static_cast<unsigned>(digits_value(day.substr(5, 2)))},
      std::chrono::day{static_cast<unsigned>(digits_value(day.substr(8, 2)))}};
  // The calendar check refuses what the digits alone allow: "2025-02-29" and "2025-13-01" fail,
  // "2024-02-29" passes.
  if (!date.ok()) return std::nullopt;
  std::string kra(day.substr(0, 4));
  kra.append(day.substr(5, 2)).append(day.substr(8, 2));
  return kra;
}

AgentResult<EtimsTaxType> parse_kra_tax_type(std::string_view text) {
  const auto type = parse_etims_tax_type(text);
  if (!type) return refuse(kBadTaxType);
  return *type;
}

std::string normalize_kra_pin(std::string_view text) {
  std::string pin;
  pin.reserve(text.size());
  for (const char c : text) {
    if (core::is_ascii_blank(c)) continue;
    // Folds ASCII letters by hand, so the result does not depend on the locale; other bytes pass
    // unchanged and are left for is_kra_pin to refuse.
    pin += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return pin;
}

bool is_kra_pin(std::string_view text) {
  // The length is tested first, so front, back and the nine-digit slice are read only when those
  // bytes exist.
  return text.size() == kPinBytes && (text.front() == 'P' || text.front() == 'A') &&
         all_of(text.substr(1, 9), is_check_digit) && is_check_upper(text.back());
}

// Returns at the first failure, so the order of these steps decides which sentence the user sees.
// The lines are not priced here, so an amount that is too large or a VAT that does not match
// passes.
AgentStatus check_document_input(const DocumentInput& document) {
  TAVORO_TRY(check_reference(document.trader_invoice_number));
  if (!parse_document_date(document.date)) return refuse(kDocumentNeedsDate);
  TAVORO_TRY(parse_payment_type(document.payment_type));
  if (document.lines.empty() || document.lines.size() > kMaxDocumentLines) {
    return refuse(kLineCount, kMaxDocumentLines);
  }
  for (std::size_t i = 0; i < document.lines.size(); ++i) {
    TAVORO_TRY(check_line(document.lines[i], i + 1));
  }
  // The PIN is normalised for the test only. " p051234567x " passes and stays in the document as
  // typed, so whoever uses it has to normalise it again.
  if (document.customer_pin && !is_kra_pin(normalize_kra_pin(*document.customer_pin))) {
    return refuse(kBadPin);
  }
  return {};
}

AgentResult<DocumentInput> check_sale_input(const SaleInput& sale) {
  DocumentInput document = document_of(sale.trader_invoice_number, sale.date, sale.payment_type,
                                       sale.lines, sale.customer);
  TAVORO_TRY(check_document_input(document));
  return document;
}

AgentResult<DocumentInput> check_credit_note_input(const CreditNoteInput& credit) {
  // Absent lines get this sentence; a list that is present but empty goes on to the line count
  // check. The test also guards the dereference of `lines` below.
  if (!credit.lines) return refuse(kCreditLines);
  const std::string_view reason = core::trim_ascii_blanks(credit.reason);
  if (reason.empty() || char_count(reason) > kMaxCreditReasonChars) return refuse(kCreditReason);
  // Compares bytes, so "inv-1" counts as different from "INV-1".
  if (credit.trader_invoice_number == credit.original_trader_invoice_number) {
    return refuse(kCreditOwnNumber);
  }
  DocumentInput document =
      document_of(credit.trader_invoice_number, credit.date,
                  credit.payment_type.value_or(std::string(kDefaultCreditPaymentType)),
                  *credit.lines, credit.customer);
  document.original_trader_invoice_number = credit.original_trader_invoice_number;
  // Stores the trimmed reason, so "  Damaged box \n" is kept as "Damaged box".
  document.reason = std::string(reason);
  TAVORO_TRY(check_document_input(document));
  return document;
}

AgentResult<DocumentInput> read_issue_document(const Issue& issue) {
  // Any kind other than a sale is read as a credit note, so a new kind would need its own branch
  // here.
  if (issue.kind == DocKind::Sale) {
    auto sale = read_record<SaleInput>(issue.input.value());
    if (!sale) return refuse(kIncompleteDetails);
    return check_sale_input(*sale);
  }
  auto credit = read_record<CreditNoteInput>(issue.input.value());
  if (!credit) return refuse(kIncompleteDetails);
  return check_credit_note_input(*credit);
}

}  // namespace tavoro::etims
