// The purchase line shared by bills and purchase orders: its JSON forms, the
// one check that turns it into a net and VAT, and the writing of a bill's lines.
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

// The key names must stay the same as in purchase_dims_json, or dims written there could not be
// read back.
constexpr auto record_fields(core::RecordTag<PurchaseDims>) {
  using R = PurchaseDims;
  return core::fields(core::member<&R::branch_id, core::as_text>("branchId"),
                      core::member<&R::department_id, core::as_text>("departmentId"),
                      core::member<&R::project_id, core::as_text>("projectId"));
}

namespace {

// Whole quantities below this are written as integers, exactly.
constexpr double kExactWholePurchaseQuantity = 9'007'199'254'740'992.0;

// Takes whole and fractional JSON numbers but not a number in quotes. Sign and decimal places are
// left to check_purchase_line.
core::Result<double> as_purchase_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

constexpr auto as_purchase_tax_class = core::as_word<core::TaxClass, core::kTaxClassWords>;

// `dims` may be left out (no dimensions) but is never null.
core::Result<PurchaseDims> as_present_purchase_dims(const core::Json& value) {
  // Makes no null test of its own; read_purchase_line turns a null `dims` away before the record
  // is read.
  return read_purchase_dims(value);
}

// The result is an error in every case, so wrapping the call in TAVORO_TRY leaves the calling
// function at that point.
core::Status refuse_purchase_line(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// True only for a key that is present and null. A missing key, or a value that is not an object,
// gives false and is left to the record reader.
bool holds_null_member(const core::Json& value, std::string_view name) {
  if (!value.is_object()) return false;
  const auto found = value.find(name);
  return found != value.end() && found->is_null();
}

// The line's own dimension, key by key, else the bill's.
PurchaseDims purchase_dims_over(const PurchaseDims& line, const PurchaseDims& bill) {
  // A line with its own branch on a bill with a branch and a project gets the line's branch and
  // the bill's project. An absent id means "take the bill's", so a line cannot clear a dimension
  // the bill sets.
  return PurchaseDims{line.branch_id ? line.branch_id : bill.branch_id,
                      line.department_id ? line.department_id : bill.department_id,
                      line.project_id ? line.project_id : bill.project_id};
}

}  // namespace

// The keys must match those purchase_line_json writes; a new field needs an entry in both.
constexpr auto record_fields(core::RecordTag<PurchaseLineInput>) {
  using R = PurchaseLineInput;
  return core::fields(
      core::member<&R::account_id, core::as_text>("accountId"),
      core::member<&R::item_id, core::as_text>("itemId"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::quantity, as_purchase_quantity>("quantity"),
      core::member<&R::unit_price, core::as_amount>("unitPrice"),
      core::member<&R::discount, core::as_amount>("discount", core::Presence::Optional),
      core::member<&R::tax_class, as_purchase_tax_class>("taxClass"),
      core::member<&R::tax_rate_bps, core::as_int<std::int32_t>>("taxRateBps",
                                                                 core::Presence::Optional),
      core::member<&R::price_includes_vat, core::as_bool>("priceIncludesVat",
                                                          core::Presence::Optional),
      core::member<&R::vat_override, core::as_amount>("vatOverride"),
      core::member<&R::override_note, core::as_text>("overrideNote"),
      core::member<&R::dims, as_present_purchase_dims>("dims", core::Presence::Optional),
      core::member<&R::po_line_id, core::as_text>("poLineId"),
      core::member<&R::receipt_line_id, core::as_text>("receiptLineId"),
      core::member<&R::batch_no, core::as_text>("batchNo"),
      core::member<&R::expiry_date, core::as_text>("expiryDate"));
}

core::Result<PurchaseDims> read_purchase_dims(const core::Json& value) {
  return core::read_record<PurchaseDims>(value);
}

core::Json purchase_dims_json(const PurchaseDims& dims) {
  core::Json json = core::Json::object();
  json["branchId"] = optional_text_json(dims.branch_id);
  json["departmentId"] = optional_text_json(dims.department_id);
  json["projectId"] = optional_text_json(dims.project_id);
  return json;
}

core::Result<PurchaseLineInput> read_purchase_line(const core::Json& value) {
  if (holds_null_member(value, "dims")) return std::unexpected(core::fields_error());
  return core::read_record<PurchaseLineInput>(value);
}

core::Json purchase_line_json(const PurchaseLineInput& line) {
  core::Json json = core::Json::object();
  json["accountId"] = optional_text_json(line.account_id);
  json["itemId"] = optional_text_json(line.item_id);
  json["description"] = line.description;
  // JSON has no infinity or NaN, so those become null. This test comes first, and with the size
  // limit below it keeps the integer cast within range: 3.0 is written as 3, while 2.5 stays a
  // fraction.
  if (!std::isfinite(line.quantity)) {
    json["quantity"] = nullptr;
  } else if (std::trunc(line.quantity) == line.quantity &&
             std::fabs(line.quantity) < kExactWholePurchaseQuantity) {
    json["quantity"] = static_cast<std::int64_t>(line.quantity);
  } else {
    json["quantity"] = line.quantity;
  }
  json["unitPrice"] = line.unit_price;
  json["discount"] = line.discount;
  json["taxClass"] = core::tax_class_word(line.tax_class);
  json["taxRateBps"] = line.tax_rate_bps;
  json["priceIncludesVat"] = line.price_includes_vat;
  // Null means no override, which differs from an override of 0.
  json["vatOverride"] = line.vat_override ? core::Json(*line.vat_override) : core::Json(nullptr);
  json["overrideNote"] = optional_text_json(line.override_note);
  json["dims"] = purchase_dims_json(line.dims);
  json["poLineId"] = optional_text_json(line.po_line_id);
  json["receiptLineId"] = optional_text_json(line.receipt_line_id);
  json["batchNo"] = optional_text_json(line.batch_no);
  json["expiryDate"] = optional_text_json(line.expiry_date);
  return json;
}

// No lines give an empty array, not null.
core::Json purchase_lines_json(std::span<const PurchaseLineInput> lines) {
  core::Json json = core::Json::array();
  for (const PurchaseLineInput& line : lines) json.push_back(purchase_line_json(line));
  return json;
}

// Works out the net and VAT of one line; the first rule broken decides the message.
// check_purchase_lines and insert_bill_lines both use it, so a bill's totals and its stored rows
// come from the same arithmetic.
core::Result<CheckedPurchaseLine> check_purchase_line(const PurchaseLineInput& line) {
  const double quantity = TAVORO_TRY(core::parse_quantity(line.quantity));
  // A quantity that parsing would change is refused instead of being quietly adjusted, so the
  // number stored is the number the amount was worked out from.
  if (quantity != line.quantity) {
    TAVORO_TRY(refuse_purchase_line("Use at most three decimal places for quantities"));
  }
  // A price of 0 is allowed, a quantity of 0 is not.
  if (quantity <= 0 || line.unit_price < 0 || line.discount < 0) {
    TAVORO_TRY(
        refuse_purchase_line("Use a positive quantity and a non-negative price and discount"));
  }
  // The limit counts bytes, so text with accented or other non-ASCII letters reaches it with fewer
  // characters.
  if (line.description.size() > kMostPurchaseTextBytes) {
    TAVORO_TRY(refuse_purchase_line(core::kTextTooLong));
  }
  if (trim_white_space(line.description).empty()) {
    TAVORO_TRY(refuse_purchase_line("Describe each purchase line"));
  }
  // Class and rate are checked together before the rate is used in any arithmetic below.
  TAVORO_TRY(check_vat_class_rate(line.tax_class, line.tax_rate_bps));
  const core::Amount gross = TAVORO_TRY(core::line_amount(quantity, line.unit_price));
  const core::Amount after_discount =
      TAVORO_TRY(core::safe_amount(static_cast<core::Wide>(gross) - line.discount));
  // A discount equal to the line amount passes and leaves 0.
  if (after_discount < 0) TAVORO_TRY(refuse_purchase_line("The discount exceeds the line amount"));
  core::Amount computed = 0;
  // At 1,600 basis points, 1,160 with VAT included holds 160 of VAT, while 1,000 without it has
  // 160 added on top. A rate of 0 leaves the computed VAT at 0.
  if (line.tax_rate_bps != 0 && line.price_includes_vat) {
    computed = TAVORO_TRY(core::inclusive_tax_bps(after_discount, line.tax_rate_bps));
  } else if (line.tax_rate_bps != 0) {
    computed = TAVORO_TRY(core::apply_rate_bps(after_discount, line.tax_rate_bps));
  }
  const core::Amount vat = line.vat_override.value_or(computed);
  // Only an override that differs from the computed VAT needs a note; repeating the computed
  // figure does not. An absent note becomes an empty view and is refused like a blank one.
  if (vat != computed) {
    const std::string_view note = line.override_note ? *line.override_note : std::string_view();
    if (note.size() > kMostPurchaseTextBytes) TAVORO_TRY(refuse_purchase_line(core::kTextTooLong));
    if (trim_white_space(note).empty())
      TAVORO_TRY(refuse_purchase_line("Explain the VAT override"));
  }
  // VAT of 0 passes for every class; any other amount needs a class that carries VAT. The test is
  // on the final figure, so it covers overrides as well.
  if (vat < 0 || (vat != 0 && !core::tax_class_carries_vat(line.tax_class))) {
    TAVORO_TRY(refuse_purchase_line("Check the VAT amount"));
  }
  core::Amount net = after_discount;
  // With VAT included, the net is what remains: 1,160 with an override of 200 gives 960. The test
  // before the subtraction keeps the net from going negative. Without it included, VAT comes on
  // top and the net stays the discounted amount.
  if (line.price_includes_vat) {
    if (vat > after_discount) TAVORO_TRY(refuse_purchase_line("Check the VAT amount"));
    net = after_discount - vat;
  }
  return CheckedPurchaseLine{net, vat, line.tax_rate_bps, line.tax_class};
}

// Adds up figures already worked out line by line, so the totals equal the sum of the lines' own
// nets and VAT. One bad line fails the whole set.
core::Result<PurchaseLinesTotals> check_purchase_lines(std::span<const PurchaseLineInput> lines) {
  if (lines.empty() || lines.size() > kMostPurchaseLines) {
    TAVORO_TRY(refuse_purchase_line("Enter between 1 and 1,000 purchase lines"));
  }
  PurchaseLinesTotals totals;
  for (const PurchaseLineInput& line : lines) {
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
    totals.subtotal = TAVORO_TRY(core::add_amounts(totals.subtotal, checked.net));
    totals.tax = TAVORO_TRY(core::add_amounts(totals.tax, checked.vat));
  }
  return totals;
}

// Brings the stored rows in step with `input.lines`: upserts one row per position, then deletes
// the surplus. The update's conditions use IS NOT because a plain inequality with a null is not
// true in SQL, and a change to or from null would be missed. A new column has to go into the
// insert list, the values, the SET list and those conditions.
core::Status insert_bill_lines(BooksContext& books, std::string_view bill_id,
                               const BillInput& input) {
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const PurchaseLineInput& line = input.lines[i];
    // Checked again here because the input carries no net or VAT, and both are stored.
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
    // The id comes from the bill and the position, so saving again meets the same row and takes
    // the update path. It names a place on the bill, not its content: a line inserted at the top
    // rewrites the rows below it in place.
    std::string key = "bill-line|";
    key.append(bill_id).append("|").append(std::to_string(i));
    const std::string id = core::stable_id(key);
    // The row stores the resolved dims, so a change to the bill's own dims reaches its lines only
    // when they are saved again.
    const PurchaseDims dims = purchase_dims_over(line.dims, input.dims);
    // The upsert leaves a row alone unless a value changed, so re-saving an
    // unchanged draft records no change for the book's other devices.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO bill_lines(id,bill_id,line_no,account_id,item_id,quantity,unit_price,"
        "discount,tax_class,net,vat,branch_id,department_id,project_id,po_line_id,"
        "receipt_line_id) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16) "
        "ON CONFLICT(id) DO UPDATE SET account_id=excluded.account_id,"
        "item_id=excluded.item_id,quantity=excluded.quantity,unit_price=excluded.unit_price,"
        "discount=excluded.discount,tax_class=excluded.tax_class,net=excluded.net,"
        "vat=excluded.vat,branch_id=excluded.branch_id,department_id=excluded.department_id,"
        "project_id=excluded.project_id,po_line_id=excluded.po_line_id,"
        "receipt_line_id=excluded.receipt_line_id WHERE "
        "account_id IS NOT excluded.account_id OR item_id IS NOT excluded.item_id OR "
        "quantity IS NOT excluded.quantity OR unit_price IS NOT excluded.unit_price OR "
        "discount IS NOT excluded.discount OR tax_class IS NOT excluded.tax_class OR "
        "net IS NOT excluded.net OR vat IS NOT excluded.vat OR "
        "branch_id IS NOT excluded.branch_id OR department_id IS NOT excluded.department_id OR "
        "project_id IS NOT excluded.project_id OR po_line_id IS NOT excluded.po_line_id OR "
        "receipt_line_id IS NOT excluded.receipt_line_id",
        {id, std::string(bill_id), static_cast<std::int64_t>(i), sql_optional_text(line.account_id),
         sql_optional_text(line.item_id), line.quantity, line.unit_price, line.discount,
         std::string(core::tax_class_word(line.tax_class)), checked.net, checked.vat,
         sql_optional_text(dims.branch_id), sql_optional_text(dims.department_id),
         sql_optional_text(dims.project_id), sql_optional_text(line.po_line_id),
         sql_optional_text(line.receipt_line_id)}));
  }
  // Positions count from 0, so a bill cut from five lines to three loses rows 3 and 4. With no
  // lines, all of the bill's rows go.
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM bill_lines WHERE bill_id=? AND line_no>=?",
                         {std::string(bill_id), static_cast<std::int64_t>(input.lines.size())}));
  return {};
}

}  // namespace tavoro::db
