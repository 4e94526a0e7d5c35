/*
 * Turns KRA's supplier sales into purchase records and sends the taxpayer's answer back for each
 * purchase. Fetching reads the loosely typed reply through the kra_field readers and writes
 * nothing to the store. Answering goes the other way: the first input is looked up, checked,
 * priced again as document lines, kept, numbered, sent, and closed with a kept result. That order
 * lets a call that stopped part way be repeated: the kept input, the record's number and its done
 * flag tell the next call what is left to do.
 */
#include "etims-agent/masterdata/purchases.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/json/text_chars.hpp"
#include "etims-agent/masterdata/kept_answers.hpp"
#include "etims-agent/masterdata/kra_fields.hpp"
#include "etims-agent/masterdata/stock_moves.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

// Both kinds of entry share the store's kv, so the prefixes must stay distinct. Changing either
// one would hide the answers already kept under it.
constexpr std::string_view kPurchaseInputPrefix = "purchase-input:";
constexpr std::string_view kPurchaseResultPrefix = "purchase:";
constexpr std::size_t kPurchaseIdChars = 80;
constexpr std::size_t kPurchaseIdBytes = 80;
constexpr std::size_t kPurchaseMaxLines = 500;
constexpr std::string_view kDefaultSupplierBranch = "00";
constexpr std::string_view kPurchaseLineName = "Item";
constexpr std::array<EtimsPaymentType, 6> kPurchasePaymentTypes{
    EtimsPaymentType::Cash, EtimsPaymentType::MobileMoney, EtimsPaymentType::Card,
    EtimsPaymentType::Bank, EtimsPaymentType::Credit,      EtimsPaymentType::Other};

// True for empty text, so callers check the length themselves.
bool ascii_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The day of KRA's `salesDt`: yyyyMMdd..., or a "%Y-%m-%d" date, else none.
std::optional<std::string> purchase_date(std::string_view sales_dt) {
  if (sales_dt.size() >= 8 && ascii_digits(sales_dt.substr(0, 8))) {
    return std::string(sales_dt.substr(0, 4)) + "-" + std::string(sales_dt.substr(4, 2)) + "-" +
           std::string(sales_dt.substr(6, 2));
  }
  if (sales_dt.size() >= 10) {
    // parse_document_date gives yyyyMMdd, so the dashes are put back: "2025-03-02" becomes
    // "20250302" and then "2025-03-02" again. Text such as "01/03/2025" fails both readings and
    // leaves the purchase undated.
    if (const auto day = parse_document_date(sales_dt.substr(0, 10))) {
      return day->substr(0, 4) + "-" + day->substr(4, 2) + "-" + day->substr(6, 2);
    }
  }
  return std::nullopt;
}

std::optional<EtimsPaymentType> payment_type_of_code(std::string_view code) {
  for (const EtimsPaymentType type : kPurchasePaymentTypes) {
    if (payment_type_kra_code(type) == code) return type;
  }
  return std::nullopt;
}

// Unreadable numbers become 0 and an unknown tax letter such as "Z" leaves the tax type unset; the
// one error is a known tax letter whose raw value is not the bare letter.
AgentResult<EtimsPurchaseLine> purchase_line(const core::Json& item) {
  EtimsPurchaseLine line;
  line.name = kra_field_text(item, "itemNm");
  if (line.name.empty()) line.name = kPurchaseLineName;
  line.item_code = unless_empty(kra_field_text(item, "itemCd"));
  line.item_class_code = unless_empty(kra_field_text(item, "itemClsCd"));
  line.packaging_unit = unless_empty(kra_field_text(item, "pkgUnitCd"));
  line.quantity_unit = unless_empty(kra_field_text(item, "qtyUnitCd"));
  const std::string tax_text = kra_field_text(item, "taxTyCd");
  if (tax_text.size() == 1 && parse_etims_tax_type(tax_text)) {
    // The letter test reads the trimmed text, the record the value itself: a
    // letter with blanks around it does not read, and fails the whole page.
    const core::Json* value = kra_member(item, "taxTyCd");
    if (!value->is_string() || value->get_ref<const std::string&>() != tax_text) {
      return std::unexpected(EtimsAgentError::kra_unavailable());
    }
    line.tax_type = parse_etims_tax_type(tax_text);
  }
  line.quantity = kra_field_number(item, "qty");
  line.unit_price = kra_field_cents(item, "prc");
  if (kra_field_number(item, "dcAmt") != 0) line.discount = kra_field_cents(item, "dcAmt");
  line.total = kra_field_cents(item, "totAmt");
  return line;
}

AgentResult<EtimsPurchase> purchase_from_sale(const core::Json& sale) {
  const std::string pin = kra_field_text(sale, "spplrTin");
  const std::string invoice = kra_field_text(sale, "spplrInvcNo");
  std::string branch = kra_field_text(sale, "spplrBhfId");
  if (branch.empty()) branch = kDefaultSupplierBranch;

  std::vector<EtimsPurchaseLine> lines;
  if (const core::Json* items = kra_member(sale, "itemList"); items && items->is_array()) {
    for (const core::Json& item : *items) {
      EtimsPurchaseLine line = TAVORO_TRY(purchase_line(item));
      lines.push_back(std::move(line));
    }
  }
  EtimsPurchase purchase;
  // The id joins PIN, branch and invoice, as in "P051234567X-00-42", with the default branch
  // already filled in. An answer is later kept and numbered under it, so its form has to stay
  // stable between fetches.
  purchase.id = take_chars(pin + "-" + branch + "-" + invoice, kPurchaseIdChars);
  purchase.total = kra_field_cents(sale, "totAmt");
  purchase.tax = kra_field_cents(sale, "totTaxAmt");
  purchase.supplier_branch = branch;
  const core::Json* receipt = kra_member(sale, "rcptTyCd");
  // The raw value is compared without trimming: anything but the string "R", a missing member
  // included, counts as S.
  purchase.receipt_type =
      receipt && receipt->is_string() && *receipt == "R" ? ReceiptType::R : ReceiptType::S;
  purchase.lines = std::move(lines);
  purchase.supplier_name = unless_empty(kra_field_text(sale, "spplrNm"));
  purchase.supplier_pin = unless_empty(pin);
  purchase.invoice_number = unless_empty(invoice);
  purchase.date = purchase_date(kra_field_text(sale, "salesDt"));
  purchase.payment_type = payment_type_of_code(kra_field_text(sale, "pmtTyCd"));
  return purchase;
}

// A supplier's line as a document line, priced from quantity, price and
// discount: the total it came with is not carried over.
Line purchase_document_line(const EtimsPurchaseLine& line) {
  // Fills the gaps a fetched line may have: "NT" and "U" for the units, an empty item class, and
  // "B" for a tax type that was missing or unknown.
  Line out;
  out.name = line.name;
  out.item_class_code = line.item_class_code.value_or("");
  out.packaging_unit = line.packaging_unit.value_or("NT");
  out.quantity_unit = line.quantity_unit.value_or("U");
  out.tax_type = line.tax_type ? std::string(tax_type_letter(*line.tax_type)) : "B";
  out.quantity = line.quantity;
  out.unit_price = line.unit_price;
  out.discount = line.discount;
  out.item_code = line.item_code;
  return out;
}

bool valid_purchase_lines(std::span<const Line> lines) {
  if (lines.empty() || lines.size() > kPurchaseMaxLines) return false;
  for (const Line& line : lines) {
    // NaN is not less than 0, so it needs the isfinite test of its own. A quantity or price of 0
    // is accepted.
    if (!std::isfinite(line.quantity) || line.quantity < 0 || line.unit_price < 0) return false;
  }
  return true;
}

// A signed decimal integer (optional sign, digits only) that fits 64 bits.
std::optional<std::int64_t> supplier_invoice_integer(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !ascii_digits(digits)) return std::nullopt;
  // from_chars takes a minus but no plus, so the sign is removed and only a minus put back. "0042"
  // gives 42, "+7" gives 7, "INV-12" stops at the digit test above, and a number past 64 bits
  // fails with an error code.
  const std::string whole = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto read = std::from_chars(whole.data(), whole.data() + whole.size(), value);
  if (read.ec != std::errc() || read.ptr != whole.data() + whole.size()) return std::nullopt;
  return value;
}

struct PurchaseAnswerParts {
  std::int64_t number = 0;
  std::string purchase_day;  // yyyyMMdd
  std::string_view payment_code;
  std::int64_t now_ms = 0;
};

// Builds the insertTrnsPurchase body in a fixed member order. `totals` must have been computed
// from the same `lines`, because the item list is written from one and the band and overall
// amounts from the other.
AgentResult<std::string> purchase_body(const EtimsPurchaseAcceptInput& answer,
                                       std::span<const Line> lines, const DocumentTotals& totals,
                                       const PurchaseAnswerParts& parts) {
  const EtimsPurchaseAcceptInputPurchase& purchase = answer.purchase;
  const std::string now = format_kra_datetime(parts.now_ms);
  JsonWriter out;
  out.begin_object();
  out.plain_key("invcNo");
  out.integer(parts.number);
  out.plain_key("orgInvcNo");
  out.integer(0);
  out.plain_key("spplrTin");
  out.string_or_null(purchase.supplier_pin);
  out.plain_key("spplrBhfId");
  out.string_or_null(purchase.supplier_branch);
  out.plain_key("spplrNm");
  out.string_or_null(purchase.supplier_name);
  out.plain_key("spplrInvcNo");
  if (const auto invoice = supplier_invoice_integer(
          trim_unicode_white_space(purchase.invoice_number.value_or("")))) {
    out.integer(*invoice);
  } else {
    out.null();
  }
  out.plain_key("regTyCd");
  out.string("A");
  out.plain_key("pchsTyCd");
  out.string("N");
  out.plain_key("rcptTyCd");
  out.string(purchase.receipt_type == ReceiptType::R ? "R" : "P");
  out.plain_key("pmtTyCd");
  out.string(parts.payment_code);
  out.plain_key("pchsSttsCd");
  out.string(answer.accept ? "02" : "04");
  out.plain_key("cfmDt");
  out.string(now);
  out.plain_key("pchsDt");
  out.string(parts.purchase_day);
  out.plain_key("wrhsDt");
  // The one time read fills cfmDt and then either wrhsDt, on acceptance, or cnclDt, on rejection;
  // the other of the two is null.
  out.string_or_null(answer.accept ? std::optional(now) : std::nullopt);
  out.plain_key("cnclReqDt");
  out.null();
  out.plain_key("cnclDt");
  out.string_or_null(answer.accept ? std::nullopt : std::optional(now));
  out.plain_key("rfdDt");
  out.null();
  out.plain_key("totItemCnt");
  out.integer(static_cast<std::int64_t>(lines.size()));
  out.plain_key("remark");
  out.null();
  out.plain_key("itemList");
  TAVORO_TRY(write_kra_item_list(out, lines, {}, ItemListFor::Purchase));
  constexpr std::array<EtimsTaxType, 5> kBands{EtimsTaxType::A, EtimsTaxType::B, EtimsTaxType::C,
                                               EtimsTaxType::D, EtimsTaxType::E};
  // One index runs through kBands and totals.bands together, so the order A to E here must match
  // the order of the bands in DocumentTotals.
  for (std::size_t band = 0; band < kBands.size(); ++band) {
    const std::string letter(tax_type_letter(kBands[band]));
    write_kra_amount(out, "taxblAmt" + letter, totals.bands[band].taxable);
    write_kra_amount(out, "taxAmt" + letter, totals.bands[band].tax);
    out.plain_key("taxRt" + letter);
    out.integer(tax_type_rate_percent(kBands[band]));
  }
  write_kra_amount(out, "totTaxblAmt", totals.taxable);
  write_kra_amount(out, "totTaxAmt", totals.tax);
  write_kra_amount(out, "totAmt", totals.amount);
  write_registrant_fields(out);
  out.end_object();
  return out.take();
}

}  // namespace

std::optional<std::string> kra_reply_time_text(std::string_view result_dt) {
  if (result_dt.size() != 14 || !ascii_digits(result_dt)) return std::nullopt;
  const auto part = [&](std::size_t at, std::size_t length) {
    return std::string(result_dt.substr(at, length));
  };
  return part(0, 4) + "-" + part(4, 2) + "-" + part(6, 2) + "T" + part(8, 2) + ":" + part(10, 2) +
         ":" + part(12, 2) + "+03:00";
}

AgentResult<EtimsPurchasesPage> fetch_kra_purchases(MasterDataContext& context,
                                                    const std::optional<std::string>& cursor) {
  const std::string since = cursor.value_or(std::string(kKraFirstRequestDate));
  // An absent cursor falls back to the first request date, but an empty one was given and is
  // refused. This runs before the request, so a bad cursor never reaches KRA.
  if (since.size() != 14 || !parse_kra_datetime(since)) {
    return std::unexpected(EtimsAgentError::invalid_input("The purchase cursor is not valid."));
  }
  JsonWriter request;
  request.begin_object();
  request.plain_key("lastReqDt");
  request.string(since);
  request.end_object();
  const KraEnvelope reply = TAVORO_TRY(kra_request_checked(
      context.agent, context.device, "selectTrnsPurchaseSalesList", request.text()));

  EtimsPurchasesPage page;
  if (const core::Json* sales = kra_member(reply.data.value(), "saleList");
      sales && sales->is_array()) {
    for (const core::Json& sale : *sales) {
      // One sale that cannot be read fails the whole page. No `since` is returned then, so there
      // is no new cursor that would skip the sale.
      EtimsPurchase purchase = TAVORO_TRY(purchase_from_sale(sale));
      page.items.push_back(std::move(purchase));
    }
  }
  page.last_updated = kra_reply_time_text(reply.result_dt);
  // `since` can come back as the next cursor, so it has to pass the same test as `cursor` does
  // above; last_updated needs only the 14 digits.
  if (reply.result_dt.size() == 14 && parse_kra_datetime(reply.result_dt)) {
    page.since = reply.result_dt;
  }
  return page;
}

AgentResult<EtimsPurchaseAcceptResult> accept_kra_purchase(MasterDataContext& context,
                                                           const EtimsPurchaseAcceptInput& input) {
  AgentStore& store = context.agent.store();
  const std::string input_key = std::string(kPurchaseInputPrefix) + input.purchase.id;
  // Nothing is written yet. From here on `answer` is used instead of `input`: if an acceptance was
  // kept and a rejection comes in later, the acceptance is what gets processed.
  const KeptInput<EtimsPurchaseAcceptInput> kept = TAVORO_TRY(first_input(store, input_key, input));
  const EtimsPurchaseAcceptInput& answer = kept.input;

  const std::string id(trim_unicode_white_space(answer.purchase.id));
  if (id.empty() || id.size() > kPurchaseIdBytes) {
    return std::unexpected(EtimsAgentError::invalid_input("Choose a valid purchase."));
  }
  const std::string result_key = std::string(kPurchaseResultPrefix) + id;
  const auto done = TAVORO_TRY(kept_result<EtimsPurchaseAcceptResult>(store, result_key));
  // A finished purchase returns here, before the line checks, the clock, the number series or KRA
  // are touched.
  if (done) return *done;

  // Every check runs before the answer is kept, so a refused answer can be
  // given again, corrected, for the same purchase.
  std::vector<Line> lines;
  lines.reserve(answer.purchase.lines.size());
  for (const EtimsPurchaseLine& line : answer.purchase.lines) {
    lines.push_back(purchase_document_line(line));
  }
  if (!valid_purchase_lines(lines)) {
    return std::unexpected(EtimsAgentError::invalid_input("The purchase needs valid lines."));
  }
  const DocumentTotals totals = TAVORO_TRY(document_band_totals(lines));
  PurchaseAnswerParts parts;
  parts.now_ms = context.agent.clock().now_ms();
  // The date given with the answer wins, then the purchase's own, then today in local time. A
  // given date that does not parse is refused rather than replaced by the next choice.
  const std::string date_text =
      answer.date ? *answer.date
                  : answer.purchase.date.value_or(format_local_datetime(parts.now_ms));
  const auto day = parse_document_date(date_text);
  if (!day) {
    return std::unexpected(EtimsAgentError::invalid_input("The purchase needs a valid date."));
  }
  parts.purchase_day = *day;
  const EtimsPaymentType payment =
      answer.payment_type.value_or(answer.purchase.payment_type.value_or(EtimsPaymentType::Credit));
  parts.payment_code = TAVORO_TRY(parse_payment_type(payment_type_text(payment)));
  // From this point the answer is fixed: a failure further down leaves it in the store, and the
  // next call repeats it.
  TAVORO_TRY(keep_first_input(store, input_key, kept));

  const RecordNumber record = TAVORO_TRY(
      store.record_number(kPurchaseRecordKind, id, context.next_series, kPurchaseSeries));
  // `done` is already set when an earlier call got its answer through to KRA but stopped before
  // the result was kept; sending is then skipped and just the result is written. Otherwise a retry
  // goes out under the number already held for this id.
  if (!record.done) {
    parts.number = record.number;
    const std::string body = TAVORO_TRY(purchase_body(answer, lines, totals, parts));
    TAVORO_TRY(kra_request_checked(context.agent, context.device, "insertTrnsPurchase", body));
    // Marked done only after KRA's reply has passed; in the other order a failed request would
    // never be repeated.
    TAVORO_TRY(store.put_record(kPurchaseRecordKind, id, record.number, true));
  }

  EtimsPurchaseAcceptResult result;
  result.id = id;
  result.status = answer.accept ? PurchaseAnswer::Accepted : PurchaseAnswer::Rejected;
  TAVORO_TRY(store.agent_kv_set(result_key, write_record_text(result)));
  return result;
}

}  // namespace tavoro::etims
