/*
 * Helpers that the validation stages share: building JSON pointers, collecting strings with their
 * positions, resolving references to ops, and presenting built-in lists as record types. Most are
 * pure functions of their arguments; `check_op_ref` is the one that adds findings to the context.
 * Pointers built here are escaped one key at a time, so callers pass raw keys and an already
 * escaped base.
 */
#include "ext/validate/validation_context.hpp"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace tavoro::ext {
namespace {

constexpr std::string_view kPostingLedgerWords[] = {"journal", "journals", "entries",
                                                    "entry",   "ledger",   "postings"};

// Types without a counterpart fall back to text, so a new op value type is read as text until it
// gets a case here.
FieldType trigger_field_type(OpValueType type) {
  switch (type) {
    case OpValueType::Money:
      return FieldType::Money;
    case OpValueType::Quantity:
      return FieldType::Quantity;
    case OpValueType::Number:
      return FieldType::Number;
    case OpValueType::Date:
      return FieldType::Date;
    case OpValueType::Boolean:
      return FieldType::Boolean;
    case OpValueType::Ref:
      return FieldType::Link;
    default:
      return FieldType::Text;
  }
}

// Any word other than these two, an unknown one included, is treated as identity data and not as
// general.
FieldClass trigger_field_class(std::string_view field_class) {
  if (field_class == "general") return FieldClass::General;
  if (field_class == "cost") return FieldClass::Cost;
  return FieldClass::Identity;
}

// Walks depth first and collects values, not object keys. Numbers, booleans and nulls add nothing.
void collect_strings_into(const core::Json& value, const std::string& pointer,
                          std::vector<PointedText>& out) {
  if (value.is_string()) {
    out.push_back({pointer, value.get<std::string>()});
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      collect_strings_into(value[i], child_pointer(pointer, i), out);
    }
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      collect_strings_into(member, child_pointer(pointer, key), out);
    }
  }
}

// Accepts one optional plus sign and then digits to the very end, up to 65535. `1` and `+1` both
// give 1, while an empty text, `1x` and `65536` give nothing.
std::optional<std::uint16_t> op_ref_major(std::string_view text) {
  // `from_chars` does not accept a leading plus, so it is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint16_t major = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), major);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
  return major;
}

}  // namespace

std::vector<RecordType> trigger_target_types(const Capabilities& catalogue) {
  std::vector<RecordType> types;
  for (const LinkTarget& target : catalogue.link_targets) {
    // Lists that no workflow can trigger on are left out.
    if (target.triggers.empty()) continue;
    RecordType type;
    type.type = target.id;
    type.label = Label{target.label, target.label};
    type.display = "number";
    for (const TargetField& field : target.fields) {
      // The number becomes the record type's numbering, so it must not also be listed among the
      // fields.
      if (field.key == "number") {
        type.numbering = Numbering{};
        continue;
      }
      Field made;
      made.key = field.key;
      made.to = field.to;
      made.type = trigger_field_type(field.type);
      made.field_class = trigger_field_class(field.field_class);
      type.fields.push_back(std::move(made));
    }
    types.push_back(std::move(type));
  }
  return types;
}

// Escapes in a single pass, so the tilde of an escape just written is not escaped again: `a/b`
// becomes `a~1b`, and `~1` becomes `~01`.
std::string pointer_token(std::string_view key) {
  std::string token;
  token.reserve(key.size());
  for (const char c : key) {
    if (c == '~') {
      token += "~0";
    } else if (c == '/') {
      token += "~1";
    } else {
      token += c;
    }
  }
  return token;
}

std::string child_pointer(std::string_view base, std::string_view key) {
  std::string pointer(base);
  pointer += '/';
  pointer += pointer_token(key);
  return pointer;
}

// An index is all digits and needs no escaping.
std::string child_pointer(std::string_view base, std::size_t index) {
  std::string pointer(base);
  pointer += '/';
  pointer += std::to_string(index);
  return pointer;
}

std::vector<PointedText> collect_string_values(const core::Json& value, std::string_view base) {
  std::vector<PointedText> out;
  collect_strings_into(value, std::string(base), out);
  return out;
}

// Splits at the last `@`, so `expenses.record@1` is looked up as name `expenses.record` with major
// 1. Null means malformed or not found. The result points into `ops` and is valid as long as that
// storage is.
const Op* find_op_ref(std::span<const Op> ops, std::string_view ref) {
  const std::size_t at = ref.rfind('@');
  if (at == std::string_view::npos) return nullptr;
  const auto major = op_ref_major(ref.substr(at + 1));
  if (!major) return nullptr;
  const std::string_view name = ref.substr(0, at);
  for (const Op& op : ops) {
    if (op.name == name && op.major == *major) return &op;
  }
  return nullptr;
}

std::string op_ref_text(const Op& op) {
  return op.name + "@" + std::to_string(op.major);
}

// Adds at most one finding per reference. Ledger words are tested first, so `journal.post@1` is
// told to go through a document and not reported as an unknown op.
void check_op_ref(ValidationContext& context, std::string_view pointer, std::string_view ref,
                  bool require_workflow) {
  const std::string_view head = ref.substr(0, ref.find('.'));
  for (const std::string_view word : kPostingLedgerWords) {
    if (head == word) {
      context.add(FindingCode::PostingNotViaDocument, std::string(pointer), ref);
      return;
    }
  }
  const Op* op = find_op_ref(context.catalogue.ops, ref);
  if (op == nullptr) {
    Finding finding = new_finding(FindingCode::UnknownOp, std::string(pointer), ref);
    std::vector<std::string> refs;
    refs.reserve(context.catalogue.ops.size());
    for (const Op& known : context.catalogue.ops) refs.push_back(op_ref_text(known));
    suggest_closest(finding, ref, std::span<const std::string>(refs));
    context.findings.push_back(std::move(finding));
    return;
  }
  // An op that arrived in the pinned catalogue itself passes; with the block pinning 44, an op
  // from 45 is reported.
  if (op->since > context.manifest.catalogue) {
    context.add(FindingCode::CataloguePinUnknown, std::string(pointer),
                std::string(ref) + " arrived in catalogue " + std::to_string(op->since) +
                    ", the block pins " + std::to_string(context.manifest.catalogue));
  } else if (require_workflow && !op->workflow) {
    context.add(FindingCode::UnknownOp, std::string(pointer),
                std::string(ref) + " (not callable from workflows)");
  }
}

// Takes date units alone, each at most once and after at least one digit. `P1Y2M` passes; `P`,
// `PD`, `P1M1M` and `PT1H` do not.
bool is_iso_duration(std::string_view text) {
  if (text.size() < 2 || text.front() != 'P') return false;
  std::string used;
  bool digit_before = false;
  for (const char c : text.substr(1)) {
    if (c >= '0' && c <= '9') {
      digit_before = true;
    } else if ((c == 'Y' || c == 'M' || c == 'W' || c == 'D') && digit_before &&
               used.find(c) == std::string::npos) {
      used += c;
      digit_before = false;
    } else {
      return false;
    }
  }
  // Digits still waiting for a unit make the text incomplete, as in `P10`.
  return !digit_before;
}

}  // namespace tavoro::ext
