// The checks a value from another device passes before it is written. What a
// peer can get wrong is refused with a message (the driver records the refusal
// and goes on); what only a damaged book holds is a storage error.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db {
namespace {

// This is 2^53 - 1, up to which a double holds every whole number exactly. It bounds integers and
// reals on both sides of zero, while integers in a key must also not be negative.
constexpr std::int64_t kSyncedSafeInteger = 9'007'199'254'740'991;
// Both size limits count bytes, not characters, and a value of exactly the limit still passes.
constexpr std::size_t kSyncedTextBytes = 1'048'576;
constexpr std::size_t kSyncedBytes = 1'572'864;
constexpr std::size_t kMaxChangeColumns = 64;
constexpr double kMaxStockQuantity = 1'000'000'000.0;

// A date column whose name does not end in "_date" has to be listed here, or its text is never
// parsed as a date.
constexpr std::string_view kDateColumns[] = {
    "date",          "as_at",           "period_start",    "period_end",         "invoice_date",
    "bii_raised_on", "bii_approved_on", "bii_rejected_on", "chase_requested_at",
};

// Matched by column name alone, in whichever table it occurs. A money column left out of this list
// would accept reals and text, with only the general range and size checks.
constexpr std::string_view kMoneyColumns[] = {
    "amount",       "amount_paid",   "credited",   "subtotal",        "tax",
    "total",        "cost",          "price",      "unit_cost",       "statement_balance",
    "book_balance", "cleared_total", "difference", "opening_balance", "closing_balance",
};

// The size test comes first because the subtraction is unsigned: for "id" and "_id" it would wrap
// around and substr would throw.
bool name_ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool is_identifier_column(std::string_view column) {
  return column == "id" || name_ends_with(column, "_id");
}

bool is_date_column(std::string_view column) {
  return name_ends_with(column, "_date") ||
         std::find(std::begin(kDateColumns), std::end(kDateColumns), column) !=
             std::end(kDateColumns);
}

bool is_money_column(std::string_view column) {
  return std::find(std::begin(kMoneyColumns), std::end(kMoneyColumns), column) !=
         std::end(kMoneyColumns);
}

// The table counts here as well as the column: a "balance" elsewhere gets only the general checks.
bool is_stock_quantity_column(std::string_view table, std::string_view column) {
  return (table == "stock_items" || table == "stock_moves") &&
         (column == "quantity" || column == "balance" || column == "reorder_level");
}

bool is_payroll_record_column(std::string_view table, std::string_view column) {
  return column == "data_json" && (table == "employees" || table.starts_with("payroll_"));
}

core::EngineError invalid_value() {
  return core::invalid_input("Invalid synced value");
}

core::EngineError invalid_payroll_record() {
  return core::invalid_input("Invalid synced payroll record");
}

// A control character is refused in keys as in identifiers: U+0000-001F and
// U+007F-009F (the latter as two UTF-8 bytes C2 80 to C2 9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and so count as below 0x20; the
    // cast prevents that.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // Bytes 80 to 9F are also ordinary continuation bytes in other characters, so they count only
    // straight after C2: C2 85 is refused, C3 85 passes.
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The employee's stored record: its name present and within bounds, its basic
// pay not negative. Its full form is read by the payroll's reader when the
// caller gives one.
bool employee_record_fits(const core::Json& record) {
  const auto name = record.find("name");
  if (name == record.end() || !name->is_string()) return false;
  const std::string& text = name->get_ref<const std::string&>();
  // Blankness is judged on the trimmed name but length on the full one: 250 letters and 10 spaces
  // make 260 bytes and are refused.
  if (trim(text).empty() || text.size() > 256) return false;
  // A missing or non-numeric pay passes here; zero passes and -1 does not.
  const auto pay = record.find("basicPay");
  if (pay != record.end() && pay->is_number() && pay->get<double>() < 0) return false;
  return true;
}

core::Status check_payroll_record(std::string_view table, const SyncValue& value,
                                  const PayrollRecordReader& reader) {
  // This runs before check_synced_column lets nulls through, so a null payroll record is refused.
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return std::unexpected(invalid_value());
  const bool named = table == "employees" || table == "payroll_pay_items" ||
                     table == "payroll_lines" || table == "payroll_payments";
  // The column test covers every "payroll_" table, but only these four must hold a JSON object;
  // the others need only text.
  if (!named) return {};
  const core::Json record = core::parse_json(*text);
  if (!record.is_object()) return std::unexpected(invalid_payroll_record());
  if (table == "employees" && !employee_record_fits(record))
    return std::unexpected(invalid_payroll_record());
  // The reader gets the raw text, and its own error is replaced by the general payroll one.
  if (reader && !reader(table, *text)) return std::unexpected(invalid_payroll_record());
  return {};
}

core::Status check_quantity(std::string_view table, std::string_view column,
                            const SyncValue& value) {
  const double quantity = TAVORO_TRY(synced_quantity(value));
  // A moved quantity and a reorder level start at zero, whereas the other stock quantities may go
  // negative: -5 is refused as a quantity in stock_moves but passes in stock_items.
  const bool from_zero =
      column == "reorder_level" || (table == "stock_moves" && column == "quantity");
  const double lowest = from_zero ? 0.0 : -kMaxStockQuantity;
  if (quantity < lowest || quantity > kMaxStockQuantity)
    return std::unexpected(
        core::invalid_input("Stock quantities must be between zero and 1,000,000,000"));
  return {};
}

}  // namespace

// The values keep the order of the key, so the same values in another order make a different text.
core::Result<std::string> change_key_json(std::span<const SyncValue> pk) {
  core::Json values = core::Json::array();
  for (const SyncValue& value : pk) values.push_back(sync_value_json(value));
  return compact_json_text(values);
}

// Judges only the stamp and the shape of the change. Column values are not looked at here;
// check_synced_column and check_synced_type do that.
bool is_readable_change(const SyncTable& table, const SyncOp& change) {
  const auto stamp = core::parse_hlc(change.hlc);
  if (!stamp || stamp->ms > core::kLatestHonestHlcMs) return false;
  if (change.pk.size() != table.key_columns.size()) return false;
  for (const SyncValue& value : change.pk) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      if (*number < 0 || *number > kSyncedSafeInteger) return false;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      if (text->empty() || text->size() > core::kMaxIdentifierBytes || has_control_character(*text))
        return false;
    } else {
      // A null, a real or a blob cannot be part of a key.
      return false;
    }
  }
  // A deletion needs only its stamp and key, so its columns are ignored.
  if (change.op == 'd') return true;
  // Any other operation must carry a column list. An empty list passes, as do 64 columns; 65 do
  // not.
  return change.cols && change.cols->size() <= kMaxChangeColumns;
}

core::Status check_synced_column(std::string_view table, std::string_view column,
                                 const SyncValue& value, const PayrollRecordReader& reader) {
  if (is_payroll_record_column(table, column))
    TAVORO_TRY(check_payroll_record(table, value, reader));
  // NaN compares false with every bound, so it would slip through the range test at the end if it
  // were not refused here.
  if (const auto* real = std::get_if<double>(&value); real != nullptr && !std::isfinite(*real))
    return std::unexpected(core::invalid_input("Invalid synced number"));
  if (const auto* text = std::get_if<std::string>(&value);
      text != nullptr && text->size() > kSyncedTextBytes)
    return std::unexpected(core::invalid_input("Synced text is too large"));
  if (const auto* bytes = std::get_if<Blob>(&value);
      bytes != nullptr && bytes->size() > kSyncedBytes)
    return std::unexpected(core::invalid_input("Synced attachment is too large"));
  // From here on null is accepted for every column, identifiers and dates included.
  if (std::holds_alternative<std::monostate>(value)) return {};

  if (is_identifier_column(column)) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return std::unexpected(invalid_value());
    return core::check_identifier(*text);
  }
  if (is_date_column(column)) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return std::unexpected(invalid_value());
    // Parsing serves only as a check; the parsed date is dropped.
    TAVORO_TRY(core::parse_iso_date(*text));
    return {};
  }
  if (is_stock_quantity_column(table, column)) return check_quantity(table, column, value);
  if (is_money_column(column)) {
    // Money must arrive as an integer: a real is refused even when whole, such as 12.0.
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr) return std::unexpected(invalid_value());
    if (*number < -kSyncedSafeInteger || *number > kSyncedSafeInteger)
      return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
  }
  // The wire's bounds, which an incoming change is read past so that only it
  // is refused.
  if (const auto* number = std::get_if<std::int64_t>(&value);
      number != nullptr && (*number < -kSyncedSafeInteger || *number > kSyncedSafeInteger))
    return std::unexpected(core::invalid_input("SQLite integer is outside the safe range"));
  if (const auto* real = std::get_if<double>(&value);
      real != nullptr && std::fabs(*real) > static_cast<double>(kSyncedSafeInteger))
    return std::unexpected(core::invalid_input("SQLite number is outside the safe range"));
  return {};
}

// Null passes whatever the declared type, so a required column is not enforced here.
core::Status check_synced_type(const SyncedColumn& column, const SyncValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return {};
  // SQLite's affinity rules, for the three types the schema declares.
  std::string type = column.declared_type;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool text = std::holds_alternative<std::string>(value);
  const bool bytes = std::holds_alternative<Blob>(value);
  // Integer and real columns each accept both kinds of number. A type matching none of the three
  // names accepts any value.
  if (type.find("INT") != std::string::npos || type.find("REAL") != std::string::npos) {
    if (text || bytes) return std::unexpected(invalid_value());
  } else if (type.find("TEXT") != std::string::npos) {
    if (!text) return std::unexpected(invalid_value());
  }
  return {};
}

// Text is never converted, so "5" is refused while the integer 5 becomes 5.0. Bounds are left to
// the caller.
core::Result<double> synced_quantity(const SyncValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
  if (const auto* real = std::get_if<double>(&value); real != nullptr && std::isfinite(*real))
    return *real;
  return std::unexpected(core::invalid_input("Invalid stock quantity"));
}

// Every table but "modules" gets the reconciliation message.
core::EngineError synced_group_error(std::string_view table) {
  return core::invalid_input(table == "modules" ? "Invalid synced block settings"
                                                : "Invalid synced reconciliation");
}

// The id depends on nothing but the account and the date text, taken as given. Changing the prefix
// or a separator changes the text that every id is derived from.
std::string reconciliation_id(std::string_view money_account_id, std::string_view date) {
  return core::stable_id("recon|" + std::string(money_account_id) + "|" + std::string(date));
}

// The suffix comes from the row's id, not from a counter or chance, so it does not depend on the
// order in which rows are handled.
std::string suffixed_value(std::string_view value, std::string_view row_id, std::size_t max) {
  return suffixed_text(value, core::stable_id(row_id), max);
}

}  // namespace tavoro::db
