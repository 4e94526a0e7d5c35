/*
 * Judges one typed value bound for an op argument and adds a finding for each rule it breaks. Its
 * taint is tested first, then the record fields it reads, then whether money or a party draws on
 * those fields without an approved trigger. No test stops the next, so one value can yield several
 * findings.
 */
#include "ext/validate/policy/value_policy.hpp"

#include <nlohmann/json.hpp>

#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

void check_material_reads(ExprContext& context, const TypedExpr& value) {
  const RecordType* record = context.record;
  const auto& records = context.manifest.records;
  // Paths below come from the record's position in the manifest's own list, so a record stored
  // elsewhere has no position to report and is passed over.
  if (record == nullptr || records.empty() || record < records.data() ||
      record >= records.data() + records.size()) {
    return;
  }
  const std::string type_at =
      child_pointer("/records", static_cast<std::size_t>(record - records.data()));
  for (const std::string& key : value.fields_read) {
    const auto field = std::ranges::find(record->fields, key, &Field::key);
    if (field == record->fields.end() || field->material) continue;
    const std::string at = child_pointer(type_at + "/fields",
                                         static_cast<std::size_t>(field - record->fields.begin()));
    Finding finding = new_finding(FindingCode::MaterialMissing, at, key);
    // For the third field of the second record the patch adds `/records/1/fields/2/material`.
    finding.fix = core::Json::array(
        {core::Json::object({{"op", "add"}, {"path", at + "/material"}, {"value", true}})});
    context.findings.push_back(std::move(finding));
  }
}

}  // namespace

void check_value_policy(ExprContext& context, bool approved_trigger, const TypedExpr& value,
                        const ValueDestination& destination) {
  const std::string pointer(destination.pointer);
  if (value.taint) {
    const std::string detail =
        std::string(destination.name) + " from " +
        std::string(word_list(WordTag<Taint>{}).words[static_cast<std::size_t>(*value.taint)]) +
        " data";
    if (destination.money) {
      context.findings.push_back(new_finding(FindingCode::TaintToMoney, pointer, detail));
    }
    // Having a role at all is enough here, whereas the approval rule below looks at the party role
    // alone, besides money.
    if (destination.role) {
      context.findings.push_back(new_finding(FindingCode::TaintToRecipient, pointer, detail));
    }
  }
  check_material_reads(context, value);
  const bool guarded = destination.money || destination.role == ArgRole::Party;
  if (guarded && !approved_trigger && !value.fields_read.empty()) {
    context.findings.push_back(
        new_finding(FindingCode::UnapprovedMemberMoney, pointer, destination.name));
  }
}

}  // namespace tavoro::ext
