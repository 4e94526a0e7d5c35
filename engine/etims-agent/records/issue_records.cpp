/*
 * Ties the issue envelope, its two bodies and their parts to JSON keys, turns a loosely formed
 * item into a document line, and recognises cloud references. The specs serve the strict path, in
 * which a wrong member fails the read. `line_from_item_value` is the lenient path: it looks up
 * members by hand, fills in defaults for some, and hands only the optional ones to the codec. Both
 * paths end in the same Line type.
 */
#include "etims-agent/records/issue_records.hpp"

#include <nlohmann/json.hpp>

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {
namespace {
constexpr std::string_view kCloudPrefix = "cloud_";
constexpr std::size_t kCloudDigits = 40;
}  // namespace

// The envelope writes an absent `originalRef` as null, unlike the bodies below, which leave out
// what is none. The field order also counts for reading, because an issue may come as an array of
// four values taken by position.
TAVORO_ETIMS_SPEC(Issue, kNoneAsNull, kUnknownSkipped, field<&Issue::ref>("ref"),
                  field<&Issue::kind>("kind"), field<&Issue::original_ref>("originalRef"),
                  field<&Issue::input>("input"));
TAVORO_ETIMS_SPEC(Customer, kNoneLeftOut, kUnknownSkipped, field<&Customer::pin>("pin"),
                  field<&Customer::name>("name"));
TAVORO_ETIMS_SPEC(Line, kNoneLeftOut, kUnknownSkipped, field<&Line::name>("name"),
                  field<&Line::item_class_code>("itemClassCode"),
                  field<&Line::packaging_unit>("packagingUnit"),
                  field<&Line::quantity_unit>("quantityUnit"), field<&Line::tax_type>("taxType"),
                  field<&Line::quantity>("quantity"), field<&Line::unit_price>("unitPrice"),
                  field<&Line::line_total>("lineTotal"), field<&Line::line_tax>("lineTax"),
                  field<&Line::discount>("discount"), field<&Line::item_code>("itemCode"),
                  field<&Line::kind>("kind"));
TAVORO_ETIMS_SPEC(SaleInput, kNoneLeftOut, kUnknownSkipped,
                  field<&SaleInput::trader_invoice_number>("traderInvoiceNumber"),
                  field<&SaleInput::date>("date"), field<&SaleInput::payment_type>("paymentType"),
                  field<&SaleInput::customer>("customer"), field<&SaleInput::lines>("lines"));
// This order follows the struct, with `lines` ahead of `paymentType`, and differs from SaleInput.
// Changing it changes the written text.
TAVORO_ETIMS_SPEC(
    CreditNoteInput, kNoneLeftOut, kUnknownSkipped,
    field<&CreditNoteInput::trader_invoice_number>("traderInvoiceNumber"),
    field<&CreditNoteInput::original_trader_invoice_number>("originalTraderInvoiceNumber"),
    field<&CreditNoteInput::date>("date"), field<&CreditNoteInput::reason>("reason"),
    field<&CreditNoteInput::lines>("lines"), field<&CreditNoteInput::payment_type>("paymentType"),
    field<&CreditNoteInput::customer>("customer"));

namespace {

constexpr std::string_view kItemPackagingUnit = "NT";
constexpr std::string_view kItemQuantityUnit = "U";
constexpr std::string_view kItemTaxType = "B";

// Gives null both for an item that is not an object and for a missing member, so callers handle
// the two alike. The pointer refers into `item` and is good only while that value lives unchanged.
const core::Json* item_member(const core::Json& item, const char* name) {
  if (!item.is_object()) return nullptr;
  const auto found = item.find(name);
  return found == item.end() ? nullptr : &*found;
}

// A member of another type counts as missing: a `packagingUnit` of 7 gives the fallback "NT". An
// empty text is still a text and is kept.
std::string item_text_or(const core::Json& item, const char* name, std::string_view fallback) {
  const core::Json* member = item_member(item, name);
  const std::string* text = member == nullptr ? nullptr : codec::as_string(*member);
  return text == nullptr ? std::string(fallback) : *text;
}

// An optional member copied as given: absent or null is none, any other value
// must read as the member's kind.
template <auto Member>
bool copy_item_member(const core::Json& item, const char* name, Line& line, std::string& why) {
  // The key name is passed in beside the member pointer, so the two must be kept matching at each
  // call.
  const core::Json* member = item_member(item, name);
  if (member == nullptr || member->is_null()) return true;
  std::string inner;
  if (codec::read_member<Member>(*member, &line, inner)) return true;
  // Puts the record and member in front of the codec's reason, in the same form as messages from a
  // normal read.
  why = std::string("struct Line: member `") + name + "`: " + inner;
  return false;
}

}  // namespace

// An item of {"name":"Tea","quantity":2} gives "NT", "U" and "B", a price of 0 and an empty class
// code. `line_total` and `line_tax` are never taken from the item and stay none.
RecordRead<Line> line_from_item_value(const core::Json& item) {
  Line line;
  line.name = item_text_or(item, "name", "");
  line.item_class_code = item_text_or(item, "itemClassCode", "");
  line.packaging_unit = item_text_or(item, "packagingUnit", kItemPackagingUnit);
  line.quantity_unit = item_text_or(item, "quantityUnit", kItemQuantityUnit);
  line.tax_type = item_text_or(item, "taxType", kItemTaxType);
  const core::Json* quantity = item_member(item, "quantity");
  const auto number = quantity == nullptr ? std::nullopt : codec::as_number(*quantity);
  // The quantity has no default, so this is where an item that is not an object fails, after its
  // texts have all fallen back.
  if (!number) return std::unexpected(RecordError{"struct Line: member `quantity`: not a number"});
  line.quantity = *number;
  const core::Json* price = item_member(item, "unitPrice");
  // Unlike the quantity, a price that is missing or not an integer becomes 0 and does not fail.
  line.unit_price = price == nullptr ? 0 : codec::as_integer(*price).value_or(0);
  std::string why;
  // The calls stop at the first failure, so `why` describes one member: with both `discount` and
  // `kind` wrong, only `discount` is reported.
  if (!copy_item_member<&Line::discount>(item, "discount", line, why) ||
      !copy_item_member<&Line::item_code>(item, "itemCode", line, why) ||
      !copy_item_member<&Line::kind>(item, "kind", line, why)) {
    return std::unexpected(RecordError{std::move(why)});
  }
  return line;
}

bool is_cloud_ref(std::string_view ref) {
  // The length must be 6 + 40 = 46. Checking it first means the loop below sees exactly 40
  // characters.
  if (ref.size() != kCloudPrefix.size() + kCloudDigits || !ref.starts_with(kCloudPrefix)) {
    return false;
  }
  for (const char c : ref.substr(kCloudPrefix.size())) {
    // The ranges are spelled out to keep out upper-case digits, which a general hexadecimal test
    // would let through.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tavoro::etims
