/*
 * Checks the parts of a block that hold or describe data: approval templates, record types, param
 * values and reports. Each pass walks a list of the manifest by index, because the index becomes
 * part of the JSON pointer that says where a finding belongs. Problems are added to the shared
 * context instead of being thrown, and a pass then goes on to the next item. Some findings also
 * carry a JSON patch that would repair the manifest.
 */
#include <nlohmann/json.hpp>

#include "core/compact_text.hpp"
#include "ext/expr/expr_decimal.hpp"
#include "ext/validate/flow/flow_checks.hpp"
#include "ext/validate/refs/block_checks.hpp"
#include "ext/validate/types/field_types.hpp"

namespace tavoro::ext {
namespace {

constexpr std::size_t kMaxBlockReports = 10;
constexpr std::size_t kMaxReportGroupBy = 2;

// The result points into `type.fields`, so it holds only while that vector is left unchanged. If a
// key is repeated, the first field wins.
const Field* record_field_named(const RecordType& type, std::string_view key) {
  const auto found = std::ranges::find(type.fields, key, &Field::key);
  return found == type.fields.end() ? nullptr : &*found;
}

// `field` must be the element inside `type.fields` and not a copy, because the index is the
// distance between the two addresses. A pointer from `record_field_named` for the same type meets
// this.
std::size_t record_field_index(const RecordType& type, const Field& field) {
  return static_cast<std::size_t>(&field - type.fields.data());
}

// The enum value serves as the index into the word list, so the words must stand in the order of
// the enumerators.
std::string_view record_type_word(FieldType type) {
  return word_list(WordTag<FieldType>{}).words[static_cast<std::size_t>(type)];
}

void check_policy_templates(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    const RecordType& type = m.records[i];
    if (!type.approval || !type.approval->policy_template) continue;
    const PolicyTemplate& policy = *type.approval->policy_template;
    const std::string at = child_pointer("/records", i) + "/approval/policyTemplate";
    if (policy.min_amount) {
      const std::string& amount = *policy.min_amount;
      // A threshold has to come from a money param. `$param.limit` loses its first seven
      // characters and `limit` is looked up among the params; an amount written straight into the
      // template, such as `500.00`, is reported as a literal.
      if (amount.starts_with("$param.")) {
        const std::string id = amount.substr(7);
        const Param* param = find_param(m.params, id);
        if (param == nullptr) {
          context.add(FindingCode::RefUnresolved, at + "/minAmount", "$param." + id);
        } else if (param->type != ParamType::Money) {
          context.add(FindingCode::RefKindMismatch, at + "/minAmount",
                      id + " is not a money param");
        }
      } else {
        context.add(FindingCode::LiteralRate, at + "/minAmount", amount);
      }
    }
    for (std::size_t k = 0; k < policy.steps.size(); ++k) {
      const std::string& slot_id = policy.steps[k].slot;
      const std::string step_at = child_pointer(at + "/steps", k) + "/slot";
      // The slot must exist and stand for a role or a person. Each step is tested on its own, so
      // two bad steps give two findings.
      const Slot* slot = find_slot(m.slots, slot_id);
      if (slot == nullptr) {
        context.add(FindingCode::RefUnresolved, step_at, slot_id);
      } else if (slot->kind != "ref<role>" && slot->kind != "ref<person>") {
        context.add(FindingCode::RefKindMismatch, step_at,
                    "approver slot " + slot_id + " is " + slot->kind);
      }
    }
  }
}

// True when some workflow is triggered by this record type and has at least one step with a call.
// A call in a workflow with another trigger does not count. The answer only picks the retention
// period offered as a repair.
bool leads_to_postings(const Manifest& m, const RecordType& type) {
  return std::ranges::any_of(m.workflows, [&type](const Workflow& workflow) {
    return workflow.trigger.record == type.type &&
           std::ranges::any_of(workflow.steps,
                               [](const Step& step) { return step.call.has_value(); });
  });
}

// The caller must already know that `type.approval` is set, since it is dereferenced untested.
// When an amount field is named, that field alone is examined. Without one, the template may not
// set a minimum, and some field of the type must be material.
void check_amount_field(ValidationContext& context, const RecordType& type, const std::string& at) {
  const Approval& approval = *type.approval;
  if (approval.amount_field) {
    const std::string& name = *approval.amount_field;
    const std::string amount_at = at + "/approval/amountField";
    const Field* field = record_field_named(type, name);
    if (field == nullptr) {
      context.add(FindingCode::ApprovalShape, amount_at,
                  "amountField `" + name + "` is not a field");
      return;
    }
    if (field->type != FieldType::Money) {
      context.add(FindingCode::ApprovalShape, amount_at, "amountField `" + name + "` is not money");
    }
    // Tested apart from the type, so a field that is neither money nor material gets two findings.
    // The finding points at the field itself, not at `amountField`, because that is where the
    // patch has to add the flag.
    if (!field->material) {
      const std::string field_at = child_pointer(at + "/fields", record_field_index(type, *field));
      Finding finding = new_finding(FindingCode::MaterialMissing, field_at, name);
      finding.fix = core::Json::array(
          {core::Json::object({{"op", "add"}, {"path", field_at + "/material"}, {"value", true}})});
      context.findings.push_back(std::move(finding));
    }
    // The amount field is by now either material or reported for not being so, which makes the
    // wider search for a material field below needless.
    return;
  }
  if (approval.policy_template && approval.policy_template->min_amount) {
    context.add(FindingCode::ApprovalShape, at + "/approval/policyTemplate/minAmount",
                "minAmount needs an amountField");
  }
  if (std::ranges::none_of(type.fields, &Field::material)) {
    context.add(FindingCode::ApprovalShape, at + "/approval",
                "an approval kind needs material fields to fingerprint");
  }
}

void check_record_types(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    const RecordType& type = m.records[i];
    const std::string at = child_pointer("/records", i);
    if (!type.dims) context.add(FindingCode::DimsMissing, at + "/dims", type.type);
    // A retention that is present but malformed is reported without a repair; only an absent one
    // gets a patch, since adding a default cannot overwrite anything the manifest says.
    if (type.retention && !is_iso_duration(*type.retention)) {
      context.add(FindingCode::DateFormat, at + "/retention", *type.retention);
    } else if (!type.retention) {
      Finding finding = new_finding(FindingCode::RetentionMissing, at + "/retention", type.type);
      // The offered period is `P7Y` for a type that triggers a workflow with a call and `P2Y` for
      // the rest.
      finding.fix = core::Json::array(
          {core::Json::object({{"op", "add"},
                               {"path", at + "/retention"},
                               {"value", leads_to_postings(m, type) ? "P7Y" : "P2Y"}})});
      context.findings.push_back(std::move(finding));
    }
    for (std::size_t j = 0; j < type.fields.size(); ++j) {
      check_field_types(context, child_pointer(at + "/fields", j), type.fields[j], false);
    }
    if (type.approval) check_amount_field(context, type, at);
  }
}

// The value under `key` as an exact number when its kind has one; a value of
// the wrong form is reported once.
std::optional<ExactDecimal> check_param_value(ValidationContext& context, const std::string& at,
                                              const Param& param, std::string_view key,
                                              const core::Json& value) {
  const std::string value_at = child_pointer(at, key);
  const std::string written = core::tree_text(value);
  const auto mismatch = [&](std::string_view what) {
    context.add(FindingCode::TypeMismatch, value_at, "`" + written + "` " + std::string(what));
  };
  // Only money, quantity, percent and count can return a number. The other kinds return nothing
  // even for a good value, so their params take no part in the range test.
  switch (param.type) {
    case ParamType::Money:
      // A bare number such as 12.5 has its own finding code, so it is caught before the general
      // mismatch for text that is not money.
      if (value.is_number()) {
        context.add(FindingCode::MoneyAsNumber, value_at, written);
      } else if (value.is_string() && is_money_string(value.get_ref<const std::string&>())) {
        return decimal_from_text(value.get_ref<const std::string&>());
      } else {
        mismatch("is not a money string");
      }
      return std::nullopt;
    case ParamType::Quantity:
    case ParamType::Percent:
      if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Text with an `e` in it, such as `1e3`, never reaches the decimal reader and falls
        // through to the mismatch.
        if (text.find('e') == std::string::npos) {
          if (auto number = decimal_from_text(text)) return number;
        }
      }
      mismatch("is not a decimal string");
      return std::nullopt;
    case ParamType::Count:
      // The JSON library counts unsigned values as integers too, and only those can exceed the
      // signed range: 9223372036854775808 is one above INT64_MAX and is refused, while a negative
      // count passes this test. A value written 3.0 is a float and is refused as well.
      if (value.is_number_integer() &&
          (value.is_number_unsigned() ? value.get<std::uint64_t>() <= INT64_MAX : true)) {
        return decimal_from_json(value);
      }
      mismatch("is not a whole number");
      return std::nullopt;
    case ParamType::Duration:
      if (!value.is_string() || !is_iso_duration(value.get_ref<const std::string&>())) {
        context.add(FindingCode::DateFormat, value_at, written);
      }
      return std::nullopt;
    case ParamType::Boolean:
      if (!value.is_boolean()) mismatch("is not a boolean");
      return std::nullopt;
    case ParamType::Choice:
    case ParamType::TaxClass:
    case ParamType::PriceBasis:
      // Only the JSON kind is settled here; whether the text is one of the permitted words is left
      // to `param_default_allowed`.
      if (!value.is_string() && !value.is_boolean()) mismatch("is not a string");
      return std::nullopt;
  }
  return std::nullopt;
}

bool param_default_allowed(const Capabilities& catalogue, const Param& param) {
  // Asking the JSON library for a string throws on any other kind, so a default that is not a
  // string is compared as empty text.
  const std::string text =
      param.default_value.is_string() ? param.default_value.get<std::string>() : std::string();
  switch (param.type) {
    case ParamType::Choice:
      return std::ranges::any_of(
          param.options, [&text](const ChoiceOption& option) { return option.value == text; });
    case ParamType::TaxClass:
      return std::ranges::find(catalogue.tax_classes, text) != catalogue.tax_classes.end();
    case ParamType::PriceBasis:
      return text == "inclusive" || text == "exclusive";
    // The remaining kinds have no list of permitted words, so only the range test can turn their
    // default down.
    default:
      return true;
  }
}

void check_param_values(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.params.size(); ++i) {
    const Param& param = m.params[i];
    const std::string at = child_pointer("/params", i);
    // The default and both bounds are read before any comparison, so a form error in each of the
    // three is reported under its own key.
    const auto fallback = check_param_value(context, at, param, "default", param.default_value);
    const auto low =
        param.min ? check_param_value(context, at, param, "min", *param.min) : std::nullopt;
    const auto high =
        param.max ? check_param_value(context, at, param, "max", *param.max) : std::nullopt;
    // Both ends are inclusive, and a bound that is absent or unreadable is left out. With min `10`
    // and max `20`, a default of `5` fails because the low bound compares greater, while `10`
    // itself passes. An unreadable default skips the range test altogether.
    const bool out_of_range = fallback && ((low && compare_decimals(*low, *fallback) > 0) ||
                                           (high && compare_decimals(*high, *fallback) < 0));
    if (out_of_range || !param_default_allowed(context.catalogue, param)) {
      context.add(FindingCode::ParamDefaultOutOfRange, at + "/default", param.id);
    }
  }
}

void check_report_grouping(ValidationContext& context, const Report& report, const RecordType& type,
                           const std::string& at) {
  // Grouping by month alone is enough, so an empty `groupBy` is an error only without `byMonth`.
  // Too many entries give one finding, and the loop below still checks each of them.
  if (report.group_by.empty() && !report.by_month) {
    context.add(FindingCode::KeyMissing, at + "/groupBy", "groupBy or byMonth");
  } else if (report.group_by.size() > kMaxReportGroupBy) {
    context.add(FindingCode::TypeMismatch, at + "/groupBy",
                "a report groups by at most two fields");
  }
  for (std::size_t g = 0; g < report.group_by.size(); ++g) {
    const std::string& entry = report.group_by[g];
    const std::string entry_at = child_pointer(at + "/groupBy", g);
    const Field* field = record_field_named(type, entry);
    if (field == nullptr) {
      // `state` may be used without a field of that name if the type has states. A declared field
      // called `state` is found first and goes through the field checks instead.
      if (entry != "state" || !type.states)
        context.add(FindingCode::RefUnresolved, entry_at, entry);
      continue;
    }
    if (field->field_class != FieldClass::General) {
      context.add(FindingCode::ReportGroupClass, entry_at, entry);
    }
    // These kinds are refused whatever the field's class, so one entry can be reported both for
    // its class and for its type.
    if (field->type == FieldType::Longtext || field->type == FieldType::Attachment ||
        field->type == FieldType::Lines) {
      context.add(FindingCode::TypeMismatch, entry_at,
                  "`" + entry + "` (" + std::string(record_type_word(field->type)) +
                      ") cannot group a report");
    }
  }
  // `created_at` is accepted without a declared field. Any other name must be a date field, and
  // the index is asked for only once that is known.
  if (report.by_month && *report.by_month != "created_at") {
    const std::string& month = *report.by_month;
    const Field* field = record_field_named(type, month);
    if (field == nullptr || field->type != FieldType::Date) {
      context.add(FindingCode::RefUnresolved, at + "/byMonth", month + " is not a date field");
    } else if (!field->index) {
      context.add(FindingCode::TypeMismatch, at + "/byMonth",
                  "`" + month + "` needs index: true to show a report by month");
    }
  }
}

void check_block_reports(ValidationContext& context) {
  const Manifest& m = context.manifest;
  // Eleven reports give one finding for the whole list, and each report is still checked below.
  if (m.reports.size() > kMaxBlockReports) {
    context.add(FindingCode::BlockTooLarge, "/reports",
                std::to_string(m.reports.size()) + " reports, the limit is " +
                    std::to_string(kMaxBlockReports));
  }
  for (std::size_t k = 0; k < m.reports.size(); ++k) {
    const Report& report = m.reports[k];
    const std::string at = child_pointer("/reports", k);
    // Only earlier reports are searched, so of three sharing an id the second and third are
    // reported and the first is not.
    const bool repeated =
        std::any_of(m.reports.begin(), m.reports.begin() + static_cast<std::ptrdiff_t>(k),
                    [&report](const Report& r) { return r.id == report.id; });
    if (repeated) context.add(FindingCode::DuplicateId, at + "/id", report.id);
    const RecordType* type = find_record_type(m.records, report.record);
    if (type == nullptr) {
      context.add(FindingCode::RefUnresolved, at + "/record", report.record);
      // Grouping and measure are both judged by the fields of the record type, so without one
      // there is nothing left to check.
      continue;
    }
    check_report_grouping(context, report, *type, at);
    // Other measures skip the field test, as only a sum needs a field that can be added up.
    if (report.measure.op != MeasureOp::Sum) continue;
    const std::string measured = report.measure.field.value_or("");
    const Field* field = record_field_named(*type, measured);
    const bool summable =
        field != nullptr && (field->type == FieldType::Number ||
                             field->type == FieldType::Quantity || field->type == FieldType::Money);
    if (!summable) context.add(FindingCode::ReportMeasureType, at + "/measure/field", measured);
  }
}

}  // namespace

void check_block_records(ValidationContext& context) {
  check_policy_templates(context);
  check_record_types(context);
  check_param_values(context);
  check_block_reports(context);
}

}  // namespace tavoro::ext
