/*
 * Checks whom a notice goes to and which placeholders its text uses. Each recipient must set
 * exactly one key; the value of that key is typed as an expression, then tested for taint and for
 * a type that suits the key. Placeholders are resolved separately, against the manifest's params
 * and the record type in scope. Problems become findings in the validation context, and a bad
 * recipient does not stop the checks of the others.
 */
#include <string>
#include <vector>

#include "ext/expr/expr_lookups.hpp"
#include "ext/manifest_kinds.hpp"
#include "ext/preview/plain_english.hpp"
#include "ext/validate/flow/flow_parts.hpp"

namespace tavoro::ext {
namespace {

struct RecipientKey {
  std::string_view key;
  // Refers into the recipient, so a key must not outlive the Recipient it was built from.
  const std::optional<std::string>& value;
};

std::vector<RecipientKey> given_keys(const Recipient& recipient) {
  std::vector<RecipientKey> keys;
  const RecipientKey all[] = {{"role", recipient.role},
                              {"person", recipient.person},
                              {"employee", recipient.employee},
                              {"managerOf", recipient.manager_of},
                              {"creator", recipient.creator}};
  for (const RecipientKey& key : all) {
    // Presence counts, not content: a key set to an empty string is still given.
    if (key.value) keys.push_back(key);
  }
  return keys;
}

// An employee is named by a link field of the record itself, never through
// another record.
bool own_field_reference(std::string_view text) {
  constexpr std::string_view kRecord = "$record.";
  if (!text.starts_with(kRecord)) return false;
  const std::string_view key = text.substr(kRecord.size());
  // "$record.owner" passes; "$record." and "$record.owner.lead" do not.
  return !key.empty() && key.find('.') == std::string_view::npos;
}

bool recipient_fits(const StepContext& context, std::string_view key, const std::string& value,
                    const ExprType& type) {
  // A type that could be anything gives no ground for a mismatch, so it is let through for every
  // key, even before the own-field rule for employees.
  if (type.is(ExprTypeKind::Any)) return true;
  const auto ref_of = [&](std::string_view kind) {
    return type.is(ExprTypeKind::Ref) && type.name == kind;
  };
  if (key == "role") return ref_of("role");
  if (key == "person") return ref_of("person");
  if (key == "employee") return ref_of("hr.employee") && own_field_reference(value);
  // Left over are managerOf and creator, which take a whole record, and only one of the block's
  // own types.
  const Manifest& manifest = context.validation.manifest;
  return type.is(ExprTypeKind::Record) &&
         own_record_type(manifest, find_record_type(manifest.records, type.name));
}

void check_recipient(StepContext& context, const Recipient& recipient, const std::string& pointer) {
  const std::vector<RecipientKey> keys = given_keys(recipient);
  if (keys.size() != 1) {
    context.validation.add(FindingCode::TypeMismatch, pointer,
                           "a recipient has exactly one of role, person, employee, managerOf, "
                           "creator");
    return;
  }
  const std::string key(keys.front().key);
  const std::string& value = *keys.front().value;
  const std::string at = pointer + "/" + key;
  const TypedExpr typed = type_expression(context.expr, core::Json(value), at);
  // Taint is reported first and alone, so one value never gives both findings.
  if (typed.taint) {
    context.validation.add(FindingCode::TaintToRecipient, at,
                           "recipient from " + std::string(word_text(*typed.taint)) + " data");
  } else if (!recipient_fits(context, key, value, typed.type)) {
    context.validation.add(FindingCode::RefKindMismatch, at,
                           "`" + key + "` recipient from " + type_text(typed.type));
  }
}

// A notice shows only general details of its record, and the params.
std::optional<FindingCode> placeholder_problem(const StepContext& context, std::string_view name) {
  const std::size_t dot = name.find('.');
  // A name needs exactly one dot: "total" and "record.owner.name" are both unresolved.
  if (dot == std::string_view::npos || name.find('.', dot + 1) != std::string_view::npos) {
    return FindingCode::RefUnresolved;
  }
  const std::string_view head = name.substr(0, dot);
  const std::string_view key = name.substr(dot + 1);
  if (head == "param") {
    if (find_param(context.validation.manifest.params, key)) return std::nullopt;
    return FindingCode::RefUnresolved;
  }
  const RecordType* record = context.expr.record;
  if (head != "record" || !record) return FindingCode::RefUnresolved;
  // Answered before the field lookup, so "record.number" always means the type's numbering, even
  // if a field has that key.
  if (key == "number") {
    if (record->numbering) return std::nullopt;
    return FindingCode::RefUnresolved;
  }
  const Field* field = find_field(*record, key);
  if (!field) return FindingCode::RefUnresolved;
  if (field->field_class == FieldClass::General) return std::nullopt;
  return FindingCode::MaskedInExpr;
}

}  // namespace

void check_recipients(StepContext& context, const Notify& notify, std::string_view pointer) {
  const std::string base(pointer);
  for (std::size_t k = 0; k < notify.to.size(); ++k) {
    check_recipient(context, notify.to[k], base + "/to/" + std::to_string(k));
  }
  for (const std::string& name : placeholder_names(notify.text)) {
    if (const auto problem = placeholder_problem(context, name)) {
      context.validation.add(*problem, base + "/text", name);
    }
  }
}

}  // namespace tavoro::ext
