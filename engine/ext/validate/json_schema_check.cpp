/*
 * Walks a JSON value and a schema side by side and appends a finding for each mismatch it meets,
 * without stopping at the first. check_schema_node is the centre: it resolves refs, hands anyOf or
 * oneOf to check_schema_alternatives, and otherwise runs the type, enum, const and bounds checks
 * before descending into items and members, which call it again. The whole schema document travels
 * along unchanged because refs are looked up from its root, while the pointer string grows with
 * each step down. A failed type, enum or const check ends the work on that value, so its children
 * add no follow-on findings.
 */
#include "ext/validate/json_schema_check.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>

#include "core/compact_text.hpp"
#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

// Bounds how many refs are followed in a row, so that two definitions pointing at each other end
// the loop instead of spinning in it.
constexpr std::size_t kSchemaMaxRefLookups = 16;
// Compared with a lower-cased enum value as a whole, so entries must be lower case. A match turns
// the plain "is not one of" finding into FloatField.
constexpr std::string_view kSchemaFloatWords[] = {"float", "double", "decimal", "real",
                                                  "f32",   "f64",    "numeric"};
// Compared with the lower-cased key as a whole, and only for keys the schema does not declare
// under `properties`.
constexpr std::string_view kSchemaCodeKeys[] = {"sql",        "script", "html", "code", "js",
                                                "javascript", "query",  "eval", "wasm"};

// The names are those a schema's `type` uses. Signed and unsigned integers share "integer", while
// a floating value falls to the default: 1.0 is "number" and so does not fit a schema that asks
// for "integer".
std::string_view schema_value_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    default:
      return "number";
  }
}

// The root's pointer is the empty string, which would show as nothing between the backquotes of a
// message.
std::string schema_shown_pointer(std::string_view pointer) {
  return pointer.empty() ? std::string("/") : std::string(pointer);
}

// Changes the letters A to Z alone; bytes of multi-byte UTF-8 characters pass through untouched,
// whatever the locale.
std::string schema_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Exact and case-sensitive, so callers lower the text first.
bool schema_word_listed(std::string_view text, std::span<const std::string_view> words) {
  for (const std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

// 1 and 1.0 differ: a number equals only one written the same way.
bool schema_equal(const Json& a, const Json& b) {
  // is_number_integer is true for signed and unsigned storage alike, so this separates integers
  // from floating values and nothing finer.
  const bool a_integer = a.is_number_integer();
  const bool b_integer = b.is_number_integer();
  if (a.is_number() && b.is_number()) {
    if (a_integer != b_integer) return false;
    if (!a_integer) return a.get<double>() == b.get<double>();
    // nlohmann's own == would compare across signed and unsigned storage; this line keeps the two
    // apart before it is reached.
    if (a.is_number_unsigned() != b.is_number_unsigned()) return false;
    return a == b;
  }
  // From here on at least one side is not a number, so differing types settle it.
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!schema_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // With equal sizes and unique keys, finding each key of `a` in `b` is enough: `b` has no room
    // for an extra one. Member order plays no part.
    for (const auto& [key, member] : a.items()) {
      const auto other = b.find(key);
      if (other == b.end() || !schema_equal(member, *other)) return false;
    }
    return true;
  }
  return a == b;
}

std::string schema_number_text(const Json& number) {
  if (number.is_number_integer()) return core::tree_text(number);
  // to_chars without a precision writes the shortest text that reads back as the same double, such
  // as 0.5 for 0.5. That is at most 24 characters, so 32 hold it and the error code needs no look.
  std::array<char, 32> digits{};
  const auto end =
      std::to_chars(digits.data(), digits.data() + digits.size(), number.get<double>());
  return std::string(digits.data(), end.ptr);
}

// Null stands for "no such member". The pointer leads into `node`, so it is valid only while that
// tree lives unchanged.
const Json* schema_member(const Json& node, std::string_view key) {
  const auto at = node.find(key);
  return at == node.end() ? nullptr : &*at;
}

// Follows local refs of the form "#/a/b" by walking the document token by token, and repeats while
// the target is itself a ref. The target replaces the node entirely, so keywords written beside a
// resolved `$ref` have no effect. The result refers into the schema, or is the node passed in when
// there is nothing to follow.
const Json& schema_resolve_refs(const Json& schema, const Json* node) {
  for (std::size_t lookups = 0; lookups < kSchemaMaxRefLookups && node->is_object(); ++lookups) {
    const Json* ref = schema_member(*node, "$ref");
    if (ref == nullptr || !ref->is_string()) break;
    const auto& text = ref->get_ref<const std::string&>();
    if (!text.starts_with("#/")) break;
    const Json* found = &schema;
    std::string_view rest = std::string_view(text).substr(2);
    while (found != nullptr) {
      // For the last token `slash` is npos, and substr(0, npos) then takes all that remains.
      const std::size_t slash = rest.find('/');
      std::string token(rest.substr(0, slash));
      std::string unescaped;
      // JSON Pointer writes "~" as "~0" and "/" as "~1". One pass from left to right decodes both:
      // "a~1b" becomes "a/b", and "~01" becomes "~1", because the "1" is not looked at again
      // together with the new "~". Two replacements in a row could turn it into "/".
      for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() &&
            (token[i + 1] == '0' || token[i + 1] == '1')) {
          unescaped += token[i + 1] == '0' ? '~' : '/';
          ++i;
        } else {
          unescaped += token[i];
        }
      }
      if (found->is_object()) {
        found = schema_member(*found, unescaped);
      } else if (found->is_array()) {
        // The whole token has to be a number within the array: "2x" stops the parse before the
        // token's end and "7" is past the end of a three-item array, so both give null.
        std::size_t index = 0;
        const auto [end, error] =
            std::from_chars(unescaped.data(), unescaped.data() + unescaped.size(), index);
        found = error == std::errc{} && end == unescaped.data() + unescaped.size() &&
                        index < found->size()
                    ? &(*found)[index]
                    : nullptr;
      } else {
        found = nullptr;
      }
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    // A ref that leads nowhere leaves `node` on the object that holds it, and that object is then
    // checked as it stands.
    if (found == nullptr) break;
    node = found;
  }
  return *node;
}

// Accepts both spellings, "string" and ["string", "null"], as one list. The views point into the
// schema's own strings, so the list must not outlive the schema.
std::vector<std::string_view> schema_listed_types(const Json& type) {
  std::vector<std::string_view> types;
  if (type.is_string()) {
    types.push_back(type.get_ref<const std::string&>());
  } else if (type.is_array()) {
    for (const Json& item : type) {
      if (item.is_string()) types.push_back(item.get_ref<const std::string&>());
    }
  }
  return types;
}

// An integer fits "number" too, but not the other way round: 3 passes for "number", 3.5 fails for
// "integer".
bool schema_type_fits(std::span<const std::string_view> types, std::string_view name) {
  for (const std::string_view type : types) {
    if (type == name || (type == "number" && name == "integer")) return true;
  }
  return false;
}

// Declared ahead because check_schema_alternatives and check_schema_members call it while it calls
// them.
void check_schema_node(const Json& schema, const Json& raw_node, const Json& value,
                       const std::string& pointer, std::vector<Finding>& findings);

// Tries the alternatives in order and reports the one that came closest, measured by its number of
// findings. With 3, 1 and 1 findings the second is reported, since a tie keeps the earlier one.
void check_schema_alternatives(const Json& schema, const Json& alternatives, const Json& value,
                               const std::string& pointer, std::vector<Finding>& findings) {
  const std::string_view type_name = schema_value_type_name(value);
  std::optional<std::vector<Finding>> best;
  for (const Json& raw : alternatives) {
    const Json& alternative = schema_resolve_refs(schema, &raw);
    if (alternative.is_object()) {
      if (const Json* type = schema_member(alternative, "type")) {
        // An alternative for another type is passed over before it can compete; its single type
        // finding would otherwise beat the more useful findings of an alternative whose type does
        // fit.
        if (!schema_type_fits(schema_listed_types(*type), type_name)) continue;
      }
    }
    // Findings gather in a list of their own, so that those of a rejected alternative do not reach
    // the caller.
    std::vector<Finding> own;
    check_schema_node(schema, alternative, value, pointer, own);
    if (own.empty()) return;
    if (!best || own.size() < best->size()) best = std::move(own);
  }
  // Nothing was tried to the end, as when 5 meets a string and a null alternative. One general
  // finding covers them all.
  if (!best) {
    findings.push_back(new_finding(FindingCode::TypeMismatch, pointer,
                                   "`" + schema_shown_pointer(pointer) + "` has the wrong type (" +
                                       std::string(type_name) + ")"));
    return;
  }
  findings.insert(findings.end(), std::make_move_iterator(best->begin()),
                  std::make_move_iterator(best->end()));
}

// The result tells check_schema_node whether to go on; a node without `type` lets each value
// through.
bool check_schema_type(const Json& node, const Json& value, const std::string& pointer,
                       std::vector<Finding>& findings) {
  const Json* type = schema_member(node, "type");
  if (type == nullptr) return true;
  const auto types = schema_listed_types(*type);
  const std::string_view type_name = schema_value_type_name(value);
  if (schema_type_fits(types, type_name)) return true;
  std::string wanted;
  for (const std::string_view listed : types) {
    if (!wanted.empty()) wanted += " or ";
    wanted += listed;
  }
  // In these two places an amount is expected as a string, so a non-string value gets the money
  // code rather than the general one. The test is on the pointer's end, so it holds at whatever
  // depth the value lies.
  const bool money_place =
      pointer.ends_with("/limits/value") || pointer.ends_with("/policyTemplate/minAmount");
  const bool wants_string = schema_type_fits(types, "string");
  const FindingCode code = !value.is_string() && wants_string && money_place
                               ? FindingCode::MoneyAsNumber
                               : FindingCode::TypeMismatch;
  findings.push_back(new_finding(code, pointer,
                                 "`" + schema_shown_pointer(pointer) + "` should be " + wanted +
                                     ", not " + std::string(type_name)));
  return false;
}

// Compares with schema_equal, so an allowed 1 does not admit 1.0. Returns false once it has added
// a finding.
bool check_schema_enum(const Json& node, const Json& value, const std::string& pointer,
                       std::vector<Finding>& findings) {
  const Json* allowed = schema_member(node, "enum");
  if (allowed == nullptr || !allowed->is_array()) return true;
  for (const Json& item : *allowed) {
    if (schema_equal(item, value)) return true;
  }
  // For a field's type, such as "Double" at "/records/0/fields/2/type", the lowered word "double"
  // is in the float list and gives FloatField alone, without the list of allowed values.
  if (value.is_string() && pointer.ends_with("/type") &&
      pointer.find("/fields/") != std::string::npos) {
    const std::string lowered = schema_ascii_lower(value.get_ref<const std::string&>());
    if (schema_word_listed(lowered, kSchemaFloatWords)) {
      findings.push_back(new_finding(FindingCode::FloatField, pointer, lowered));
      return false;
    }
  }
  // Only string entries are listed and offered as suggestions; allowed values of other types still
  // took part in the comparison above.
  std::vector<std::string> words;
  std::string listed;
  for (const Json& item : *allowed) {
    if (!item.is_string()) continue;
    words.push_back(item.get<std::string>());
    if (!listed.empty()) listed += ", ";
    listed += words.back();
  }
  Finding finding = new_finding(FindingCode::TypeMismatch, pointer,
                                "`" + core::tree_text(value) + "` is not one of " + listed);
  if (value.is_string()) {
    suggest_closest(finding, value.get_ref<const std::string&>(),
                    std::span<const std::string>(words));
  }
  findings.push_back(std::move(finding));
  return false;
}

// Both bounds are inclusive: with a minimum of 1, the value 1 passes and 0 "is below 1". Values
// that are not numbers have no bounds to break.
void check_schema_bounds(const Json& node, const Json& value, const std::string& pointer,
                         std::vector<Finding>& findings) {
  if (!value.is_number()) return;
  const double number = value.get<double>();
  if (const Json* minimum = schema_member(node, "minimum");
      minimum != nullptr && minimum->is_number() && minimum->get<double>() > number) {
    findings.push_back(new_finding(
        FindingCode::TypeMismatch, pointer,
        "`" + schema_shown_pointer(pointer) + "` is below " + schema_number_text(*minimum)));
  }
  if (const Json* maximum = schema_member(node, "maximum");
      maximum != nullptr && maximum->is_number() && maximum->get<double>() < number) {
    findings.push_back(new_finding(
        FindingCode::TypeMismatch, pointer,
        "`" + schema_shown_pointer(pointer) + "` is above " + schema_number_text(*maximum)));
  }
}

void check_schema_members(const Json& schema, const Json& node, const Json& value,
                          const std::string& pointer, std::vector<Finding>& findings) {
  if (const Json* required = schema_member(node, "required");
      required != nullptr && required->is_array()) {
    for (const Json& key : *required) {
      if (!key.is_string()) continue;
      const auto& name = key.get_ref<const std::string&>();
      if (!value.contains(name)) {
        // The finding points at where the missing key would stand, not at the object lacking it.
        findings.push_back(
            new_finding(FindingCode::KeyMissing, child_pointer(pointer, name), name));
      }
    }
  }
  const Json* properties = schema_member(node, "properties");
  // A malformed `properties` is treated as absent, which the two null tests below rely on.
  if (properties != nullptr && !properties->is_object()) properties = nullptr;
  const Json* additional = schema_member(node, "additionalProperties");
  for (const auto& [key, member] : value.items()) {
    const std::string child = child_pointer(pointer, key);
    if (properties != nullptr) {
      if (const Json* property = schema_member(*properties, key)) {
        check_schema_node(schema, *property, member, child, findings);
        // A declared property is judged by its own schema alone; `additionalProperties` applies
        // just to the keys left over.
        continue;
      }
    }
    // Without `additionalProperties`, or with it set to true, undeclared keys pass without a
    // finding.
    if (additional == nullptr) continue;
    if (additional->is_object()) {
      check_schema_node(schema, *additional, member, child, findings);
    } else if (additional->is_boolean() && !additional->get<bool>()) {
      // Tested before the unknown-key finding, so an undeclared "SQL" is lowered to "sql" and
      // reported as executable content, with no spelling suggestion.
      if (schema_word_listed(schema_ascii_lower(key), kSchemaCodeKeys)) {
        findings.push_back(new_finding(FindingCode::ExecutableContent, child, "key `" + key + "`"));
        continue;
      }
      Finding finding = new_finding(FindingCode::UnknownKey, child, key);
      if (properties != nullptr) {
        // The views refer to the keys held by the schema, which outlives this call.
        std::vector<std::string_view> names;
        names.reserve(properties->size());
        for (const auto& [name, property] : properties->items()) names.push_back(name);
        suggest_closest(finding, key, std::span<const std::string_view>(names));
      }
      findings.push_back(std::move(finding));
    }
  }
}

// The order matters: refs come first so that the keywords read are the target's, and the checks
// that can end the work come before those that look inside the value.
void check_schema_node(const Json& schema, const Json& raw_node, const Json& value,
                       const std::string& pointer, std::vector<Finding>& findings) {
  const Json& node = schema_resolve_refs(schema, &raw_node);
  // An empty node sets no limits and accepts whatever value it meets.
  if (!node.is_object() || node.empty()) return;
  const Json* alternatives = schema_member(node, "anyOf");
  // When a node has both keywords, anyOf is the one used. Either way its other keywords are not
  // read, since the branch below returns.
  if (alternatives == nullptr) alternatives = schema_member(node, "oneOf");
  if (alternatives != nullptr && alternatives->is_array()) {
    check_schema_alternatives(schema, *alternatives, value, pointer, findings);
    return;
  }
  if (!check_schema_type(node, value, pointer, findings)) return;
  if (!check_schema_enum(node, value, pointer, findings)) return;
  if (const Json* fixed = schema_member(node, "const");
      fixed != nullptr && !schema_equal(*fixed, value)) {
    findings.push_back(
        new_finding(FindingCode::TypeMismatch, pointer,
                    "`" + schema_shown_pointer(pointer) + "` must be " + core::tree_text(*fixed)));
    return;
  }
  // A number out of bounds does not end the check, but a number has no children to visit either.
  check_schema_bounds(node, value, pointer, findings);
  if (value.is_array()) {
    if (const Json* items = schema_member(node, "items")) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        check_schema_node(schema, *items, value[i], child_pointer(pointer, i), findings);
      }
    }
  }
  if (value.is_object()) check_schema_members(schema, node, value, pointer, findings);
}

}  // namespace

// The schema is passed twice, once as the document refs resolve in and once as the node to start
// from. `pointer` is the place of `value` in the larger document and prefixes each finding's
// pointer; findings already in the list stay.
void check_json_schema(const core::Json& schema, const core::Json& value, std::string_view pointer,
                       std::vector<Finding>& findings) {
  check_schema_node(schema, schema, value, std::string(pointer), findings);
}

}  // namespace tavoro::ext
