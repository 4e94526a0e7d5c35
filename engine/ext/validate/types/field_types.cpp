/*
 * Judges a field declaration in three passes (how sensitive it says it is, which settings suit its
 * kind, and whether it is used for something another kind does better), then does the same for its
 * subfields. The passes share no state but the context they add findings to, and none stops the
 * next, so one field can collect several findings. Pointers are built from the field's own
 * position, which lets a finding in a subfield name the exact key.
 */
#include "ext/validate/types/field_types.hpp"

#include <nlohmann/json.hpp>

#include "core/unicode_text.hpp"

namespace tavoro::ext {
namespace {

constexpr std::uint32_t kMaxTextMax = 2000;
constexpr std::uint32_t kMaxLongtextMax = 20000;
constexpr std::uint8_t kMaxQuantityScale = 3;
constexpr std::size_t kMaxChoiceOptions = 100;
// Counted in code points after blanks at the ends are trimmed, so padding does not help and an
// accented letter is not counted by its bytes. 19 characters are refused and 20 pass.
constexpr std::size_t kMinPurposeCharacters = 20;

// Compared with the whole key: `phone` matches, `home_phone` does not.
constexpr std::string_view kFieldPersonalDataKeys[] = {
    "id_number", "national_id", "phone",           "phone_number", "mobile",
    "kra_pin",   "passport",    "passport_number", "email",        "date_of_birth"};
// Searched for inside lowered text, so these must be written in lower case. Parts of longer words
// count as well: `Cashier` contains `cash`.
constexpr std::string_view kFieldAccountWords[] = {"account", "expense", "bank",  "cash",
                                                   "ledger",  "revenue", "income"};
// Pairs a whole field key with the record type the hint proposes. Keys must be unique to have an
// effect, as the search stops at the first match.
constexpr std::pair<std::string_view, std::string_view> kFieldLinkAsTextKeys[] = {
    {"supplier", "contacts.supplier"},
    {"supplier_name", "contacts.supplier"},
    {"customer", "contacts.customer"},
    {"customer_name", "contacts.customer"},
    {"item", "stock.item"},
    {"item_name", "stock.item"},
    {"product", "stock.item"},
    {"employee", "hr.employee"},
    {"employee_name", "hr.employee"},
    {"driver", "hr.employee"},
    {"driver_name", "hr.employee"},
    {"rep", "hr.employee"},
    {"sales_rep", "hr.employee"},
    {"holder", "hr.employee"},
    {"account", "money.account"},
    {"account_name", "money.account"},
    {"invoice", "sales.invoice"},
    {"invoice_number", "sales.invoice"},
    {"bill", "purchases.bill"},
    {"bill_number", "purchases.bill"},
    {"location", "location"}};

// Uses the enum value as an index, so the word list must keep the same order as the enum and have
// a word for each value.
std::string_view types_field_type_word(FieldType type) {
  return word_list(WordTag<FieldType>{}).words[static_cast<std::size_t>(type)];
}

bool names_an_account(std::string_view text) {
  const std::string lowered = core::to_unicode_lower(text);
  return std::ranges::any_of(kFieldAccountWords, [&lowered](std::string_view word) {
    return lowered.find(word) != std::string::npos;
  });
}

void check_field_class(ValidationContext& context, const std::string& at, const Field& field) {
  // Must return here, because the switch below reads the class without testing that it is there.
  if (!field.field_class) {
    context.add(FindingCode::ClassMissing, at + "/class", field.key);
    return;
  }
  switch (*field.field_class) {
    case FieldClass::General: {
      // These patterns mark personal data whatever the field is called, so a `general` field named
      // `contact` with the email pattern is still understated.
      const bool personal_pattern = field.pattern == TextPattern::PhoneKe ||
                                    field.pattern == TextPattern::KraPin ||
                                    field.pattern == TextPattern::Email;
      const bool personal_key =
          std::ranges::find(kFieldPersonalDataKeys, field.key) != std::end(kFieldPersonalDataKeys);
      // The key is used as evidence when the pattern says nothing about personal data: no pattern,
      // or a number plate. `mobile` without a pattern is understated, while a field with some
      // other pattern is not judged by its key.
      const bool plain_pattern = !field.pattern || field.pattern == TextPattern::PlateKe;
      if (personal_pattern || (plain_pattern && personal_key)) {
        context.add(FindingCode::ClassUnderstated, at + "/class", field.key);
      }
      break;
    }
    case FieldClass::Cost:
      break;
    case FieldClass::Identity:
      // A missing purpose and one that is too short give the same finding, at `/purpose` even when
      // that key is absent.
      if (!field.purpose ||
          core::code_point_count(core::trim_ascii_blanks(*field.purpose)) < kMinPurposeCharacters) {
        context.add(FindingCode::PurposeMissing, at + "/purpose", field.key);
      }
      break;
    case FieldClass::Pay:
    case FieldClass::Bank:
    case FieldClass::Health:
      context.add(
          FindingCode::ClassForbidden, at + "/class",
          word_list(WordTag<FieldClass>{}).words[static_cast<std::size_t>(*field.field_class)]);
      break;
  }
}

// First applies the limits of the field's own kind, then looks for settings that belong to a
// different kind. An absent `max` passes, whereas an absent `scale` on a quantity does not.
void check_field_kind_limits(ValidationContext& context, const std::string& at, const Field& field,
                             bool inside_lines) {
  const auto mismatch = [&](std::string_view key, std::string detail) {
    context.add(FindingCode::TypeMismatch, child_pointer(at, key), detail);
  };
  switch (field.type) {
    case FieldType::Text:
      if (field.max && *field.max > kMaxTextMax) {
        mismatch("max", "text max is at most " + std::to_string(kMaxTextMax));
      }
      break;
    case FieldType::Longtext:
      if (field.max && *field.max > kMaxLongtextMax) {
        mismatch("max", "longtext max is at most " + std::to_string(kMaxLongtextMax));
      }
      break;
    case FieldType::Quantity:
      // Zero is a valid scale; what is refused is leaving it out. The second branch may read the
      // value because the first has handled its absence.
      if (!field.scale) {
        mismatch("scale", "quantity `" + field.key + "` needs a scale of 0 to " +
                              std::to_string(kMaxQuantityScale));
      } else if (*field.scale > kMaxQuantityScale) {
        mismatch("scale", "scale " + std::to_string(*field.scale) + " is above " +
                              std::to_string(kMaxQuantityScale));
      }
      break;
    case FieldType::Choice:
      if (field.options.empty() || field.options.size() > kMaxChoiceOptions) {
        mismatch("options",
                 "a choice needs 1 to " + std::to_string(kMaxChoiceOptions) + " options");
      }
      break;
    case FieldType::Link:
      if (!field.to) context.add(FindingCode::KeyMissing, at + "/to", "to");
      break;
    case FieldType::Attachment:
      if (inside_lines) mismatch("type", "attachments cannot sit inside lines");
      break;
    case FieldType::Lines:
      // Nested lines get the nesting finding alone, without a second one about empty subfields.
      // Subfields they do have are still checked by the recursion.
      if (inside_lines) {
        mismatch("type", "lines cannot nest");
      } else if (field.fields.empty()) {
        mismatch("fields", "lines need subfields");
      }
      break;
    default:
      break;
  }
  // The remaining tests are independent of each other and of the switch: a text field with both
  // `to` and `scale` gets two findings.
  if (field.to && field.type != FieldType::Link) {
    mismatch("to", "`to` is only for links, `" + field.key + "` is " +
                       std::string(types_field_type_word(field.type)));
  }
  if (field.pattern && field.type != FieldType::Text && field.type != FieldType::Longtext) {
    mismatch("pattern", "patterns are only for text");
  }
  if (field.scale && field.type != FieldType::Quantity) {
    mismatch("scale", "scale is only for quantities");
  }
  if (!field.options.empty() && field.type != FieldType::Choice) {
    mismatch("options", "options are only for choices");
  }
}

void check_field_use(ValidationContext& context, const std::string& at, const Field& field) {
  if (field.system && field.required) {
    // Carries a JSON Patch that removes `/required`, so the offered repair keeps the field a
    // system field.
    Finding finding = new_finding(FindingCode::SystemFieldRequired, at + "/required", field.key);
    finding.fix =
        core::Json::array({core::Json::object({{"op", "remove"}, {"path", at + "/required"}})});
    context.findings.push_back(std::move(finding));
  }
  const bool figure = field.type == FieldType::Number || field.type == FieldType::Quantity ||
                      field.type == FieldType::Money || field.type == FieldType::Date ||
                      field.type == FieldType::Boolean;
  // Returning early skips nothing that could apply, since none of these kinds is text or a choice.
  if (field.unique && figure) {
    context.add(FindingCode::UniqueAsDedupe, at + "/unique", field.key);
    return;
  }
  if (field.type == FieldType::Text || field.type == FieldType::Longtext) {
    // A text field with key `driver` gets the hint to link to `hr.employee`. One finding per field
    // is enough, hence the return.
    for (const auto& [key, target] : kFieldLinkAsTextKeys) {
      if (field.key != key) continue;
      Finding finding = new_finding(FindingCode::LinkAsText, at + "/type", field.key);
      finding.hint = "Use a link field to `" + std::string(target) + "`.";
      context.findings.push_back(std::move(finding));
      return;
    }
  }
  if (field.type == FieldType::Choice) {
    const auto account_labels = std::ranges::count_if(
        field.options, [](const ChoiceOption& option) { return names_an_account(option.label); });
    // A telling key suffices by itself, but labels need two matches. With key `paid_from`, the
    // options `Bank`, `Cash box` and `Other` count two and are reported; `Bank` and `Other` count
    // one and pass.
    if (names_an_account(field.key) || account_labels >= 2) {
      context.add(FindingCode::ChoiceOfAccounts, at + "/options", field.key);
    }
  }
}

}  // namespace

void check_field_types(ValidationContext& context, const std::string& pointer, const Field& field,
                       bool inside_lines) {
  check_field_class(context, pointer, field);
  check_field_kind_limits(context, pointer, field, inside_lines);
  check_field_use(context, pointer, field);
  // Passes `true` for subfields whatever the parent's kind, so attachments and further lines are
  // refused at any depth. The second subfield of `/records/0/fields/5` is judged at
  // `/records/0/fields/5/fields/1`.
  for (std::size_t k = 0; k < field.fields.size(); ++k) {
    check_field_types(context, child_pointer(pointer + "/fields", k), field.fields[k], true);
  }
}

}  // namespace tavoro::ext
