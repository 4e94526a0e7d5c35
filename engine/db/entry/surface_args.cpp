// The value kinds of the public surface and the body check. Money and quantity
// arrive as decimal texts and are read digit by digit into whole units, so no
// floating point ever touches an amount.
#include "db/entry/surface_args.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using Names = std::span<const std::string_view>;

// The refusal in check_lines spells this limit out as "1 to 500", so the two change together.
constexpr std::size_t kMaxLines = 500;
constexpr std::int64_t kMilliPerUnit = 1000;
// With two places the largest money value is 10^17 - 1 minor units, well inside a 64-bit integer,
// so the digit loop in parse_scaled_decimal cannot overflow.
constexpr std::size_t kMoneyWholeDigits = 15;
constexpr std::size_t kMoneyPlaces = 2;
// With three places a quantity stays below 10^13 thousandths, which is what lets quantity_json
// rely on exact doubles.
constexpr std::size_t kQuantityWholeDigits = 10;
constexpr std::size_t kQuantityPlaces = 3;
constexpr std::int64_t kMaxExactDouble = 9'007'199'254'740'991;  // 2^53 - 1

constexpr std::array<std::string_view, 4> kTaxClasses = {"standard", "zero_rated", "exempt",
                                                         "non_vat"};
// The order matters: check_surface_value compares with the first entry to turn the basis into true
// or false.
constexpr std::array<std::string_view, 2> kPriceBases = {"inclusive", "exclusive"};
constexpr std::array<std::string_view, 3> kDimensionMembers = {"branch", "department", "project"};
// Runs parallel to kDimensionMembers: check_dims finds a name there and takes the entry at the
// same index here.
constexpr std::array<std::string_view, 3> kDimensionIdMembers = {"branchId", "departmentId",
                                                                 "projectId"};

// `rest` brings its own leading space or dot. The name is the full path of the field, for example
// "lines[2].quantity", with items counted from zero.
core::EngineError refuse(std::string_view name, std::string_view rest) {
  return core::invalid_input(std::string(name) + std::string(rest));
}

std::string joined(Names words) {
  std::string text;
  for (std::string_view word : words) {
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

bool surface_holds(Names words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

// Optional "-" (when allowed), 1 to `whole_digits` digits, then optionally "."
// and 1 to `places` digits; the value times 10^places.
std::optional<std::int64_t> parse_scaled_decimal(std::string_view text, bool allow_minus,
                                                 std::size_t whole_digits, std::size_t places) {
  // Where a minus is not allowed it stays in the text and fails the digit test below.
  const bool negative = allow_minus && text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  // Without a dot, substr takes the whole text. A second dot ends up in the fraction and is
  // refused there as a non-digit.
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  const bool digits_only =
      std::ranges::all_of(whole, is_ascii_digit) && std::ranges::all_of(fraction, is_ascii_digit);
  if (!digits_only || whole.empty() || whole.size() > whole_digits) return std::nullopt;
  // A dot needs digits on both sides, so "5." and ".5" are both refused. Extra places are refused
  // rather than rounded.
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > places)) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : whole) value = value * 10 + (c - '0');
  // Missing places are filled with zeros: "120.5" with two places goes from 120 to 1205 to 12050.
  for (std::size_t i = 0; i < places; ++i) {
    value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  return negative ? -value : value;
}

// Borrows the string inside the value. Amounts sent as JSON numbers give nullptr, and the callers
// refuse them.
const std::string* surface_text_of(const Json& value) {
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

core::Result<Json> check_one_of(const Json& value, Names allowed, std::string_view name) {
  const std::string* text = surface_text_of(value);
  if (text == nullptr || !surface_holds(allowed, *text)) {
    return std::unexpected(refuse(name, " is one of " + joined(allowed)));
  }
  return value;
}

core::Result<std::int64_t> money_units(const Json& value, std::string_view name) {
  const std::string* text = surface_text_of(value);
  if (text == nullptr)
    return std::unexpected(refuse(name, R"( is a decimal string such as "120.50")"));
  const auto units = parse_money_text(*text);
  if (!units) return std::unexpected(refuse(name, " is a decimal string with at most two places"));
  return *units;
}

core::Result<std::int64_t> quantity_milli(const Json& value, std::string_view name) {
  const std::string* text = surface_text_of(value);
  if (text == nullptr)
    return std::unexpected(refuse(name, R"( is a decimal string such as "2.5")"));
  const auto milli = parse_quantity_text(*text);
  if (!milli)
    return std::unexpected(refuse(name, " is a decimal string with at most three places"));
  return *milli;
}

// A quantity in thousandths as the JSON number of its decimal value. The
// thousandths are below 2^53, so the quotient is the double nearest that value.
Json quantity_json(std::int64_t milli) {
  // 2000 thousandths become the integer 2, and 2500 become 2.5.
  if (milli % kMilliPerUnit == 0) return milli / kMilliPerUnit;
  return static_cast<double>(milli) / static_cast<double>(kMilliPerUnit);
}

// Builds a new object, with members under their plain names or, for `id_members`, under the id
// names: "department" becomes "departmentId".
core::Result<Json> check_dims(const Json& value, bool id_members, std::string_view name) {
  if (!value.is_object()) return std::unexpected(refuse(name, " is {branch, department, project}"));
  Json dims = Json::object();
  for (const auto& [member, id] : value.items()) {
    const auto found = std::ranges::find(kDimensionMembers, member);
    if (found == kDimensionMembers.end()) {
      return std::unexpected(refuse(name, "." + member + " is not a dimension"));
    }
    // A null dimension is left out of the result. The name was checked first, so an unknown member
    // is refused even when it is null.
    if (id.is_null()) continue;
    if (!id.is_string()) return std::unexpected(refuse(name, "." + member + " is an id"));
    const auto index = static_cast<std::size_t>(found - kDimensionMembers.begin());
    dims[std::string(id_members ? kDimensionIdMembers[index] : *found)] = id;
  }
  return dims;
}

// One line object: its checked values under their method names.
Json line_object(const CheckedSurfaceArgs& checked) {
  Json line = Json::object();
  for (std::size_t i = 0; i < checked.rules.size(); ++i) {
    const std::string_view member = checked.rules[i]->method_name;
    // A rule without a method name is checked and can serve other rules, but its value does not
    // reach the line.
    if (!member.empty()) line[std::string(member)] = checked.values[i];
  }
  return line;
}

core::Result<Json> check_lines(SurfaceArgContext& context, const SurfaceArg& rule,
                               const Json& value, std::string_view name) {
  if (!value.is_array() || value.empty() || value.size() > kMaxLines) {
    return std::unexpected(refuse(name, " is a list of 1 to 500 objects"));
  }
  Json lines = Json::array();
  for (std::size_t index = 0; index < value.size(); ++index) {
    const std::string item_name = std::string(name) + "[" + std::to_string(index) + "]";
    if (!value[index].is_object()) return std::unexpected(refuse(item_name, " is an object"));
    // Each line goes through the same check as the body, with the rule's nested rules. The shared
    // context carries the date from line to line, and the non-empty prefix tells values_by_rule
    // that it is inside a line.
    const auto checked =
        TAVORO_TRY(check_surface_args(context, rule.nested, value[index], item_name + "."));
    lines.push_back(line_object(checked));
  }
  return lines;
}

// The date given with the call wins. Otherwise the books' date is asked for once and kept in the
// context, so all lines of a call use the same day.
core::Result<std::string> vat_date(SurfaceArgContext& context) {
  if (context.call_date) return *context.call_date;
  if (!context.today) {
    if (!context.books_today) {
      return std::unexpected(core::internal_error("The books' date is not available."));
    }
    context.today = TAVORO_TRY(context.books_today());
  }
  return *context.today;
}

// Needs the line's taxClass among the values already checked, which is why this kind belongs to
// the late pass.
core::Result<Json> line_vat_rate(SurfaceArgContext& context, const CheckedSurfaceArgs& checked,
                                 std::string_view prefix) {
  const Json* tax_class = checked_value(checked, "taxClass");
  if (tax_class == nullptr || !tax_class->is_string()) {
    return std::unexpected(refuse(prefix, "taxClass is required"));
  }
  const std::string date = TAVORO_TRY(vat_date(context));
  // A callback that was not set is an internal error, not a fault in the caller's input.
  if (!context.line_vat_rate) {
    return std::unexpected(core::internal_error("VAT rates are not available."));
  }
  const std::int64_t rate_bps =
      TAVORO_TRY(context.line_vat_rate(tax_class->get_ref<const std::string&>(), date));
  return rate_bps;
}

// The line's total divided by its quantity: the unit price in minor units.
core::Result<Json> line_unit_price(const Json& value, const CheckedSurfaceArgs& checked,
                                   std::string_view name) {
  const std::int64_t amount = TAVORO_TRY(money_units(value, name));
  const auto quantity = std::ranges::find(checked.quantities_milli, std::string_view("quantity"),
                                          &std::pair<std::string_view, std::int64_t>::first);
  // A line without a recorded quantity counts as one unit.
  const std::int64_t milli =
      quantity == checked.quantities_milli.end() ? kMilliPerUnit : quantity->second;
  // The wide type is needed before multiplying: an amount near 10^17 times 1000 does not fit in 64
  // bits.
  const core::Wide total_milli = static_cast<core::Wide>(amount) * kMilliPerUnit;
  // The test for less than one comes first, so a quantity of "0" is refused before the remainder
  // would divide by zero.
  if (milli < 1 || total_milli % milli != 0) {
    return std::unexpected(
        refuse(name, " must divide exactly by the quantity; send quantity 1 for a lump sum"));
  }
  // The price can be far larger than the amount: a quantity of 0.001 multiplies it by 1000. The
  // wide result therefore goes through safe_amount before it is returned.
  const core::Amount unit_price = TAVORO_TRY(core::safe_amount(total_milli / milli));
  return unit_price;
}

// These kinds are worked out from other members of the same line, the tax class and the quantity,
// so they wait until those have been checked.
bool is_late_kind(SurfaceArgKind kind) {
  return kind == SurfaceArgKind::LineVatRate || kind == SurfaceArgKind::LineAmount;
}

// "unit_price" read as "unitPrice".
std::string camel_case(std::string_view snake) {
  std::string camel;
  bool upper_next = false;
  for (char c : snake) {
    if (c == '_') {
      upper_next = true;
      continue;
    }
    // Only a to z are raised; another character after an underscore is kept as it is, so "line_2"
    // becomes "line2".
    camel += upper_next && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper_next = false;
  }
  return camel;
}

// The pointer leads into `rules` itself; values_by_rule subtracts the start of the span from it to
// get the index.
const SurfaceArg* rule_named(std::span<const SurfaceArg> rules, std::string_view name) {
  const auto found = std::ranges::find(rules, name, &SurfaceArg::name);
  return found == rules.end() ? nullptr : &*found;
}

// The rule a body member names. Inside a line a snake-case member stands for its
// camel-case rule unless the line carries that member as well.
const SurfaceArg* rule_of_member(std::span<const SurfaceArg> rules, const Json& body,
                                 const std::string& member, bool in_line) {
  if (const SurfaceArg* rule = rule_named(rules, member)) return rule;
  if (!in_line || member.find('_') == std::string::npos) return nullptr;
  const std::string camel = camel_case(member);
  // With both "unit_price" and "unitPrice" in a line, the snake-case one names no rule and is
  // refused, so neither value silently replaces the other.
  return body.contains(camel) ? nullptr : rule_named(rules, camel);
}

// The body's value for each rule (nullptr when not sent), refusing members that
// name no rule and members that the engine computes.
core::Result<std::vector<const Json*>> values_by_rule(std::span<const SurfaceArg> rules,
                                                      const Json& body, std::string_view prefix) {
  std::vector<const Json*> values(rules.size(), nullptr);
  for (const auto& [member, value] : body.items()) {
    const SurfaceArg* rule = rule_of_member(rules, body, member, !prefix.empty());
    const auto index = rule ? static_cast<std::size_t>(rule - rules.data()) : 0;
    // The null test must come first, since index 0 is only a filler when no rule was found. The
    // second test catches two spellings of one rule, such as "unit_price" and "unit__price".
    if (rule == nullptr || values[index] != nullptr) {
      return std::unexpected(refuse(std::string(prefix) + member, " is not a field of this op"));
    }
    // Tested by presence, so a computed member is refused even when its value is null.
    if (rule->computed) {
      return std::unexpected(
          refuse(std::string(prefix) + member, " is computed by the engine; leave it out"));
    }
    // Points into the body, which must outlive the returned vector.
    values[index] = &value;
  }
  return values;
}

// The value a rule takes when its member is absent or null; none to skip it.
core::Result<std::optional<Json>> absent_value(SurfaceArgContext& context, const SurfaceArg& rule,
                                               const CheckedSurfaceArgs& checked,
                                               std::string_view prefix) {
  // A default is tried first, then the computed VAT rate, and only then is a required member
  // reported as missing.
  switch (rule.default_kind) {
    case SurfaceDefault::Member:
      // Finds the other member only if it has already been recorded; if not, the rule goes on to
      // the checks below as though it had no default.
      if (const Json* other = checked_value(checked, rule.default_text)) return *other;
      break;
    case SurfaceDefault::FixedText:
      return Json(rule.default_text);
    case SurfaceDefault::One:
      return Json(1);
    case SurfaceDefault::None:
      break;
  }
  if (rule.kind == SurfaceArgKind::LineVatRate) {
    Json rate = TAVORO_TRY(line_vat_rate(context, checked, prefix));
    return rate;
  }
  if (rule.required) {
    return std::unexpected(
        core::missing_value(std::string(prefix) + std::string(rule.name) + " is required"));
  }
  // A skipped rule is not recorded at all, so checked_value later gives nullptr for it.
  return std::nullopt;
}

void record_checked(CheckedSurfaceArgs& checked, const SurfaceArg& rule, Json value,
                    const Json* sent) {
  // Rules and values are parallel lists, so both must grow in the same step.
  checked.rules.push_back(&rule);
  checked.values.push_back(std::move(value));
  if (rule.kind != SurfaceArgKind::Quantity) return;
  // A quantity was sent as a checked decimal text, or defaulted to one unit.
  const auto milli = sent ? parse_quantity_text(sent->get_ref<const std::string&>())
                          : std::optional<std::int64_t>(kMilliPerUnit);
  // The exact thousandths are kept beside the JSON value, which may be a double, so
  // line_unit_price can divide in whole numbers.
  if (milli) checked.quantities_milli.emplace_back(rule.name, *milli);
}

}  // namespace

std::optional<std::int64_t> parse_money_text(std::string_view text) {
  return parse_scaled_decimal(text, true, kMoneyWholeDigits, kMoneyPlaces);
}

std::optional<std::int64_t> parse_quantity_text(std::string_view text) {
  return parse_scaled_decimal(text, false, kQuantityWholeDigits, kQuantityPlaces);
}

std::optional<std::int64_t> whole_number(const Json& value) {
  // This library also reports unsigned numbers as integers, so they are handled first; otherwise a
  // value above INT64_MAX would be converted without the range check.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  const auto limit = static_cast<double>(kMaxExactDouble);
  // 3.0 is read as 3, while 2.5 is refused. Beyond 2^53 - 1 a double no longer tells neighbouring
  // integers apart, so larger values are refused too.
  if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > limit) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

// The pointer leads into the values list and may dangle once record_checked appends another value;
// use or copy it before then.
const Json* checked_value(const CheckedSurfaceArgs& checked, std::string_view name) {
  for (std::size_t i = 0; i < checked.rules.size(); ++i) {
    if (checked.rules[i]->name == name) return &checked.values[i];
  }
  return nullptr;
}

// Turns one sent value into the form the method takes. `checked` holds what was accepted so far in
// the same object and is read only by the two late kinds.
core::Result<Json> check_surface_value(SurfaceArgContext& context, const SurfaceArg& rule,
                                       const Json& value, const CheckedSurfaceArgs& checked,
                                       std::string_view prefix) {
  const std::string name = std::string(prefix) + std::string(rule.name);
  switch (rule.kind) {
    case SurfaceArgKind::Text:
    case SurfaceArgKind::Ref:
      if (!value.is_string()) return std::unexpected(refuse(name, " is a string"));
      return value;
    case SurfaceArgKind::OneOf:
      return check_one_of(value, rule.allowed, name);
    case SurfaceArgKind::TaxClass:
      return check_one_of(value, kTaxClasses, name);
    case SurfaceArgKind::PriceBasis:
      // Called for its refusal alone. The result is a boolean: "inclusive" gives true and
      // "exclusive" false.
      TAVORO_TRY(check_one_of(value, kPriceBases, name));
      return Json(value.get_ref<const std::string&>() == kPriceBases[0]);
    case SurfaceArgKind::Money: {
      const std::int64_t units = TAVORO_TRY(money_units(value, name));
      return Json(units);
    }
    case SurfaceArgKind::Quantity: {
      const std::int64_t milli = TAVORO_TRY(quantity_milli(value, name));
      return quantity_json(milli);
    }
    case SurfaceArgKind::Number: {
      const auto number = whole_number(value);
      if (!number) return std::unexpected(refuse(name, " is a whole number"));
      // An integer is passed as sent; a float without fraction as its integer.
      return value.is_number_integer() ? value : Json(*number);
    }
    case SurfaceArgKind::Date: {
      const std::string* text = surface_text_of(value);
      if (text == nullptr || !core::parse_iso_date(*text)) {
        return std::unexpected(refuse(name, " is a date (YYYY-MM-DD)"));
      }
      return value;
    }
    case SurfaceArgKind::Boolean:
      if (!value.is_boolean()) return std::unexpected(refuse(name, " is true or false"));
      return value;
    case SurfaceArgKind::Dims:
      return check_dims(value, false, name);
    case SurfaceArgKind::DimsAsIds:
      return check_dims(value, true, name);
    case SurfaceArgKind::Lines:
      return check_lines(context, rule, value, name);
    case SurfaceArgKind::LineVatRate:
      // The rate comes from the tax class and the date; the sent value itself is not read.
      return line_vat_rate(context, checked, prefix);
    case SurfaceArgKind::LineAmount:
      return line_unit_price(value, checked, name);
  }
  // The switch has no default label, so a compiler can warn when a new kind is not handled.
  return std::unexpected(core::internal_error("A surface argument kind outside its enumeration."));
}

// Matches the body's members to rules first, then checks or fills in each rule's value. The first
// failure ends the call, so the caller hears of one problem at a time.
core::Result<CheckedSurfaceArgs> check_surface_args(SurfaceArgContext& context,
                                                    std::span<const SurfaceArg> rules,
                                                    const Json& body, std::string_view prefix) {
  if (!body.is_object()) return std::unexpected(core::invalid_input("The body is a JSON object"));
  const std::vector<const Json*> values = TAVORO_TRY(values_by_rule(rules, body, prefix));
  CheckedSurfaceArgs checked;
  // The first pass takes the ordinary kinds and the second the late ones. Within a pass the order
  // of `rules` counts: a member used as another's default must come before it.
  for (const bool late : {false, true}) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const SurfaceArg& rule = rules[i];
      if (is_late_kind(rule.kind) != late) continue;
      // An explicit null is treated like a member that was not sent.
      const Json* sent = values[i] != nullptr && !values[i]->is_null() ? values[i] : nullptr;
      std::optional<Json> value;
      if (sent != nullptr) {
        value = TAVORO_TRY(check_surface_value(context, rule, *sent, checked, prefix));
      } else {
        value = TAVORO_TRY(absent_value(context, rule, checked, prefix));
      }
      if (value) record_checked(checked, rule, *std::move(value), sent);
    }
  }
  return checked;
}

// Positions count from 1, and 0 means the value has no place in the argument list.
void place_surface_arg(std::vector<Json>& args, SurfacePlacement placement, std::uint8_t position,
                       std::string_view member, Json value) {
  if (placement == SurfacePlacement::Lookup || position == 0) return;
  // Gaps are filled with null: placing a value at position 2 of an empty list leaves position 1
  // null.
  if (args.size() < position) args.resize(position, Json(nullptr));
  Json& target = args[position - 1u];
  // Replaces whatever the position held, including members placed there earlier.
  if (placement == SurfacePlacement::Whole) {
    target = std::move(value);
    return;
  }
  // The first member placed at a position turns its null into an object; later members are added
  // to that object.
  if (!target.is_object()) target = Json::object();
  target[std::string(member)] = std::move(value);
}

Json surface_fixed_value(const SurfaceFixedArg& fixed) {
  return fixed.is_text ? Json(fixed.text) : Json(fixed.flag);
}

}  // namespace tavoro::db
