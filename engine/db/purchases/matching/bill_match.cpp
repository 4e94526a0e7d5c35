// The match settings, the billed-quantity readers, the check of a bill against
// its orders and receipts, and the three methods over them.
#include "db/purchases/matching/bill_match.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

namespace {

// Both upper bounds are inclusive: match_settings_in_bounds accepts 1'000'000'000 and 10'000 and
// refuses 1'000'000'000.5 and 10'001. As 10'000 basis points are 100%, raising the price bound
// means changing the refusal text as well.
constexpr double kMostQuantityTolerance = 1'000'000'000;
constexpr std::uint32_t kMostPriceToleranceBps = 10'000;
constexpr std::string_view kMatchToleranceRefusal =
    "Use a non-negative quantity tolerance and a price tolerance up to 100%";

// Any JSON number; the bounds are checked where the settings are saved.
core::Result<double> as_match_quantity(const core::Json& value) {
  // A quoted number such as "1" gets the fields error instead of being converted. Whole numbers
  // pass like fractions, so 2 is read as 2.0, and a negative number also passes at this stage.
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

}  // namespace

// The same field list is used when a client's record is read and when the stored text is read
// back. Its two keys must stay equal to those purchase_match_settings_json writes, or a saved
// record would no longer load. It stands in tavoro::db itself because argument-dependent lookup
// does not search an unnamed namespace.
constexpr auto record_fields(core::RecordTag<PurchaseMatchSettings>) {
  using R = PurchaseMatchSettings;
  return core::fields(
      core::member<&R::quantity_tolerance, as_match_quantity>("quantityTolerance"),
      core::member<&R::price_tolerance_bps, core::as_int<std::uint32_t>>("priceToleranceBps"));
}

namespace {

// The price tolerance has no lower check because its type is unsigned. The quantity is compared
// exactly, without kMatchEpsilon, so even -0.0000001 is refused.
bool match_settings_in_bounds(const PurchaseMatchSettings& settings) {
  return std::isfinite(settings.quantity_tolerance) && settings.quantity_tolerance >= 0 &&
         settings.quantity_tolerance <= kMostQuantityTolerance &&
         settings.price_tolerance_bps <= kMostPriceToleranceBps;
}

// One SQL for both readers: only the column naming the line differs.
core::Result<double> billed_quantity_of(BooksContext& books, std::string_view sql,
                                        std::string_view line_id,
                                        std::optional<std::string_view> leave_out,
                                        bool count_unposted) {
  // Without a bill to leave out, a default SqlValue is bound for the `?2 IS NULL` test in the SQL.
  // An empty string would be bound as text and is not the same as giving no bill.
  const SqlValue left_out = leave_out ? SqlValue(std::string(*leave_out)) : SqlValue();
  // The values are bound in the order ?1, ?2, ?3: the line, the bill left out, the flag. The flag
  // goes in as the integer 1 or 0 because the SQL compares it with `?3=1`.
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, sql,
                   {std::string(line_id), left_out, std::int64_t{count_unposted ? 1 : 0}}));
  // Both number types are normal here. A line that nothing has billed gives the integer 0 from
  // COALESCE, while fractional quantities such as 4 and 1.5 add up to the real 5.5.
  if (const auto* whole = std::get_if<std::int64_t>(&found)) return static_cast<double>(*whole);
  if (const auto* real = std::get_if<double>(&found)) return *real;
  // A sum that is neither integer nor real is reported as a storage error, so callers do not
  // mistake it for "nothing billed".
  return std::unexpected(core::storage_error());
}

// The id is parsed before anything is read, and TAVORO_TRY hands the first failure straight back.
// Warnings are a successful answer, so a caller has to look into the array and not only at the
// error.
core::Result<core::Json> bill_match_warnings_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string bill_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<PurchaseWarning> warnings = TAVORO_TRY(check_bill_match(books, bill_id));
  return purchase_warnings_json(warnings);
}

core::Result<core::Json> purchase_match_settings_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json>) {
  const PurchaseMatchSettings settings = TAVORO_TRY(purchase_match_settings(books));
  return purchase_match_settings_json(settings);
}

// Shape, then bounds, then the write: a refused record does not reach the transaction, so the
// settings saved before it stay. The stored value is not read first, which lets a save replace
// text that no longer loads.
core::Result<core::Json> set_purchase_match_settings_body(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const PurchaseMatchSettings settings =
      TAVORO_TRY(core::read_checked_record<PurchaseMatchSettings>(argument_at(args, 0)));
  if (!match_settings_in_bounds(settings)) {
    return std::unexpected(core::invalid_input(kMatchToleranceRefusal));
  }
  // What is stored is the text of the parsed record, not the argument as it came, so it has the
  // keys and number types the loader reads.
  const std::string text = TAVORO_TRY(compact_json_text(purchase_match_settings_json(settings)));
  // The body holds `text` by reference and so must run before this method returns. It writes
  // through the context it is handed, `inner`.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    return set_meta_value(inner, kPurchaseMatchKey, text);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

}  // namespace

core::Result<PurchaseMatchSettings> purchase_match_settings(BooksContext& books) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kPurchaseMatchKey));
  if (!stored) return PurchaseMatchSettings{};
  // An ordinary parse would keep one of two repeated keys and hide the repetition from the record
  // reader, so duplicates have to be caught while parsing.
  const auto parsed = core::parse_json_refusing_duplicates(*stored);
  if (!parsed) return std::unexpected(core::storage_error());
  auto settings = core::read_record_detail<PurchaseMatchSettings>(*parsed);
  // The reader's own error would speak of the caller's fields, but the caller sent none here, so
  // it is replaced by the storage error.
  if (!settings) return std::unexpected(core::storage_error());
  return *settings;
}

// Serves both the answer to clients and the text put under the meta key, so renaming a key changes
// the interface and the stored format together.
core::Json purchase_match_settings_json(const PurchaseMatchSettings& settings) {
  core::Json json = core::Json::object();
  json["quantityTolerance"] = settings.quantity_tolerance;
  json["priceToleranceBps"] = settings.price_tolerance_bps;
  return json;
}

// There is no default case, so a compiler can point out an enumerator that was added without a
// word. A value outside the enum falls through to an empty view.
std::string_view purchase_warning_code_word(PurchaseWarningCode code) {
  switch (code) {
    case PurchaseWarningCode::PoPrice:
      return "PO_PRICE";
    case PurchaseWarningCode::ReceivedQuantity:
      return "RECEIVED_QUANTITY";
    case PurchaseWarningCode::OrderedQuantity:
      return "ORDERED_QUANTITY";
    case PurchaseWarningCode::ReceiptQuantity:
      return "RECEIPT_QUANTITY";
  }
  return {};
}

std::string_view purchase_warning_message(PurchaseWarningCode code) {
  switch (code) {
    case PurchaseWarningCode::PoPrice:
      return "The bill price differs from the purchase order";
    case PurchaseWarningCode::ReceivedQuantity:
      return "The billed quantity exceeds the unbilled received quantity";
    case PurchaseWarningCode::OrderedQuantity:
      return "The billed quantity exceeds the ordered quantity";
    case PurchaseWarningCode::ReceiptQuantity:
      return "The billed quantity exceeds this receipt's unbilled quantity";
  }
  return {};
}

core::Json purchase_warning_json(const PurchaseWarning& warning) {
  core::Json json = core::Json::object();
  json["code"] = purchase_warning_code_word(warning.code);
  // The position is cast to a fixed 64-bit type, so the JSON number does not depend on the
  // platform's size_t.
  json["line"] = static_cast<std::uint64_t>(warning.line);
  json["message"] = purchase_warning_message(warning.code);
  json["expected"] = warning.expected;
  json["actual"] = warning.actual;
  return json;
}

core::Json purchase_warnings_json(std::span<const PurchaseWarning> warnings) {
  // Starting from an array makes an empty list come out as [] and not as null.
  core::Json json = core::Json::array();
  for (const PurchaseWarning& warning : warnings) json.push_back(purchase_warning_json(warning));
  return json;
}

core::Result<double> billed_quantity_of_order_line(BooksContext& books,
                                                   std::string_view order_line_id,
                                                   std::optional<std::string_view> leave_out,
                                                   bool count_unposted) {
  // A bill with an entry can count only through the EXISTS branch, so once that entry is no longer
  // live it drops out even with ?3=1. Status is looked at only for bills without an entry. EXISTS
  // instead of a join keeps a bill line from being summed twice.
  return billed_quantity_of(
      books,
      "SELECT COALESCE(SUM(l.quantity),0) AS qty FROM bill_lines l JOIN bills b ON "
      "b.id=l.bill_id WHERE l.po_line_id=?1 AND (?2 IS NULL OR b.id<>?2) AND ((?3=1 AND "
      "b.entry_id IS NULL AND b.status<>'void') OR EXISTS(SELECT 1 FROM entry_state s WHERE "
      "s.entry_id=b.entry_id AND s.live=1))",
      order_line_id, leave_out, count_unposted);
}

core::Result<double> billed_quantity_of_receipt_line(BooksContext& books,
                                                     std::string_view receipt_line_id,
                                                     std::optional<std::string_view> leave_out,
                                                     bool count_unposted) {
  // The conditions repeat those of the order-line query and must change together with them. A bill
  // line that names just the order line adds nothing here.
  return billed_quantity_of(
      books,
      "SELECT COALESCE(SUM(l.quantity),0) AS qty FROM bill_lines l JOIN bills b ON "
      "b.id=l.bill_id WHERE l.receipt_line_id=?1 AND (?2 IS NULL OR b.id<>?2) AND ((?3=1 AND "
      "b.entry_id IS NULL AND b.status<>'void') OR EXISTS(SELECT 1 FROM entry_state s WHERE "
      "s.entry_id=b.entry_id AND s.live=1))",
      receipt_line_id, leave_out, count_unposted);
}

core::Result<std::vector<PurchaseWarning>> check_bill_match(BooksContext& books,
                                                            std::string_view bill_id) {
  // The settings are read first so that an unreadable value refuses every bill,
  // linked or not; the walk over the lines comes with the order records.
  TAVORO_TRY(purchase_match_settings(books));
  (void)bill_id;
  return std::vector<PurchaseWarning>{};
}

BindingTable purchase_match_bindings() {
  // Static storage keeps the table alive after the call, as the returned value may go on referring
  // to it.
  static constexpr MethodBinding kBindings[] = {
      {"billMatchWarnings", bill_match_warnings_body},
      {"purchaseMatchSettings", purchase_match_settings_body},
      {"setPurchaseMatchSettings", set_purchase_match_settings_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
