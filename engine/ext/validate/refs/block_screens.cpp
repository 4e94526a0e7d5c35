/*
 * Checks a block's forms, views, exports, slots and params against the record types in the same
 * manifest, and adds findings for references that do not hold. check_block_screens runs four
 * passes, which share the ValidationContext: they read its manifest and append to its findings. No
 * pass uses the results of another, so a bad form does not hide a bad view. Places are named by
 * pointers such as /views/2/columns/0, built level by level with child_pointer.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "ext/preview/plain_english.hpp"
#include "ext/validate/refs/block_checks.hpp"

namespace tavoro::ext {
namespace {

constexpr std::string_view kViewSystemColumns[] = {"number", "state", "created_at", "created_by"};

bool is_view_system_column(std::string_view name) {
  return std::ranges::find(kViewSystemColumns, name) != std::end(kViewSystemColumns);
}

// Searches the top-level fields only, so a subfield of a lines field is not found. The result
// points into type.fields, and check_view_filters relies on that when it subtracts the start of
// the vector to get the field's index.
const Field* screen_field_of(const RecordType& type, std::string_view key) {
  const auto found = std::ranges::find(type.fields, key, &Field::key);
  return found == type.fields.end() ? nullptr : &*found;
}

// The index comes from pointer arithmetic, so type must be the element inside m.records and not a
// copy. The second record type gives 1.
std::size_t screen_type_index(const Manifest& m, const RecordType& type) {
  return static_cast<std::size_t>(&type - m.records.data());
}

void check_block_forms(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.forms.size(); ++i) {
    const Form& form = m.forms[i];
    const std::string at = child_pointer("/forms", i);
    const RecordType* type = find_record_type(m.records, form.record);
    if (type == nullptr) {
      // Without a type no field name can be judged, so the form gets this one finding and the loop
      // moves on.
      context.add(FindingCode::RefUnresolved, at + "/record", form.record);
      continue;
    }
    for (std::size_t g = 0; g < form.groups.size(); ++g) {
      const auto& names = form.groups[g].fields;
      for (std::size_t k = 0; k < names.size(); ++k) {
        // The third name in the second group of the first form gives /forms/0/groups/1/fields/2.
        const std::string name_at = child_pointer(child_pointer(at + "/groups", g) + "/fields", k);
        const Field* field = screen_field_of(*type, names[k]);
        if (field == nullptr) {
          context.add(FindingCode::RefUnresolved, name_at, names[k]);
        } else if (field->system) {
          // The name does resolve here, but a form may not list a system field, hence a code of
          // its own.
          context.add(FindingCode::SystemFieldWrite, name_at, names[k]);
        }
      }
    }
  }
}

void check_view_columns(ValidationContext& context, const View& view, const RecordType& type,
                        const std::string& at) {
  for (std::size_t k = 0; k < view.columns.size(); ++k) {
    const std::string& column = view.columns[k];
    const std::string column_at = child_pointer(at + "/columns", k);
    // Declared fields are tried first, and the continue below ends the matter for them. A declared
    // field that shares its name with a system column is therefore judged as a field.
    if (const Field* field = screen_field_of(type, column)) {
      if (field->field_class == FieldClass::Identity) {
        context.add(FindingCode::MaskedInExpr, column_at, column);
      } else if (field->type == FieldType::Longtext || field->type == FieldType::Lines) {
        // The list is indexed by the enumerator's number, so its words must stay in the order of
        // FieldType.
        const std::string_view word =
            word_list(WordTag<FieldType>{}).words[static_cast<std::size_t>(field->type)];
        context.add(FindingCode::ViewColumnUnknown, column_at,
                    column + " (" + std::string(word) + " cannot be a column)");
      }
      continue;
    }
    // A type without numbering has no number column, while the other three names hold for every
    // type.
    const bool system = column == "state" || column == "created_at" || column == "created_by" ||
                        (column == "number" && type.numbering.has_value());
    if (!system) context.add(FindingCode::ViewColumnUnknown, column_at, column);
  }
}

void check_view_filters(ValidationContext& context, const View& view, const RecordType& type,
                        const std::string& at) {
  for (std::size_t k = 0; k < view.filters.size(); ++k) {
    const std::string& filter = view.filters[k];
    const std::string filter_at = child_pointer(at + "/filters", k);
    const Field* field = screen_field_of(type, filter);
    if (field == nullptr) {
      if (!is_view_system_column(filter))
        context.add(FindingCode::RefUnresolved, filter_at, filter);
    } else if (field->field_class == FieldClass::Identity) {
      context.add(FindingCode::MaskedInExpr, filter_at, filter);
    } else if (!field->index) {
      // Built by hand rather than through context.add because this finding also carries a fix.
      Finding finding = new_finding(FindingCode::UnindexedFilter, filter_at, filter);
      // For the third field of the second record type the path is /records/1/fields/2/index. The
      // fix is a JSON Patch of one operation, and since add replaces a member that already exists,
      // it fits both an absent index and a false one.
      const std::string path =
          child_pointer(
              child_pointer("/records", screen_type_index(context.manifest, type)) + "/fields",
              static_cast<std::size_t>(field - type.fields.data())) +
          "/index";
      finding.fix =
          core::Json::array({core::Json::object({{"op", "add"}, {"path", path}, {"value", true}})});
      context.findings.push_back(std::move(finding));
    }
  }
}

void check_block_views(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t i = 0; i < m.views.size(); ++i) {
    const View& view = m.views[i];
    const std::string at = child_pointer("/views", i);
    const RecordType* type = find_record_type(m.records, view.record);
    if (type == nullptr) {
      context.add(FindingCode::RefUnresolved, at + "/record", view.record);
      continue;
    }
    check_view_columns(context, view, *type, at);
    check_view_filters(context, view, *type, at);
    // Comes on top of any column and filter findings, since a board without states can have those
    // as well.
    if (view.kind == ViewKind::Board && !type->states) {
      context.add(FindingCode::RefUnresolved, at + "/kind",
                  "board view of " + type->type + " needs states");
    }
  }
}

void check_block_exports(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (std::size_t k = 0; k < m.exports.size(); ++k) {
    const ExportDef& exported = m.exports[k];
    const std::string at = child_pointer("/exports", k);
    const RecordType* type = find_record_type(m.records, exported.record);
    if (type == nullptr) {
      context.add(FindingCode::ExportScope, at + "/record",
                  exported.record + " is not a type of this block");
      continue;
    }
    // An absent date field is no finding, and created_at passes without a lookup. Any other name
    // must be a declared field of type Date.
    if (exported.date_field && *exported.date_field != "created_at") {
      const Field* field = screen_field_of(*type, *exported.date_field);
      if (field == nullptr || field->type != FieldType::Date) {
        context.add(FindingCode::ExportScope, at + "/dateField",
                    *exported.date_field + " is not a date field");
      }
    }
    // Only the exports before this one are searched, so the first export of a record type is not
    // reported. For records a, b, a the finding lands on /exports/2/record, and a further a would
    // get its own.
    const bool twice =
        std::any_of(m.exports.begin(), m.exports.begin() + static_cast<std::ptrdiff_t>(k),
                    [&exported](const ExportDef& e) { return e.record == exported.record; });
    if (twice) {
      context.add(FindingCode::ExportScope, at + "/record", exported.record + " is exported twice");
    }
  }
}

// Every "$..." string, and each "{{ param.x }}" of a notice as "$param.x".
std::set<std::string, std::less<>> param_references(const std::vector<PointedText>& strings) {
  std::set<std::string, std::less<>> references;
  for (const PointedText& item : strings) {
    if (item.text.starts_with('$')) references.insert(item.text);
    // Placeholders count as use only in notice texts; the same braces in another string are passed
    // over.
    if (!item.pointer.ends_with("/notify/text")) continue;
    for (const std::string& name : placeholder_names(item.text)) {
      if (name.starts_with("param.")) references.insert("$" + name);
    }
  }
  return references;
}

// An id is used if the exact reference is in the set or a path below it is. Strings starting with
// "$slot.a." stand together in the ordered set, so lower_bound lands on the first of them if there
// is one. The added dot keeps similar ids apart: with only "$slot.ab" in the set, lower_bound for
// "$slot.a." does find it, but starts_with fails and a stays unused.
bool reference_used(const std::set<std::string, std::less<>>& references, std::string_view prefix,
                    std::string_view id) {
  const std::string exact = std::string(prefix) + std::string(id);
  if (references.contains(exact)) return true;
  const std::string deeper = exact + ".";
  const auto next = references.lower_bound(deeper);
  return next != references.end() && next->starts_with(deeper);
}

void check_slots_and_params(ValidationContext& context) {
  const Manifest& m = context.manifest;
  const auto references = param_references(collect_string_values(context.value, ""));
  std::vector<std::string> kinds;
  // Slots write their kind in wrapped form, so a catalogue kind k is compared, and suggested, as
  // ref<k>.
  for (const std::string& kind : context.catalogue.slot_kinds) kinds.push_back("ref<" + kind + ">");
  for (std::size_t i = 0; i < m.slots.size(); ++i) {
    const Slot& slot = m.slots[i];
    const std::string at = child_pointer("/slots", i);
    if (std::ranges::find(kinds, slot.kind) == kinds.end()) {
      Finding finding = new_finding(FindingCode::SlotKindUnknown, at + "/kind", slot.kind);
      suggest_closest(finding, slot.kind, std::span<const std::string>(kinds));
      context.findings.push_back(std::move(finding));
    }
    // A policy step names its slot by bare id, without "$slot." in front, so the collected
    // references cannot show this use and the steps are searched directly.
    const bool in_policy = std::ranges::any_of(m.records, [&slot](const RecordType& type) {
      if (!type.approval || !type.approval->policy_template) return false;
      return std::ranges::any_of(type.approval->policy_template->steps,
                                 [&slot](const PolicyStep& step) { return step.slot == slot.id; });
    });
    if (!in_policy && !reference_used(references, "$slot.", slot.id)) {
      context.add(FindingCode::UnusedSlot, at + "/id", slot.id);
    }
  }
  for (std::size_t i = 0; i < m.params.size(); ++i) {
    if (reference_used(references, "$param.", m.params[i].id)) continue;
    context.add(FindingCode::UnusedParam, child_pointer("/params", i) + "/id", m.params[i].id);
  }
}

}  // namespace

void check_block_screens(ValidationContext& context) {
  check_block_forms(context);
  check_block_views(context);
  check_block_exports(context);
  check_slots_and_params(context);
}

}  // namespace tavoro::ext
