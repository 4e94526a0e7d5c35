/*
 * Builds a draft bill from two readings of a photo and, when given, KRA's record of the same bill.
 * The books are consulted first for the supplier, a duplicate and past bills; then the readings
 * are reconciled, KRA's values replace them, and the figures are checked against each other.
 * Settled amounts travel as numbers beside the draft's text fields, so the checks need not parse
 * the draft. Problems with the bill end up as reasons or warnings, while a failed lookup or a
 * malformed request ends the capture without a draft. The thread's taint comes after everything
 * else.
 */
#include "db/ai/bill_capture.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/vat_rates.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/bill_capture_lookups.hpp"
#include "db/ai/bill_capture_reading.hpp"
#include "db/ai/thread_taint.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {
namespace {

// Rates are in basis points, so 1'600 is 16% and dividing by 10'000 gives the plain fraction.
constexpr std::int64_t kBasisPointsWhole = 10'000;
// VAT may miss the expected figure by up to 100 minor units either way before it is reported.
constexpr core::Amount kVatSlackMinor = 100;

constexpr std::string_view kTwoReadings = "Bill capture needs exactly two readings.";
constexpr std::string_view kTooManyLines =
    "This bill has too many lines to capture. Enter it by hand.";
constexpr std::string_view kNoPurchaseTaxPack = "No dated purchase tax pack is available.";
constexpr std::string_view kEtimsInvalidPin = "The eTIMS lookup returned an invalid KRA PIN.";

constexpr std::string_view kKraTotalDiffers =
    "The photo's total differs from KRA's record. KRA's values are used.";
constexpr std::string_view kTotalUnreadable = "The total could not be read.";
constexpr std::string_view kSumsDiffer = "Subtotal plus VAT does not equal the total.";
constexpr std::string_view kLinesDiffer = "The lines do not add up to the bill.";
constexpr std::string_view kLineUnreadable = "Some line amounts could not be read.";
constexpr std::string_view kNoPastBills = "No past bills from this supplier to compare.";
constexpr std::string_view kUnusualForSupplier = "Unusual for this supplier.";
constexpr std::string_view kMaybeDuplicate =
    "A record with this invoice number already exists. Check it is not a duplicate.";
constexpr std::string_view kChooseSupplier = "Choose the supplier: more than one is similar.";
constexpr std::string_view kNewSupplier = "No matching supplier. Saving adds a new supplier.";

// The money of the draft as the checks weigh it.
struct CaptureMoney {
  // Each of these pairs the field for the draft with its amount as a number. They keep what the
  // readings said even when KRA's values replace the fields in the draft.
  ReconciledAmount subtotal;
  ReconciledAmount vat;
  ReconciledAmount total;
  // One entry for each draft line, at the same index; an empty one marks a line whose amount could
  // not be settled.
  std::vector<std::optional<core::Amount>> line_amounts;
};

// KRA's figures as numbers for the arithmetic checks, since the draft holds them as text.
struct KraAmounts {
  core::Amount subtotal = 0;
  core::Amount vat = 0;
  core::Amount total = 0;
};

// The lookups call this before the number of readings has been checked, so an empty list must not
// be indexed. The fallback is static because a reference to it is returned.
const AiBillExtraction& first_reading(const AiBillCaptureRequest& request) {
  static const AiBillExtraction kEmptyReading{};
  return request.passes.empty() ? kEmptyReading : request.passes.front();
}

// A reading's PIN as its key; a text with no letter or digit gave none.
std::optional<std::string> optional_pin_key(const std::optional<std::string>& text) {
  std::optional<std::string> cleaned = clean_reading_text(text);
  if (!cleaned) return std::nullopt;
  std::string key = pin_key(*cleaned);
  // An empty key would otherwise count as a value when the two readings are compared and when the
  // supplier is matched.
  if (key.empty()) return std::nullopt;
  return key;
}

// With a KRA record its PIN is used alone, with no fallback to the photo's. Its form is checked
// later, in take_kra_values.
std::optional<std::string> capture_match_pin(const AiBillCaptureRequest& request) {
  if (request.etims) return pin_key(request.etims->supplier_pin);
  return optional_pin_key(first_reading(request).supplier_pin);
}

// Unlike the PIN, a KRA name that cleans to nothing gives way to the first reading's name.
std::optional<std::string> capture_match_name(const AiBillCaptureRequest& request) {
  if (request.etims) {
    if (std::optional<std::string> kra = clean_reading_text(request.etims->supplier_name)) {
      return kra;
    }
  }
  return clean_reading_text(first_reading(request).supplier_name);
}

// KRA's invoice number in the form bills are probed by and the draft shows:
// upper-case and without spaces, as the readings' are.
std::optional<std::string> capture_invoice_key(const AiBillCaptureRequest& request) {
  if (request.etims) return invoice_key(request.etims->invoice_number);
  return invoice_key(first_reading(request).invoice_number);
}

// A pack outside these three ends the capture with an error instead of checking VAT against a rate
// that is not known.
core::Result<std::uint32_t> capture_vat_rate(std::string_view pack_id, std::string_view today) {
  if (pack_id != "ke" && pack_id != "za" && pack_id != "ng") {
    return std::unexpected(core::out_of_coverage(kNoPurchaseTaxPack));
  }
  return core::standard_vat_rate_on(pack_id, today);
}

// Must pass before the two readings are indexed or their lines paired. A reading with 40 lines is
// accepted and one with 41 refused; a reading without a line list passes.
core::Status check_reading_sizes(const AiBillCaptureRequest& request) {
  if (request.passes.size() != 2) return std::unexpected(core::invalid_input(kTwoReadings));
  for (const AiBillExtraction& reading : request.passes) {
    if (reading.lines && reading.lines->size() > kMostCapturedLines) {
      return std::unexpected(core::too_large(kTooManyLines));
    }
  }
  return {};
}

// Names agree when they differ only in ASCII case; the other fields must match byte for byte once
// cleaned or turned into keys.
void reconcile_text_fields(AiBillDraft& draft, const AiBillExtraction& first,
                           const AiBillExtraction& second, std::string_view today) {
  draft.supplier_name =
      reconcile_reading_field(clean_reading_text(first.supplier_name),
                              clean_reading_text(second.supplier_name), same_ignoring_ascii_case);
  draft.supplier_pin = reconcile_reading_field(optional_pin_key(first.supplier_pin),
                                               optional_pin_key(second.supplier_pin), same_bytes);
  // A value that is not a KRA PIN is removed and marked missing, so the reviewer sees the reason
  // and not a wrong PIN. A doubtful date, by contrast, keeps its value below.
  if (draft.supplier_pin.value && !is_kra_pin(*draft.supplier_pin.value)) {
    draft.supplier_pin.value.reset();
    draft.supplier_pin.source = AiBillFieldSource::Missing;
    add_field_reason(draft.supplier_pin, kNotAKraPin);
  }
  draft.invoice_number = reconcile_reading_field(invoice_key(first.invoice_number),
                                                 invoice_key(second.invoice_number), same_bytes);
  draft.date = reconcile_reading_field(clean_reading_text(first.date),
                                       clean_reading_text(second.date), same_bytes);
  if (draft.date.value) {
    if (const std::optional<std::string_view> reason = bill_date_reason(*draft.date.value, today)) {
      add_field_reason(draft.date, *reason);
    }
  }
}

// Null stands for a line this reading does not have. The pointer refers into the reading, so the
// request must outlive it.
const AiBillLineExtraction* line_at(const AiBillExtraction& reading, std::size_t at) {
  return reading.lines && at < reading.lines->size() ? &(*reading.lines)[at] : nullptr;
}

std::optional<std::string> line_text(const AiBillLineExtraction* line,
                                     std::optional<std::string> AiBillLineExtraction::*member) {
  return line ? line->*member : std::nullopt;
}

// Lines are paired by position, not by content. With three lines in one reading and two in the
// other, the draft gets three, and the third amount is reconciled against a missing one.
void reconcile_lines(AiBillDraft& draft, CaptureMoney& money, const AiBillExtraction& first,
                     const AiBillExtraction& second) {
  const std::size_t count =
      std::max(first.lines ? first.lines->size() : 0, second.lines ? second.lines->size() : 0);
  for (std::size_t at = 0; at < count; ++at) {
    const AiBillLineExtraction* one = line_at(first, at);
    const AiBillLineExtraction* two = line_at(second, at);
    // The index is below the longer list's length, so at least one of the two pointers is set.
    const AiBillLineExtraction& described = one ? *one : *two;
    std::string description = clean_reading_text(described.description).value_or(std::string());
    // The first reading that gives a quantity wins, and a differing second one leaves no mark;
    // only the amounts are compared.
    std::optional<std::string> quantity =
        clean_reading_text(line_text(one, &AiBillLineExtraction::quantity));
    if (!quantity) quantity = clean_reading_text(line_text(two, &AiBillLineExtraction::quantity));
    ReconciledAmount amount = reconcile_amount_field(line_text(one, &AiBillLineExtraction::amount),
                                                     line_text(two, &AiBillLineExtraction::amount));
    money.line_amounts.push_back(amount.amount);
    draft.lines.push_back({std::move(description), std::move(quantity), std::move(amount.field)});
  }
}

// KRA's record stands in for the photo's PIN, number, date and amounts.
core::Result<KraAmounts> take_kra_values(AiBillDraft& draft, const AiEtimsBill& etims,
                                         const std::optional<core::Amount>& read_total) {
  // The PIN and all amounts are read before the draft is touched, so a bad record fails without
  // leaving it half replaced.
  const std::string pin = pin_key(etims.supplier_pin);
  if (!is_kra_pin(pin)) return std::unexpected(core::invalid_input(kEtimsInvalidPin));
  KraAmounts kra;
  kra.total = TAVORO_TRY(read_etims_amount(etims.total));
  kra.vat = TAVORO_TRY(read_etims_amount(etims.vat));
  if (etims.subtotal) {
    kra.subtotal = TAVORO_TRY(read_etims_amount(*etims.subtotal));
  } else {
    // With a total of 116'000 and VAT of 16'000 the subtotal becomes 100'000, and the later sum
    // check then holds by construction.
    kra.subtotal = kra.total - kra.vat;
  }
  if (read_total && *read_total != kra.total) draft.warnings.emplace_back(kKraTotalDiffers);
  // Fields are replaced whole, so reasons the readings had left on them go too. The lines are not
  // replaced and still come from the photo.
  const auto from_kra = [](std::optional<std::string> value) {
    return AiBillField{std::move(value), AiBillFieldSource::Kra, false, {}};
  };
  draft.supplier_pin = from_kra(pin);
  draft.invoice_number = from_kra(invoice_key(etims.invoice_number));
  draft.date = from_kra(etims.date);
  draft.subtotal = from_kra(format_minor_text(kra.subtotal));
  draft.vat = from_kra(format_minor_text(kra.vat));
  draft.total = from_kra(format_minor_text(kra.total));
  if (std::optional<std::string> name = clean_reading_text(etims.supplier_name)) {
    draft.supplier_name = from_kra(std::move(name));
  }
  return kra;
}

std::string vat_rate_reason(std::uint32_t rate_bps) {
  return "VAT is not " + std::to_string(rate_bps / 100) + "% of the subtotal.";
}

// The reasons the figures give, in the order they are checked.
std::vector<std::string> money_reasons(const std::optional<core::Amount>& total_read,
                                       const std::optional<core::Amount>& vat_read,
                                       const std::optional<core::Amount>& subtotal_read,
                                       std::span<const std::optional<core::Amount>> lines,
                                       std::uint32_t rate_bps) {
  // Without a total there is nothing to weigh the other figures against, so this is the only
  // reason given.
  if (!total_read) return {std::string(kTotalUnreadable)};
  std::vector<std::string> reasons;
  const core::Amount total = *total_read;
  // A missing VAT counts as zero and a missing subtotal as total less VAT, so a bill that shows
  // only its total passes the sum and rate checks.
  const core::Amount vat = vat_read.value_or(0);
  const core::Amount subtotal = subtotal_read.value_or(total - vat);
  if (subtotal + vat != total) reasons.emplace_back(kSumsDiffer);
  if (vat != 0) {
    // Adding half the divisor rounds to the nearest unit: at 1'600 basis points a subtotal of
    // 100'004 gives 16'001. The wide type keeps the product from overflowing.
    const core::Wide expected =
        (static_cast<core::Wide>(rate_bps) * subtotal + kBasisPointsWhole / 2) / kBasisPointsWhole;
    const core::Wide gap = expected - vat;
    if (gap > kVatSlackMinor || gap < -kVatSlackMinor) reasons.push_back(vat_rate_reason(rate_bps));
  }
  if (!lines.empty()) {
    const bool all_known = std::ranges::all_of(
        lines, [](const std::optional<core::Amount>& line) { return line.has_value(); });
    // One unknown line makes the sum meaningless, so it is reported in place of a mismatch.
    if (!all_known) {
      reasons.emplace_back(kLineUnreadable);
    } else {
      core::Amount lines_total = 0;
      for (const auto& line : lines) lines_total += *line;
      // Lines may be priced with or without VAT, so a sum equal to either the total or the
      // subtotal is accepted.
      if (lines_total != total && lines_total != subtotal) reasons.emplace_back(kLinesDiffer);
    }
  }
  return reasons;
}

// Without KRA's record the reasons sit on the money fields themselves; with
// nothing wrong, the supplier's history is the last word.
std::vector<std::string> field_money_reasons(std::vector<std::string> reasons,
                                             const std::optional<SupplierHistory>& history,
                                             const CaptureMoney& money) {
  // History is consulted only when the figures raise nothing. Empty reasons also mean the total
  // was read, so the zero fallback below is not reached from capture_bill.
  if (!reasons.empty()) return reasons;
  if (!history) return {std::string(kNoPastBills)};
  const core::Amount total = money.total.amount.value_or(0);
  // Both ends are inclusive: with past totals from 10'000 to 50'000, a bill of 50'000 is usual and
  // one of 50'001 is not.
  const bool outside = total < history->lowest_total || total > history->highest_total;
  const bool has_vat = money.vat.amount && *money.vat.amount >= 1;
  if (outside || has_vat != history->has_vat) return {std::string(kUnusualForSupplier)};
  return {};
}

// Reasons are repeated on every money field and line amount that has a value; a field without one
// is skipped, having nothing to question.
void add_money_field_reasons(AiBillDraft& draft, std::span<const std::string> reasons) {
  for (AiBillField* field : {&draft.subtotal, &draft.vat, &draft.total}) {
    if (!field->value) continue;
    for (const std::string& reason : reasons) add_field_reason(*field, reason);
  }
  for (AiBillLine& line : draft.lines) {
    if (!line.amount.value) continue;
    for (const std::string& reason : reasons) add_field_reason(line.amount, reason);
  }
}

// Neither a duplicate nor an unsettled supplier stops the capture; the person decides. An exact
// match adds no warning.
void add_match_warnings(AiBillDraft& draft, bool duplicate) {
  if (duplicate) draft.warnings.emplace_back(kMaybeDuplicate);
  if (draft.supplier_match == AiSupplierMatch::MustAsk)
    draft.warnings.emplace_back(kChooseSupplier);
  if (draft.supplier_match == AiSupplierMatch::New) draft.warnings.emplace_back(kNewSupplier);
}

}  // namespace

core::Result<AiBillDraft> capture_bill(BooksContext& books, const BillCaptureBooks& reads,
                                       const AiBillCaptureRequest& request) {
  // Comes first so that a person without the grant learns nothing from the lookups.
  TAVORO_TRY(ai_require_permission(books, kBillCaptureGrant));
  const CaptureCompany company = TAVORO_TRY(reads.company(books));

  AiBillDraft draft;
  draft.currency = company.currency;
  SupplierMatchResult supplier = TAVORO_TRY(
      match_capture_supplier(books, capture_match_pin(request), capture_match_name(request)));
  draft.supplier_match = supplier.match;
  draft.supplier_candidates = std::move(supplier.candidates);
  const bool duplicate = TAVORO_TRY(captured_invoice_exists(books, capture_invoice_key(request)));
  const std::string today = TAVORO_TRY(reads.today(books));
  // Parsed only to refuse a malformed day before the rate lookup and the date check use it.
  TAVORO_TRY(core::parse_iso_date(today));
  const std::uint32_t rate_bps = TAVORO_TRY(capture_vat_rate(company.pack_id, today));
  std::optional<SupplierHistory> history;
  // Only an exact match says whose bills to compare with. Taking the front relies on an exact
  // match carrying at least one candidate.
  if (draft.supplier_match == AiSupplierMatch::Exact) {
    history = TAVORO_TRY(
        captured_supplier_history(books, reads, draft.supplier_candidates.front().contact_id));
  }
  // Placed after the lookups, so their errors are returned ahead of a wrong number of readings.
  TAVORO_TRY(check_reading_sizes(request));

  const AiBillExtraction& first = request.passes[0];
  const AiBillExtraction& second = request.passes[1];
  reconcile_text_fields(draft, first, second, today);
  CaptureMoney money{reconcile_amount_field(first.subtotal, second.subtotal),
                     reconcile_amount_field(first.vat, second.vat),
                     reconcile_amount_field(first.total, second.total),
                     {}};
  draft.subtotal = money.subtotal.field;
  draft.vat = money.vat.field;
  draft.total = money.total.field;
  reconcile_lines(draft, money, first, second);

  // Copies, so that KRA's figures can replace them for the arithmetic while the money record keeps
  // the readings' own.
  std::optional<core::Amount> subtotal = money.subtotal.amount;
  std::optional<core::Amount> vat = money.vat.amount;
  std::optional<core::Amount> total = money.total.amount;
  if (request.etims) {
    const KraAmounts kra = TAVORO_TRY(take_kra_values(draft, *request.etims, total));
    subtotal = kra.subtotal;
    vat = kra.vat;
    total = kra.total;
  }
  const std::vector<std::string> reasons =
      money_reasons(total, vat, subtotal, money.line_amounts, rate_bps);
  // Settled before history is weighed, so a bill with sound figures from a supplier without past
  // bills stays true even though its fields carry a note.
  draft.arithmetic_ok = reasons.empty();
  draft.from_kra = request.etims.has_value();
  // With KRA's record the fields hold its values, so the reasons become warnings on the draft and
  // the comparison with past bills is left out.
  if (draft.from_kra) {
    draft.warnings.insert(draft.warnings.end(), reasons.begin(), reasons.end());
  } else {
    add_money_field_reasons(draft, field_money_reasons(reasons, history, money));
  }
  add_match_warnings(draft, duplicate);
  if (history) draft.usual_account_id = history->usual_account_id;

  if (request.thread_id) {
    constexpr TaintSource kAttachment[] = {TaintSource::Attachment};
    // If the taint cannot be written the draft is withheld, so a thread does not receive photo
    // content without being marked.
    TAVORO_TRY(add_thread_taint(books, *request.thread_id, kAttachment));
  }
  return draft;
}

core::Result<core::Json> ai_bill_capture_method(BooksContext& books, const BillCaptureBooks& reads,
                                                std::span<const core::Json> args) {
  auto request = changes::read_record<AiBillCaptureRequest>(argument_at(args, 0));
  // Whatever was wrong with the argument, the caller gets the general fields error and not the
  // parser's own.
  if (!request) return std::unexpected(core::fields_error());
  const AiBillDraft draft = TAVORO_TRY(capture_bill(books, reads, *request));
  return ai_bill_draft_value(draft);
}

}  // namespace tavoro::db
