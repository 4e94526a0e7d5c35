// Projection of method replies and paging of list ops. Money is formatted from
// whole minor units; quantities are rounded on their shortest decimal text, so
// the digits shown are those of the value and not of its binary form.
#include "db/entry/surface_result.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/book_today.hpp"
#include "core/compact_json.hpp"
#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/json_path.hpp"
#include "db/base/text_util.hpp"
#include "db/entry/surface_args.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Decimal places kept in a quantity; round_to_thousandths derives its cut position from this.
constexpr int kResultQuantityPlaces = 3;
constexpr core::Wide kCentsPerUnit = 100;

std::string compact_text(const Json& value) {
  return core::compact_json(value);
}

// Expects a value of zero or more, so callers strip the sign first. Digits come out lowest first
// and are reversed at the end; the do-while makes zero yield "0" rather than an empty text.
std::string wide_text(core::Wide value) {
  std::string digits;
  do {
    digits += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value > 0);
  std::ranges::reverse(digits);
  return digits;
}

// Unsigned numbers are read separately because those above the signed 64-bit maximum would not
// survive the signed read.
core::Wide integer_value(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  return value.get<std::int64_t>();
}

// Rounds the magnitude digits "123.4567" to three places, half away from zero.
std::string round_to_thousandths(std::string digits) {
  const std::size_t dot = digits.find('.');
  if (dot == std::string::npos) return digits;
  // Index of the first digit to drop. In "123.4567" the dot is at 3, so keep is 7 and the digit
  // there, '7', rounds the text up to "123.457".
  const std::size_t keep = dot + 1 + kResultQuantityPlaces;
  if (digits.size() <= keep) return digits;
  const bool round_up = digits[keep] >= '5';
  digits.resize(keep);
  // Carries leftwards over nines, stepping past the dot, and returns at the first digit that can
  // simply be raised.
  for (std::size_t i = keep; round_up && i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  // With round_up set, this is reached only when every kept digit was a nine: "9.9996" has become
  // "0.000" and gains a leading 1, giving "10.000".
  return round_up ? "1" + digits : digits;
}

// Texts without a dot are returned first, since the zeros of "100" are part of the value. "2.500"
// becomes "2.5", and "10.000" loses its dot too.
std::string without_trailing_zeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

// Folds a missing key and a JSON null into one nullptr, so both sort to the same place.
const Json* row_key(const Json& row, std::string_view key) {
  const Json* value = value_at_path(row, key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

// Null (or absent) below everything, numbers by value, texts byte by byte, any
// other pair by their JSON texts.
int compare_key(const Json* a, const Json* b) {
  // Yields 0 when both are null and otherwise puts the null one lower; the differences of booleans
  // here and below give -1, 0 or 1.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  if (a->is_number() && b->is_number()) return (*b < *a) - (*a < *b);
  if (a->is_string() && b->is_string()) {
    const int order = a->get_ref<const std::string&>().compare(b->get_ref<const std::string&>());
    return (order > 0) - (order < 0);
  }
  const int order = compact_text(*a).compare(compact_text(*b));
  return (order > 0) - (order < 0);
}

// Borrows the row and its keys from the reply, so the reply must outlive it. Sorting moves these
// small records and leaves the JSON rows where they are.
struct KeyedRow {
  const Json* row;
  std::vector<const Json*> keys;
};

// The first differing key decides, so the order of list_keys sets their priority.
int compare_keys(const std::vector<const Json*>& a, const std::vector<const Json*>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const int order = compare_key(a[i], b[i]); order != 0) return order;
  }
  return 0;
}

// Pads a short cursor with nulls and ignores surplus entries, so the result always has one slot
// per list key. The pointers refer into the cursor passed in.
std::vector<const Json*> cursor_keys(const std::vector<Json>& cursor, std::size_t count) {
  std::vector<const Json*> keys(count, nullptr);
  for (std::size_t i = 0; i < count && i < cursor.size(); ++i) {
    if (!cursor[i].is_null()) keys[i] = &cursor[i];
  }
  return keys;
}

// Compares text, not instants, and strictly: a row equal to since is left out. A plain date works
// as a bound because a longer text with the same start sorts after it, so "2024-05-01T08:00:00Z"
// is after "2024-05-01". Rows without a text value in the field are dropped.
bool updated_after(const Json& row, std::string_view field, const std::string& since) {
  const Json* updated = value_at_path(row, field);
  return updated != nullptr && updated->is_string() &&
         updated->get_ref<const std::string&>() > since;
}

// Filters by update time before anything is sorted or counted, so the limit applies to matching
// rows only. A reply with no array at rows_path gives no rows rather than an error.
std::vector<KeyedRow> keyed_rows(const SurfaceOp& op, const Json& reply,
                                 const SurfacePaging& paging) {
  std::vector<KeyedRow> rows;
  const Json* list = value_at_path(reply, op.rows_path);
  if (list == nullptr || !list->is_array()) return rows;
  for (const Json& row : *list) {
    if (paging.updated_since && !updated_after(row, op.update_field, *paging.updated_since)) {
      continue;
    }
    KeyedRow keyed{&row, {}};
    for (std::string_view key : op.list_keys) keyed.keys.push_back(row_key(row, key));
    rows.push_back(std::move(keyed));
  }
  return rows;
}

std::vector<Json> key_values(const std::vector<const Json*>& keys) {
  std::vector<Json> values;
  // Writes nulls out rather than skipping them, so each value stays at the position of its key
  // when the cursor is read back.
  for (const Json* key : keys) values.push_back(key ? *key : Json(nullptr));
  return values;
}

// A paging value that is not an object, an absent member and a null member all read as "not
// given".
const Json* paging_member(const Json& paging, std::string_view name) {
  if (!paging.is_object()) return nullptr;
  const auto found = paging.find(name);
  return found == paging.end() || found->is_null() ? nullptr : &*found;
}

core::Result<std::size_t> read_limit(const Json* value) {
  if (value == nullptr) return kDefaultSurfaceLimit;
  // Anything whole_number cannot read becomes 0, which fails the lower bound, so one message
  // covers wrong types and values out of range.
  const std::int64_t limit = whole_number(*value).value_or(0);
  if (limit < 1 || limit > static_cast<std::int64_t>(kMaxSurfaceLimit)) {
    return std::unexpected(core::invalid_input("limit is a whole number from 1 to 100"));
  }
  return static_cast<std::size_t>(limit);
}

core::Result<std::optional<std::string>> read_updated_since(const SurfaceOp& op,
                                                            const Json* value) {
  // Checked before the op's update field, so ops without one still page normally when no bound is
  // asked for.
  if (value == nullptr) return std::nullopt;
  if (op.update_field.empty()) {
    return std::unexpected(core::invalid_input(
        "updatedSince is not available for this op yet: its rows carry no update time"));
  }
  const bool readable =
      value->is_string() && (core::parse_rfc3339_seconds(value->get_ref<const std::string&>()) ||
                             core::parse_iso_date(value->get_ref<const std::string&>()));
  if (!readable) {
    return std::unexpected(core::invalid_input("updatedSince is a timestamp (RFC 3339) or a date"));
  }
  // Parsing above only validates; the caller's own text is kept, since updated_after compares it
  // as text.
  return value->get_ref<const std::string&>();
}

core::Result<std::optional<std::vector<Json>>> read_cursor(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) return std::unexpected(core::invalid_input("cursor is a string"));
  auto keys = decode_surface_cursor(value->get_ref<const std::string&>());
  if (!keys) return std::unexpected(core::invalid_input("cursor is not one this op returned"));
  return keys;
}

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  // Setting bit 0x20 lowers a letter, so both cases work: 'F' becomes 'f', then 5 + 10 gives 15.
  // The character must already be known to be a hex digit.
  return (c | 0x20) - 'a' + 10;
}

Json project_value(const SurfaceField& field, const Json& value);

// A value that is not an array gives an empty list, so the field is still present. In a money
// list, items that are not integers are skipped, which means positions may differ from the source.
Json projected_list(const SurfaceField& field, const Json& value) {
  Json list = Json::array();
  if (!value.is_array()) return list;
  for (const Json& item : value) {
    if (field.kind == SurfaceFieldKind::List) {
      list.push_back(project_surface_result(field.nested, item));
    } else if (item.is_number_integer()) {
      list.push_back(money_text(item));
    }
  }
  return list;
}

// The projected value of one field, or a discarded value to leave it out.
Json project_value(const SurfaceField& field, const Json& value) {
  // A discarded value is distinct from JSON null, which lets project_surface_result tell "leave
  // out" from a real value.
  const Json omit(Json::value_t::discarded);
  switch (field.kind) {
    case SurfaceFieldKind::Text:
    case SurfaceFieldKind::Number:
    case SurfaceFieldKind::Date:
    case SurfaceFieldKind::Ref:
    case SurfaceFieldKind::Dims:
      return value.is_null() ? omit : value;
    case SurfaceFieldKind::Boolean:
      // A value that is not a boolean is reduced to whether it is set: a text gives true, null
      // gives false.
      return value.is_boolean() ? value : Json(!value.is_null());
    case SurfaceFieldKind::Money:
      return value.is_number_integer() ? Json(money_text(value)) : omit;
    case SurfaceFieldKind::Quantity: {
      const auto text = quantity_text(value);
      return text ? Json(*text) : omit;
    }
    case SurfaceFieldKind::PriceBasis:
      if (value.is_null()) return omit;
      // Only a true boolean is "inclusive"; every other value that is not null reads as
      // "exclusive".
      return value.is_boolean() && value.get<bool>() ? "inclusive" : "exclusive";
    case SurfaceFieldKind::MoneyList:
    case SurfaceFieldKind::List:
      return projected_list(field, value);
    case SurfaceFieldKind::Object:
      return project_surface_result(field.nested, value);
  }
  return omit;
}

}  // namespace

// Builds a new object holding just the declared fields, and recurses through project_value for
// nested objects and lists. A source path that finds nothing leaves the field out whatever its
// kind, so a boolean appears as false only when its source is present.
Json project_surface_result(std::span<const SurfaceField> fields, const Json& value) {
  Json projected = Json::object();
  for (const SurfaceField& field : fields) {
    const Json* source = value_at_path(value, field.source);
    if (source == nullptr) continue;
    Json result = project_value(field, *source);
    if (!result.is_discarded()) projected[std::string(field.name)] = std::move(result);
  }
  return projected;
}

// Splits off the sign before dividing, so amounts below one unit keep it: -5 becomes "-0.05", and
// -1234 becomes "-12.34". Anything but an integer gives an empty text.
std::string money_text(const Json& units) {
  if (!units.is_number_integer()) return {};
  const core::Wide value = integer_value(units);
  const core::Wide magnitude = value < 0 ? -value : value;
  const auto cents = static_cast<int>(magnitude % kCentsPerUnit);
  return (value < 0 ? "-" : "") + wide_text(magnitude / kCentsPerUnit) + "." +
         static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
}

// Integers are written exactly. Floats go through their shortest round-trip text before rounding,
// so 2.0005 becomes "2.001" even if its binary form lies slightly below the half. Other types and
// non-finite numbers give nullopt.
std::optional<std::string> quantity_text(const Json& number) {
  if (number.is_number_integer()) {
    const core::Wide value = integer_value(number);
    return (value < 0 ? "-" : "") + wide_text(value < 0 ? -value : value);
  }
  if (!number.is_number_float() || !std::isfinite(number.get<double>())) return std::nullopt;
  const double value = number.get<double>();
  // Large enough for finite doubles in fixed notation: the largest has 309 digits, and the
  // smallest, 5e-324, takes 326 characters.
  std::array<char, 512> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                          std::fabs(value), std::chars_format::fixed);
  if (error != std::errc()) return std::nullopt;
  std::string digits =
      without_trailing_zeros(round_to_thousandths(std::string(buffer.data(), end)));
  // Avoids "-0": -0.0004 rounds to "0", so its sign is dropped.
  const bool zero = std::ranges::all_of(digits, [](char c) { return c == '0' || c == '.'; });
  return (value < 0 && !zero ? "-" : "") + digits;
}

// Members that are not given leave the default limit, no time bound and a start from the top. The
// op is needed because only some ops have an update field.
core::Result<SurfacePaging> read_surface_paging(const SurfaceOp& op, const Json& paging) {
  SurfacePaging read;
  read.limit = TAVORO_TRY(read_limit(paging_member(paging, "limit")));
  read.updated_since = TAVORO_TRY(read_updated_since(op, paging_member(paging, "updatedSince")));
  read.cursor = TAVORO_TRY(read_cursor(paging_member(paging, "cursor")));
  return read;
}

// The order of steps matters: filter, sort, drop what the cursor covers, then cut to the limit.
// With limit 2 and keys 5, 4, 3, the first page holds 5 and 4 and its cursor carries 4; the next
// call drops keys of 4 and above and returns 3.
SurfacePage page_surface_rows(const SurfaceOp& op, const Json& reply, const SurfacePaging& paging) {
  std::vector<KeyedRow> rows = keyed_rows(op, reply, paging);
  // Highest keys first, so null keys come last; the stable sort keeps rows with equal keys in
  // reply order.
  std::ranges::stable_sort(
      rows, [](const KeyedRow& a, const KeyedRow& b) { return compare_keys(a.keys, b.keys) > 0; });
  if (paging.cursor) {
    const auto after = cursor_keys(*paging.cursor, op.list_keys.size());
    // Because of the descending order, rows at or above the cursor count as already returned,
    // including any whose keys equal it.
    std::erase_if(rows, [&](const KeyedRow& row) { return compare_keys(row.keys, after) >= 0; });
  }
  SurfacePage page;
  // A cursor is set only if rows remain, so a page that ends exactly at the limit has none. The
  // limit must be at least 1, as read_limit ensures, for back() to have a row.
  if (rows.size() > paging.limit) {
    rows.resize(paging.limit);
    page.next = encode_surface_cursor(key_values(rows.back().keys));
  }
  // Projection runs last, on the rows kept; the cursor uses keys from the raw row, so a sort key
  // need not be among the op's output fields.
  for (const KeyedRow& row : rows) page.rows.push_back(project_surface_result(op.fields, *row.row));
  return page;
}

// Hex of the compact JSON array, so the text [5] becomes "5b355d". This makes the cursor plain
// ASCII but does not hide the keys.
std::string encode_surface_cursor(const std::vector<Json>& keys) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  const std::string text = compact_text(Json(keys));
  std::string hex;
  hex.reserve(text.size() * 2);
  for (const char c : text) {
    // Without the unsigned cast, bytes above 0x7f could be negative and give a negative index
    // after the shift.
    const auto byte = static_cast<unsigned char>(c);
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0f];
  }
  return hex;
}

std::optional<std::vector<Json>> decode_surface_cursor(std::string_view text) {
  // Size is tested first to bound the work, and an even length guarantees that text[i + 1] below
  // exists.
  if (text.size() > kMaxCursorChars || text.size() % 2 != 0 ||
      !std::ranges::all_of(text, is_hex_digit)) {
    return std::nullopt;
  }
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    bytes += static_cast<char>(hex_value(text[i]) * 16 + hex_value(text[i + 1]));
  }
  Json keys = core::parse_json(bytes);
  // Valid hex may still hold something other than a JSON array, which is refused here. The number
  // and types of the keys are not checked; cursor_keys fits them to the op.
  if (keys.is_discarded() || !keys.is_array()) return std::nullopt;
  return std::vector<Json>(keys.begin(), keys.end());
}

}  // namespace tavoro::db
