// One value sent for one field of an extension record, turned into the form the
// record store keeps: trimmed text, whole numbers, amounts and quantities as
// integer counts of their smallest unit, and lines as their checked sub-field
// values. A refusal names the field by its label.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/unicode_text.hpp"
#include "db/base/text_util.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// Up to this size a double holds every whole number exactly, so a reader that keeps JSON numbers
// as doubles gets the same value back.
constexpr std::int64_t kXrLargestSafeInteger = 9'007'199'254'740'991;  // 2^53 - 1
// A list of exactly 500 lines is still accepted.
constexpr std::size_t kXrMaxLines = 500;

// Starts the message with the field's label, or with its key when it has none, as in "Amount:
// check the amount".
core::EngineError xr_field_error(const ext::Field& field, std::string_view message) {
  return core::invalid_input(field.label.value_or(field.key) + ": " + std::string(message));
}

// Within the limit, and no control character but the line feed.
bool xr_text_fits(std::string_view text, std::size_t limit) {
  // Counts code points and not bytes, so an accented letter of two bytes uses up one of the limit.
  // A tab is refused along with the other control characters, and an empty text fits.
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const core::DecodedChar c = core::decode_utf8(text, at);
    at += c.length_bytes;
    if ((c.code_point < 0x20 && c.code_point != '\n') ||
        (c.code_point >= 0x7F && c.code_point <= 0x9F))
      return false;
    if (++count > limit) return false;
  }
  return true;
}

// Works by code point so that white space outside ASCII goes too; the bytes of what remains are
// copied unchanged.
std::string xr_without_white_space(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const core::DecodedChar c = core::decode_utf8(text, at);
    if (!core::is_unicode_white_space(c.code_point)) kept.append(text.substr(at, c.length_bytes));
    at += c.length_bytes;
  }
  return kept;
}

// True for an empty text, so callers that need digits must check the length themselves.
bool all_ascii_digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return is_ascii_digit(c); });
}

// Takes "0712345678", "254712345678" and "+254712345678": after the prefix there must be nine
// digits, the first a 7 or a 1. No text can start with two of the prefixes, so the first that fits
// settles the answer. The size is tested before the first digit is read, which keeps an empty rest
// from being indexed.
bool phone_ke_matches(std::string_view text) {
  for (std::string_view prefix : {"+254", "254", "0"}) {
    if (!text.starts_with(prefix)) continue;
    const std::string_view rest = text.substr(prefix.size());
    return rest.size() == 9 && all_ascii_digits(rest) && (rest[0] == '7' || rest[0] == '1');
  }
  return false;
}

// Capital letters only: "A123456789Z" matches and "a123456789z" does not. The length test comes
// first because the later ones index up to the eleventh character.
bool kra_pin_matches(std::string_view text) {
  return text.size() == 11 && (text[0] == 'P' || text[0] == 'A') &&
         all_ascii_digits(text.substr(1, 9)) && text[10] >= 'A' && text[10] <= 'Z';
}

bool email_matches(std::string_view compact, bool had_inner_space) {
  if (had_inner_space) return false;
  const std::size_t at = compact.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view domain = compact.substr(at + 1);
  return domain.find('.') != std::string_view::npos && !domain.starts_with('.') &&
         !domain.ends_with('.') && domain.find('@') == std::string_view::npos;
}

// Five to ten capitals and digits, starting with a letter and with at least one digit: "KDA123A"
// matches, "KDAAA" does not.
bool plate_ke_matches(std::string_view text) {
  if (text.size() < 5 || text.size() > 10) return false;
  if (!(text[0] >= 'A' && text[0] <= 'Z')) return false;
  bool digit = false;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      digit = true;
    } else if (!(c >= 'A' && c <= 'Z')) {
      return false;
    }
  }
  return digit;
}

// The spaces are dropped for the comparison only. A phone number typed as "0712 345 678" matches
// and is still stored with its spaces, since the caller returns the trimmed text.
bool xr_matches_pattern(ext::TextPattern pattern, std::string_view trimmed) {
  const std::string compact = xr_without_white_space(trimmed);
  switch (pattern) {
    case ext::TextPattern::PhoneKe:
      return phone_ke_matches(compact);
    case ext::TextPattern::KraPin:
      return kra_pin_matches(compact);
    case ext::TextPattern::Email:
      return email_matches(compact, compact.size() != trimmed.size());
    case ext::TextPattern::PlateKe:
      return plate_ke_matches(compact);
  }
  return false;
}

core::Result<core::Json> xr_checked_text(const ext::Field& field, const core::Json& value,
                                         std::size_t ceiling) {
  if (!value.is_string()) return std::unexpected(xr_field_error(field, "enter text"));
  const std::string trimmed(trim_white_space(value.get_ref<const std::string&>()));
  // A field's own maximum can lower the ceiling of its type but not raise it. The limit applies
  // after trimming, so spaces around the text do not count.
  const std::size_t limit = field.max ? std::min<std::size_t>(*field.max, ceiling) : ceiling;
  if (!xr_text_fits(trimmed, limit))
    return std::unexpected(xr_field_error(field, "the text is too long"));
  // An empty text skips the pattern, so a field that has one can still be sent blank.
  if (field.pattern && !trimmed.empty() && !xr_matches_pattern(*field.pattern, trimmed))
    return std::unexpected(xr_field_error(field, "check the format"));
  return trimmed;
}

// A decimal text with at most `allowed` decimals as a count of 10^-scale units;
// none when it does not read or reaches 2^53.
std::optional<std::int64_t> xr_decimal_units(std::string_view text, int allowed, int scale) {
  // With two decimals allowed and scale 2, "-12.5" becomes 12, then 125 with its fraction, then
  // 1250 after padding, and -1250 with the sign put back. Callers must keep `allowed` no higher
  // than `scale`, as padding only adds digits and does not remove them.
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Fifteen whole digits and the three decimals the callers allow at most make 18 digits, which
  // fits in 64 bits. The sum below therefore cannot overflow before it is compared with the limit.
  if (whole.empty() || whole.size() > 15 || !all_ascii_digits(whole)) return std::nullopt;
  // A point must have digits after it, so "5." is refused, as ".5" was by the test for an empty
  // whole part.
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > static_cast<std::size_t>(allowed) ||
       !all_ascii_digits(fraction)))
    return std::nullopt;
  std::int64_t units = 0;
  for (char c : whole) units = units * 10 + (c - '0');
  for (char c : fraction) units = units * 10 + (c - '0');
  for (std::size_t i = fraction.size(); i < static_cast<std::size_t>(scale); ++i) units *= 10;
  if (units > kXrLargestSafeInteger) return std::nullopt;
  return negative ? -units : units;
}

// Takes text only, so a JSON number is refused even when its value would fit; this keeps amounts
// from passing through a floating-point form. The two messages tell a wrong kind of value from a
// text that does not read.
core::Result<core::Json> xr_checked_decimal(const ext::Field& field, const core::Json& value,
                                            int allowed, int scale, std::string_view wrong_kind,
                                            std::string_view unreadable) {
  if (!value.is_string()) return std::unexpected(xr_field_error(field, wrong_kind));
  const std::optional<std::int64_t> units =
      xr_decimal_units(value.get_ref<const std::string&>(), allowed, scale);
  if (!units) return std::unexpected(xr_field_error(field, unreadable));
  return *units;
}

core::Result<core::Json> xr_checked_number(const ext::Field& field, const core::Json& value) {
  // Refuses fractions, 5.0 included, because they are stored as floating point. Unsigned values
  // above the signed range are stopped here as well, since the conversion below would turn them
  // into other numbers.
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() &&
       value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
    return std::unexpected(xr_field_error(field, "enter a whole number"));
  const std::int64_t number = value.get<std::int64_t>();
  if (number > kXrLargestSafeInteger || number < -kXrLargestSafeInteger)
    return std::unexpected(xr_field_error(field, "the number is too large"));
  return number;
}

struct XrLinkTarget {
  std::string_view to;
  std::string_view query;
};

// Targets with a fixed query. Those that carry a name after a prefix, "dimension." and "x.", are
// handled in the lookup itself.
constexpr XrLinkTarget kXrLinkTargets[] = {
    {"contacts.customer", "SELECT 1 FROM contacts WHERE id=?"},
    {"contacts.supplier", "SELECT 1 FROM contacts WHERE id=?"},
    {"stock.item", "SELECT 1 FROM stock_items WHERE id=?"},
    {"money.account", "SELECT 1 FROM accounts WHERE id=?"},
    {"hr.employee", "SELECT 1 FROM employees WHERE id=?"},
    {"sales.invoice", "SELECT 1 FROM invoices WHERE id=?"},
    {"purchases.bill", "SELECT 1 FROM bills WHERE id=?"},
    {"location", "SELECT 1 FROM dimensions WHERE id=?"},
};

// A target that is neither in the table nor under a known prefix runs no query and counts as not
// found, so the reference is refused.
core::Result<bool> xr_link_target_exists(BooksContext& ctx, std::string_view to,
                                         const std::string& id) {
  std::optional<RowMap> found;
  if (const auto target = std::ranges::find(kXrLinkTargets, to, &XrLinkTarget::to);
      target != std::end(kXrLinkTargets)) {
    found = TAVORO_TRY(query_first_row(ctx.connection, target->query, {id}));
  } else if (to.starts_with("dimension.")) {
    // The prefix "dimension." is ten characters long, so "dimension.branch" looks for a dimension
    // of kind "branch".
    found =
        TAVORO_TRY(query_first_row(ctx.connection, "SELECT 1 FROM dimensions WHERE id=? AND kind=?",
                                   {id, std::string(to.substr(10))}));
  } else if (to.starts_with("x.")) {
    // Here the whole target, "x." included, is compared with the type stored on the record.
    found = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT 1 FROM xr_records WHERE id=? AND type=?", {id, std::string(to)}));
  }
  return found.has_value();
}

core::Result<core::Json> xr_checked_reference(BooksContext& ctx, const ext::Field& field,
                                              const core::Json& value) {
  const bool link = field.type == ext::FieldType::Link;
  if (!value.is_string())
    return std::unexpected(xr_field_error(field, link ? "choose a record" : "choose a file"));
  const std::string& id = value.get_ref<const std::string&>();
  // The form of the id is checked before any query runs. This error comes from the identifier
  // check itself and so does not carry the field's label.
  TAVORO_TRY(core::check_identifier(id));
  bool exists = false;
  if (link) {
    exists = TAVORO_TRY(xr_link_target_exists(ctx, field.to.value_or(""), id));
  } else {
    const std::optional<RowMap> row =
        TAVORO_TRY(query_first_row(ctx.connection, "SELECT 1 FROM attachments WHERE id=?", {id}));
    exists = row.has_value();
  }
  if (!exists)
    return std::unexpected(
        xr_field_error(field, link ? "choose a record that exists" : "attach the file first"));
  return id;
}

// Builds a new array and leaves the input alone; the first refusal ends the whole field, so no
// partly checked lines are returned. An empty list is accepted.
core::Result<core::Json> xr_checked_lines(BooksContext& ctx, const ext::Field& field,
                                          const core::Json& value) {
  if (!value.is_array()) return std::unexpected(xr_field_error(field, "send a list of lines"));
  if (value.size() > kXrMaxLines) return std::unexpected(xr_field_error(field, "too many lines"));
  core::Json lines = core::Json::array();
  for (const core::Json& line : value) {
    if (!line.is_object())
      return std::unexpected(xr_field_error(field, "each line is a set of details"));
    std::vector<std::string> keys;
    for (const auto& [key, member] : line.items()) keys.push_back(key);
    // Going through the keys in sorted order makes a line with several faults give the same
    // refusal whatever order its details were sent in.
    std::ranges::sort(keys);
    core::Json kept = core::Json::object();
    for (const std::string& key : keys) {
      const core::Json& member = *line.find(key);
      // A null detail counts as not sent: it is left out of the kept line, and if the detail is
      // required the test below reports it missing.
      if (member.is_null()) continue;
      const auto sub = std::ranges::find(field.fields, key, &ext::Field::key);
      if (sub == field.fields.end())
        return std::unexpected(xr_field_error(field, "a line has an unknown detail"));
      // Calls back into the general check with `in_line` set, which refuses a sub-field that holds
      // lines itself, so the nesting stops at one level.
      kept[key] = TAVORO_TRY(check_xr_field_values(ctx, *sub, member, true));
    }
    // Runs over the declared sub-fields and not the sent keys, because a detail that was never
    // sent could not be noticed in the loop above.
    for (const ext::Field& sub : field.fields) {
      if (sub.required && !kept.contains(sub.key))
        return std::unexpected(xr_field_error(field, "a line is missing a required detail"));
    }
    lines.push_back(std::move(kept));
  }
  return lines;
}

}  // namespace

// Picks the check by the field's type and returns the value to store, which may differ from the
// one sent. Null is refused here like any other wrong kind, so a caller that lets a field be left
// empty must deal with null first.
core::Result<core::Json> check_xr_field_values(BooksContext& ctx, const ext::Field& field,
                                               const core::Json& value, bool in_line) {
  using ext::FieldType;
  switch (field.type) {
    case FieldType::Text:
      return xr_checked_text(field, value, 2'000);
    case FieldType::Longtext:
      return xr_checked_text(field, value, 20'000);
    case FieldType::Number:
      return xr_checked_number(field, value);
    case FieldType::Quantity: {
      // The field's scale limits how many decimals may be typed, none by default and at most
      // three, while the result is in thousandths either way. With scale 1, "2.5" gives 2500 and
      // "2.55" is refused.
      const int allowed = std::min<int>(field.scale.value_or(0), 3);
      return xr_checked_decimal(field, value, allowed, 3, "enter a quantity as text",
                                "check the quantity");
    }
    case FieldType::Money:
      // Counted in hundredths, so "116.5" is kept as 11650.
      return xr_checked_decimal(field, value, 2, 2, "send money as a decimal string",
                                "check the amount");
    case FieldType::Date: {
      if (!value.is_string()) return std::unexpected(xr_field_error(field, "enter a date"));
      std::string date = TAVORO_TRY(core::parse_iso_date(value.get_ref<const std::string&>()));
      return date;
    }
    case FieldType::Boolean:
      if (!value.is_boolean()) return std::unexpected(xr_field_error(field, "choose yes or no"));
      return value;
    case FieldType::Choice: {
      if (!value.is_string()) return std::unexpected(xr_field_error(field, "choose an option"));
      const std::string& chosen = value.get_ref<const std::string&>();
      // The text must equal an option's value exactly; it is neither trimmed nor matched without
      // regard to case.
      if (std::ranges::find(field.options, chosen, &ext::ChoiceOption::value) ==
          field.options.end())
        return std::unexpected(xr_field_error(field, "choose one of the listed options"));
      return value;
    }
    case FieldType::Link:
    case FieldType::Attachment:
      return xr_checked_reference(ctx, field, value);
    case FieldType::Lines:
      if (in_line) return std::unexpected(xr_field_error(field, "lines cannot hold lines"));
      return xr_checked_lines(ctx, field, value);
  }
  // Reached only when no case above returned. With no default in the switch, compilers that warn
  // about unhandled enumerators can point out a new field type that still needs its check.
  return std::unexpected(core::internal_error("a field type has no value check"));
}

}  // namespace tavoro::db
