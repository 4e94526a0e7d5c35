/*
 * Words manifest references, expressions and keys as English. `describe_expr` enters
 * `describe_value` at depth 0; from there `describe_value` and `describe_operator` call each other
 * down the tree, passing the depth along, and strings starting with "$" go to `describe_ref`.
 * Unknown names and operators come out as humanised or raw text instead of failing, since the
 * result is for reading only. No state is kept between calls.
 */
#include "ext/preview/plain_english.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/json_text.hpp"
#include "core/unicode_text.hpp"
#include "ext/expr/expr_lookups.hpp"

namespace tavoro::ext {
namespace {

std::string quoted_english(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

// The whole text reads as a floating-point number. strtod rather than
// from_chars, which the WebAssembly target's libc++ lacks for doubles; what
// strtod takes beyond from_chars' grammar (leading blanks or "+", hexadecimal)
// is refused first.
bool reads_as_number(std::string_view text) {
  // Empty text has to be refused here: `strtod` would consume nothing, and the end test below
  // would then hold.
  if (text.empty() || text.front() == '+' ||
      std::isspace(static_cast<unsigned char>(text.front()))) {
    return false;
  }
  if (text.find_first_of("xX") != std::string_view::npos) return false;
  // `strtod` needs a terminating null, which a view doesn't promise.
  const std::string copy(text);
  char* end = nullptr;
  static_cast<void>(std::strtod(copy.c_str(), &end));
  // Parsing stops at the first character that doesn't fit, so "12km" leaves `end` short of the end
  // and isn't a number.
  return end == copy.c_str() + copy.size();
}

// A label is lowered because it lands inside a sentence: "Approvers" becomes "approvers". Without
// one the id is humanised, so `max_km` reads "max km".
std::string labelled_or_humanized(const std::optional<std::string>& label, std::string_view id) {
  if (label) return lower_first(*label);
  return humanize_key(id);
}

std::string param_english(const Manifest& manifest, std::string_view id) {
  const Param* param = find_param(manifest.params, id);
  return labelled_or_humanized(param ? param->label : std::nullopt, id);
}

std::string slot_english(const Manifest& manifest, std::string_view id) {
  const Slot* slot = find_slot(manifest.slots, id);
  return labelled_or_humanized(slot ? slot->label : std::nullopt, id);
}

std::string record_key_english(const RecordType* record, std::string_view key) {
  // These two keys are worded before any field is looked up, so a field's own label can't replace
  // them.
  if (key == "createdBy") return "the creator";
  if (key == "dims") return "its branch, department and project";
  return field_label(record, key);
}

std::string steps_english(std::string_view rest) {
  const std::size_t dot = rest.find('.');
  // With "pay.amountDue" the id is "pay" and the rest reads "amount due", giving "the amount due
  // from step pay". Without a dot, `substr` up to `npos` takes the whole text as the id and the
  // wording is "the result".
  const std::string_view id = rest.substr(0, dot);
  const std::string what =
      dot == std::string_view::npos ? std::string("result") : humanize_key(rest.substr(dot + 1));
  return "the " + what + " from step " + humanize_key(id);
}

std::string joined(std::span<const std::string> items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// Declared ahead because it and `describe_operator` call each other.
std::string describe_value(const DescribeContext& context, const core::Json& value,
                           std::size_t depth);

// The operator forms read their first two operands by these templates.
struct BinaryForm {
  std::string_view op;
  std::string_view between;
};
// A row added here is enough to word a new two-operand operator; operands after the second are not
// shown.
constexpr BinaryForm kBinaryForms[] = {
    {"eq", " is "},           {"ne", " is not "},       {"gt", " is more than "},
    {"gte", " is at least "}, {"lt", " is less than "}, {"lte", " is at most "},
    {"in", " is one of "},    {"add", " plus "},        {"sub", " minus "},
    {"mul", " times "},       {"div", " divided by "},
};

std::string describe_operator(const DescribeContext& context, std::string_view op,
                              const core::Json& operand, std::size_t depth) {
  std::vector<std::string> operands;
  // A lone operand may stand without an array, so {"exists":"$record"} and {"exists":["$record"]}
  // read alike.
  if (operand.is_array()) {
    for (const core::Json& member : operand) {
      operands.push_back(describe_value(context, member, depth + 1));
    }
  } else {
    operands.push_back(describe_value(context, operand, depth + 1));
  }
  // A missing operand reads as empty text instead of running past the list: {"add":[1]} gives "1
  // plus ".
  const auto nth = [&](std::size_t i) { return i < operands.size() ? operands[i] : std::string(); };
  for (const BinaryForm& form : kBinaryForms) {
    if (op == form.op) return nth(0) + std::string(form.between) + nth(1);
  }
  if (op == "all") return joined(operands, ", and ");
  if (op == "any") return joined(operands, ", or ");
  if (op == "concat") return joined(operands, " + ");
  if (op == "not") return "not (" + nth(0) + ")";
  if (op == "exists") return nth(0) + " is set";
  if (op == "round") return nth(0) + " rounded";
  if (op == "daysBetween") return "days from " + nth(0) + " to " + nth(1);
  if (op == "today") return "today";
  if (op == "lookup") return "a lookup of " + nth(0);
  // An operator with no wording is shown by its own name.
  return std::string(op);
}

std::string describe_value(const DescribeContext& context, const core::Json& value,
                           std::size_t depth) {
  // Nothing the manifest reader gives nests this deep; an expression built
  // some other way reads as nothing past the bound rather than overflowing.
  if (depth > core::kMaxJsonDepth) return {};
  if (value.is_null()) return "nothing";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return value.dump();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // This must come before the number and quoting steps, or a reference would be shown as quoted
    // text.
    if (text.starts_with('$')) return describe_ref(context.manifest, context.record, text);
    if (reads_as_number(text)) {
      // Only a full ".00" is cut: "5000.00" reads 5000, while "12.50" keeps both decimals.
      return text.ends_with(".00") ? text.substr(0, text.size() - 3) : text;
    }
    return quoted_english(text);
  }
  if (value.is_array()) {
    std::vector<std::string> items;
    for (const core::Json& member : value)
      items.push_back(describe_value(context, member, depth + 1));
    return join_with_and(items);
  }
  // An empty object has no first member, so it returns before the iterator is dereferenced.
  if (value.empty()) return {};
  // Takes the member with the smallest key, so the result doesn't hang on how the object orders
  // its members. {"add":[1],"sub":[2,3]} is read as `add` and the other member is ignored.
  auto first = value.begin();
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() < first.key()) first = it;
  }
  return describe_operator(context, first.key(), first.value(), depth);
}

}  // namespace

std::string humanize_key(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 4);
  // A leading capital gains a space too, so "Total" gives " total". Bytes outside ASCII pass
  // through unchanged, which keeps UTF-8 text whole.
  for (const char c : key) {
    if (c == '_') {
      out += ' ';
    } else if (c >= 'A' && c <= 'Z') {
      out += ' ';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

std::string field_label(const RecordType* record, std::string_view key) {
  const Field* field = record ? find_field(*record, key) : nullptr;
  if (field && field->label) return *field->label;
  return humanize_key(key);
}

std::string lower_first(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.front() >= 'A' && out.front() <= 'Z') {
    out.front() = static_cast<char>(out.front() - 'A' + 'a');
  }
  return out;
}

std::string join_with_and(std::span<const std::string> items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  // At least two items are left here, so the part before "and" is never empty: a, b, c gives "a,
  // b" and then "c".
  return joined(items.first(items.size() - 1), ", ") + " and " + items.back();
}

std::vector<std::string> placeholder_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = text.find("{{", from);
    if (open == std::string_view::npos) break;
    // The search starts past the opening braces, and `from` then moves past the closing ones, so
    // each round advances and the loop ends. In "{{ record.total }}" `open` is 0 and `close` is
    // 16, so 14 characters are cut out and trimmed to "record.total".
    const std::size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    names.emplace_back(core::trim_ascii_blanks(text.substr(open + 2, close - open - 2)));
    from = close + 2;
  }
  return names;
}

std::string_view field_class_phrase(FieldClass field_class) {
  // With no default case a compiler can warn when a new class has no phrase. The return after the
  // switch covers values outside the enum.
  switch (field_class) {
    case FieldClass::General:
      return "General details";
    case FieldClass::Cost:
      return "Costs";
    case FieldClass::Identity:
      return "Identity details, masked";
    case FieldClass::Pay:
      return "Pay details";
    case FieldClass::Bank:
      return "Bank details";
    case FieldClass::Health:
      return "Health details";
  }
  return "General details";
}

std::string describe_ref(const Manifest& manifest, const RecordType* record,
                         std::string_view reference) {
  constexpr std::string_view kRecord = "$record.";
  constexpr std::string_view kParam = "$param.";
  constexpr std::string_view kSlot = "$slot.";
  constexpr std::string_view kSteps = "$steps.";
  // The bare form has no dot, so the prefix test below would miss it.
  if (reference == "$record") return "it";
  if (reference == "$error.code") return "the error";
  if (reference.starts_with(kRecord)) {
    const std::string_view rest = reference.substr(kRecord.size());
    // Only the first part is looked up as a field; the rest is humanised and appended.
    // "$record.driver.firstName" gives "driver" and then "first name".
    const std::size_t dot = rest.find('.');
    std::string english = record_key_english(record, rest.substr(0, dot));
    if (dot != std::string_view::npos) english += " " + humanize_key(rest.substr(dot + 1));
    return english;
  }
  if (reference.starts_with(kParam))
    return param_english(manifest, reference.substr(kParam.size()));
  if (reference.starts_with(kSlot)) return slot_english(manifest, reference.substr(kSlot.size()));
  if (reference.starts_with(kSteps)) return steps_english(reference.substr(kSteps.size()));
  // A reference of no known form, such as "$other", is shown in quotes as it was written.
  return quoted_english(reference);
}

std::string describe_expr(const DescribeContext& context, const core::Json& expression) {
  return describe_value(context, expression, 0);
}

}  // namespace tavoro::ext
