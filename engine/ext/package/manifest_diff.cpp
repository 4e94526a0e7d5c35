/*
 * Compares an installed manifest with an updated one, gives each difference a change class and
 * checks that the version rose enough for them. diff_manifests turns both into JSON so that whole
 * sections can be compared by value, while record types, fields and workflows are matched by type,
 * key or id and walked on the typed structs. The steps append to one DiffWalk. The overall class
 * and the needed bump come from the complete list of changes, so check_version_bump has to run
 * last.
 */
#include "ext/package/manifest_diff.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/json_text.hpp"
#include "ext/package/semantic_version.hpp"
#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

// JSON equality: members compared by name whatever their order, numbers by
// value. Read manifests nest no deeper than the bound; past it values differ.
bool json_same(const core::Json& a, const core::Json& b, std::size_t depth) {
  if (depth > core::kMaxJsonDepth) return false;
  if (a.is_object() && b.is_object()) {
    // Member names are unique, so with equal sizes it is enough to find each member of a in b; b
    // cannot hold an extra one.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto other = b.find(it.key());
      if (other == b.end() || !json_same(it.value(), *other, depth + 1)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!json_same(a[i], b[i], depth + 1)) return false;
    }
    return true;
  }
  // A structured value gets here only when the kinds do not match, such as an object against an
  // array or a number. Two scalars go on to the plain comparison.
  if (a.is_structured() || b.is_structured()) return false;
  return a == b;
}

const core::Json* json_member(const core::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

// A part missing on one side and present on the other differs.
bool member_differs(const core::Json& a, const core::Json& b, std::string_view key) {
  const core::Json* left = json_member(a, key);
  const core::Json* right = json_member(b, key);
  // Both pointers are null only when both sides lack the member, and then this gives false.
  if (!left || !right) return left != right;
  return !json_same(*left, *right, 0);
}

// Gives a shared null value when the list or the index is missing. It is static because callers
// hold a reference to it, and json_member finds nothing in it, so a missing element behaves like
// one without any parts.
const core::Json& json_element(const core::Json& value, std::string_view list, std::size_t index) {
  static const core::Json kNothing;
  const core::Json* members = json_member(value, list);
  if (!members || !members->is_array() || index >= members->size()) return kNothing;
  return (*members)[index];
}

// Base /records/0, list fields and index 2 give /records/0/fields/2.
std::string indexed(std::string_view base, std::string_view list, std::size_t index) {
  return std::string(base) + "/" + std::string(list) + "/" + std::to_string(index);
}

// Gathers the result while the compare functions walk. A breaking change is stored twice, as a
// finding and as an entry in changes: the overall class is taken from the changes alone, so a
// finding without a change would not raise it.
struct DiffWalk {
  ManifestDiff diff;
  bool added = false;  // an optional field, a choice option or a record type

  void change(std::string pointer, std::string text, ChangeClass change_class) {
    diff.changes.push_back({std::move(pointer), std::move(text), change_class});
  }
  void breaking(const std::string& pointer, const std::string& text) {
    diff.findings.push_back(new_finding(FindingCode::ManifestBreaking, pointer, text));
    change(pointer, text, ChangeClass::Breaking);
  }
};

// Declared ahead because compare_field and compare_fields call each other for sub-fields.
void compare_field(DiffWalk& walk, const Field& was, const Field& now, const std::string& pointer,
                   std::size_t depth);

// Returns the first field with the key. The index is written only on a match, so otherwise the
// caller's value stays as it was.
const Field* find_field_of_key(std::span<const Field> fields, std::string_view key,
                               std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].key == key) {
      if (index) *index = i;
      return &fields[i];
    }
  }
  return nullptr;
}

// Fields are matched by key, so moving one within the list is no change. The first loop handles
// removed and kept fields, the second the added ones.
void compare_fields(DiffWalk& walk, std::span<const Field> installed,
                    std::span<const Field> updated, const std::string& base, std::size_t depth) {
  // Sub-fields nest no deeper than a read manifest may.
  if (depth > core::kMaxJsonDepth) return;
  for (const Field& was : installed) {
    std::size_t j = 0;
    const Field* now = find_field_of_key(updated, was.key, &j);
    if (!now) {
      // A removed field has no index in the updated manifest, so the pointer stops at the list.
      walk.breaking(base + "/fields", "field " + was.key + " was removed");
      continue;
    }
    compare_field(walk, was, *now, indexed(base, "fields", j), depth);
  }
  for (std::size_t i = 0; i < updated.size(); ++i) {
    const Field& now = updated[i];
    if (find_field_of_key(installed, now.key)) continue;
    // Set for a required field as well, without effect on the result: that change is Breaking, and
    // the flag is read only when the overall class is Compatible.
    walk.added = true;
    const std::string pointer = indexed(base, "fields", i);
    if (now.required) {
      // Has a finding code of its own, so the finding and the change are both pushed here instead
      // of through breaking, which would use ManifestBreaking.
      walk.diff.findings.push_back(
          new_finding(FindingCode::RequiredFieldAdded, pointer + "/required", now.key));
      walk.change(pointer + "/required", now.key, ChangeClass::Breaking);
    } else {
      walk.change(pointer, "optional field " + pointer_token(now.key) + " added",
                  ChangeClass::Compatible);
    }
  }
}

void compare_max(DiffWalk& walk, const Field& was, const Field& now, const std::string& pointer) {
  // A limit where there was none also narrows. None to 50 and 100 to 50 are breaking; 50 to 100
  // and 50 to none are widened.
  const bool narrowed = now.max && (!was.max || *now.max < *was.max);
  if (narrowed) {
    walk.breaking(pointer + "/max", "field " + was.key + " max narrowed");
  } else if (was.max != now.max) {
    walk.change(pointer + "/max", "field " + was.key + " max widened", ChangeClass::Compatible);
  }
}

void compare_options(DiffWalk& walk, const Field& was, const Field& now,
                     const std::string& pointer) {
  for (const ChoiceOption& option : was.options) {
    // Options are matched by value, so putting them in another order reports nothing.
    const bool kept = std::ranges::any_of(
        now.options, [&](const ChoiceOption& other) { return other.value == option.value; });
    if (!kept) {
      walk.breaking(pointer + "/options",
                    "choice option " + option.value + " of " + was.key + " was removed");
    }
  }
  if (now.options.size() > was.options.size()) {
    walk.change(pointer + "/options", "choice options added to " + was.key,
                ChangeClass::Compatible);
    walk.added = true;
  }
}

// The checks do not exclude one another, so one field can give several entries, for example when
// it is both retyped and made required.
void compare_field(DiffWalk& walk, const Field& was, const Field& now, const std::string& pointer,
                   std::size_t depth) {
  const std::string& key = was.key;
  // A deprecated key that is in use again is treated as a new field under an old key, with its own
  // finding code.
  if (was.deprecated && !now.deprecated) {
    walk.diff.findings.push_back(new_finding(FindingCode::FieldKeyReused, pointer + "/key", key));
    walk.change(pointer + "/key", key, ChangeClass::Breaking);
  }
  if (was.type != now.type || was.to != now.to) {
    walk.breaking(pointer + "/type", "field " + key + " was retyped");
  }
  if (!was.required && now.required) {
    walk.breaking(pointer + "/required", "field " + key + " became required");
  }
  compare_max(walk, was, now, pointer);
  // A missing scale in the update counts as 0: going from 2 to none narrows, going from 2 to 3
  // does not.
  if (was.scale && now.scale.value_or(0) < *was.scale) {
    walk.breaking(pointer + "/scale", "field " + key + " scale narrowed");
  }
  compare_options(walk, was, now, pointer);
  if (!was.deprecated && now.deprecated) {
    walk.change(pointer + "/deprecated", "field " + key + " deprecated", ChangeClass::Compatible);
  }
  if (was.label != now.label) {
    walk.change(pointer + "/label", "field " + key + " label changed", ChangeClass::Compatible);
  }
  // The tuples hold references into was and now, so nothing is copied for the comparison. However
  // many of these members differ, the field gets one entry.
  const auto flags = [](const Field& field) {
    return std::tie(field.index, field.unique, field.material, field.system, field.field_class,
                    field.pattern, field.purpose);
  };
  if (flags(was) != flags(now)) {
    walk.change(pointer, "field " + key + " flags changed", ChangeClass::Reactivation);
  }
  // The field's own pointer becomes the base, so sub-fields report paths such as
  // /records/0/fields/2/fields/1.
  compare_fields(walk, was.fields, now.fields, pointer, depth + 1);
}

void compare_states(DiffWalk& walk, const RecordType& was, const RecordType& now,
                    const core::Json& was_value, const core::Json& now_value,
                    const std::string& base) {
  const std::string& type = was.type;
  if (!was.states && now.states) {
    walk.change(base + "/states", type + " gained states", ChangeClass::Reactivation);
  } else if (was.states && !now.states) {
    walk.breaking(base + "/states", "the states of " + type + " were removed");
  } else if (was.states && now.states) {
    // States are matched by name, so a rename cannot be told from a removal.
    for (const std::string& state : was.states->list) {
      if (std::ranges::find(now.states->list, state) == now.states->list.end()) {
        walk.breaking(base + "/states/list", "state " + state + " was removed or renamed");
      }
    }
    // Compares the whole section and so catches added states and altered transitions. A removed
    // state differs here too and gets this entry beside its breaking one; the heavier class wins
    // later.
    if (member_differs(was_value, now_value, "states")) {
      walk.change(base + "/states", type + " states or transitions changed",
                  ChangeClass::Reactivation);
    }
  }
}

void compare_record_type(DiffWalk& walk, const RecordType& was, const RecordType& now,
                         const core::Json& was_value, const core::Json& now_value,
                         const std::string& base) {
  const std::string& type = was.type;
  if (was.label != now.label || was.display != now.display) {
    walk.change(base + "/label", type + " label changed", ChangeClass::Compatible);
  }
  // These parts are compared as whole JSON values, so a change anywhere inside one gives a single
  // entry for that part.
  for (const std::string_view part : {"numbering", "permissions", "dims", "retention"}) {
    if (member_differs(was_value, now_value, part)) {
      walk.change(base + "/" + std::string(part), type + " " + std::string(part) + " changed",
                  ChangeClass::Reactivation);
    }
  }
  // Removal has to be tested first, because member_differs would see it too and give it the
  // lighter class. An approval that is gained takes the second branch.
  if (was.approval && !now.approval) {
    walk.breaking(base + "/approval", "the approval kind of " + type + " was removed");
  } else if (member_differs(was_value, now_value, "approval")) {
    walk.change(base + "/approval", type + " approval changed", ChangeClass::Reactivation);
  }
  compare_states(walk, was, now, was_value, now_value, base);
  compare_fields(walk, was.fields, now.fields, base, 0);
}

void compare_record_types(DiffWalk& walk, const Manifest& installed, const Manifest& updated,
                          const core::Json& was_value, const core::Json& now_value) {
  for (std::size_t i = 0; i < installed.records.size(); ++i) {
    const RecordType& was = installed.records[i];
    const auto match = std::ranges::find(updated.records, was.type, &RecordType::type);
    if (match == updated.records.end()) {
      walk.breaking("/records/" + std::to_string(i), "record type " + was.type + " was removed");
      continue;
    }
    const auto j = static_cast<std::size_t>(match - updated.records.begin());
    // The same type may sit at different positions, so each side uses its own index. This relies
    // on manifest_to_value writing the records in the order of the vector. The pointer uses the
    // updated position, while a removed type above is reported at its installed one.
    compare_record_type(walk, was, *match, json_element(was_value, "records", i),
                        json_element(now_value, "records", j), "/records/" + std::to_string(j));
  }
  for (std::size_t j = 0; j < updated.records.size(); ++j) {
    const std::string& type = updated.records[j].type;
    if (find_record_type(installed.records, type)) continue;
    walk.change("/records/" + std::to_string(j), "record type " + type + " added",
                ChangeClass::Reactivation);
    walk.added = true;
  }
}

// Gives diff.workflows one entry for each updated workflow, in order: 1 and true when added, 1 and
// false when unchanged, 2 and true when changed. Removed workflows appear only among the changes.
void compare_workflows(DiffWalk& walk, const Manifest& installed, const Manifest& updated,
                       const core::Json& was_value, const core::Json& now_value) {
  for (std::size_t j = 0; j < updated.workflows.size(); ++j) {
    const std::string& id = updated.workflows[j].id;
    const std::string pointer = "/workflows/" + std::to_string(j);
    const auto match = std::ranges::find(installed.workflows, id, &Workflow::id);
    if (match == installed.workflows.end()) {
      walk.change(pointer, "workflow " + id + " added", ChangeClass::Reactivation);
      walk.diff.workflows.push_back({id, 1, true});
      continue;
    }
    const auto i = static_cast<std::size_t>(match - installed.workflows.begin());
    if (json_same(json_element(was_value, "workflows", i), json_element(now_value, "workflows", j),
                  0)) {
      walk.diff.workflows.push_back({id, 1, false});
    } else {
      walk.change(pointer, "workflow " + id + " changed", ChangeClass::Reactivation);
      walk.diff.workflows.push_back({id, 2, true});
    }
  }
  for (std::size_t i = 0; i < installed.workflows.size(); ++i) {
    const std::string& id = installed.workflows[i].id;
    if (std::ranges::find(updated.workflows, id, &Workflow::id) != updated.workflows.end())
      continue;
    // The index here counts in the installed manifest, unlike the pointers of the loop above.
    walk.change("/workflows/" + std::to_string(i), "workflow " + id + " removed",
                ChangeClass::Reactivation);
  }
}

// Touches only A to Z, so the result does not depend on the locale and the bytes of non-ASCII text
// stay as they are.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Reads change_class and needed_bump, so both have to be final. It adds at most one finding.
void check_version_bump(DiffWalk& walk, const Manifest& installed, const Manifest& updated) {
  const auto was = read_semantic_version(installed.version);
  const auto now = read_semantic_version(updated.version);
  auto& findings = walk.diff.findings;
  if (!was || !now) {
    findings.push_back(
        new_finding(FindingCode::VersionNotBumped, "/version", updated.version + " is not semver"));
    return;
  }
  const bool greater = semantic_precedence(*now, *was) == std::strong_ordering::greater;
  // With no changes the same version may be kept. Going from 1.2.0 to 1.2.0 with only a label
  // changed gives a finding.
  if (walk.diff.change_class != ChangeClass::None && !greater) {
    findings.push_back(new_finding(FindingCode::VersionNotBumped, "/version",
                                   updated.version + " (installed " + installed.version + ")"));
    return;
  }
  const bool major_grew = version_number_order(now->major, was->major) > 0;
  // A larger major number covers any change. A Breaking class stops here because each breaking
  // change has already left its own finding.
  if (!greater || major_grew || walk.diff.change_class == ChangeClass::Breaking) {
    return;
  }
  // The major numbers are equal at this point. 1.2.3 to 1.3.0 is a minor bump and 1.2.3 to 1.2.4 a
  // patch; 1.3.0-rc.1 to 1.3.0 also counts as a patch, since only the pre-release part went away.
  const VersionBump bump =
      version_number_order(now->minor, was->minor) > 0 ? VersionBump::Minor : VersionBump::Patch;
  if (bump >= walk.diff.needed_bump) return;
  findings.push_back(
      new_finding(FindingCode::VersionBumpKind, "/version",
                  ascii_lower(installed.version + " to " + updated.version + " is a " +
                              std::string(version_bump_word(bump)) + " bump, the changes need " +
                              std::string(version_bump_word(walk.diff.needed_bump)))));
}

struct SectionWeight {
  std::string_view section;
  ChangeClass change_class;
};
// Sections compared as a whole, each with a fixed class. The id, records and workflows are left
// out because diff_manifests handles them separately, and the version because a new number is not
// a change in itself.
constexpr SectionWeight kSectionWeights[] = {
    {"name", ChangeClass::Compatible},          {"summary", ChangeClass::Compatible},
    {"place", ChangeClass::Compatible},         {"forms", ChangeClass::Compatible},
    {"views", ChangeClass::Compatible},         {"reports", ChangeClass::Compatible},
    {"exports", ChangeClass::Reactivation},     {"requires", ChangeClass::Reactivation},
    {"permissions", ChangeClass::Reactivation}, {"roleDefaults", ChangeClass::Reactivation},
    {"scopes", ChangeClass::Reactivation},      {"slots", ChangeClass::Reactivation},
    {"params", ChangeClass::Reactivation},      {"catalogue", ChangeClass::Reactivation},
};

}  // namespace

std::string_view change_class_word(ChangeClass change_class) {
  // There is no default, so a compiler can warn when a new enumerator has no word; the return
  // after the switch covers values outside the enum.
  switch (change_class) {
    case ChangeClass::None:
      return "none";
    case ChangeClass::Compatible:
      return "compatible";
    case ChangeClass::Reactivation:
      return "reactivation";
    case ChangeClass::Breaking:
      return "breaking";
  }
  return "none";
}

std::string_view version_bump_word(VersionBump bump) {
  switch (bump) {
    case VersionBump::None:
      return "none";
    case VersionBump::Patch:
      return "patch";
    case VersionBump::Minor:
      return "minor";
    case VersionBump::Major:
      return "major";
  }
  return "none";
}

ManifestDiff diff_manifests(const Manifest& installed, const Manifest& updated) {
  const core::Json was_value = manifest_to_value(installed);
  const core::Json now_value = manifest_to_value(updated);
  DiffWalk walk;
  for (const SectionWeight& weight : kSectionWeights) {
    if (member_differs(was_value, now_value, weight.section)) {
      walk.change("/" + std::string(weight.section), std::string(weight.section) + " changed",
                  weight.change_class);
    }
  }
  if (installed.id != updated.id) {
    walk.breaking("/id", "the id changed from " + installed.id + " to " + updated.id);
  }
  compare_record_types(walk, installed, updated, was_value, now_value);
  compare_workflows(walk, installed, updated, was_value, now_value);

  for (const ManifestChange& change : walk.diff.changes) {
    // Taking the maximum works only while the enumerators of ChangeClass are ordered from lightest
    // to heaviest.
    walk.diff.change_class = std::max(walk.diff.change_class, change.change_class);
  }
  // The cast needs ChangeClass and VersionBump to use matching numbers, so a value added to one
  // has to be mirrored in the other.
  walk.diff.needed_bump = static_cast<VersionBump>(walk.diff.change_class);
  // Compatible additions need more than other compatible changes. With one optional field added,
  // 1.2.3 to 1.2.4 is reported as too small and 1.3.0 is enough.
  if (walk.diff.change_class == ChangeClass::Compatible && walk.added) {
    walk.diff.needed_bump = VersionBump::Minor;
  }
  check_version_bump(walk, installed, updated);
  // A member of a local is not moved implicitly on return, so without std::move the whole diff
  // would be copied.
  return std::move(walk.diff);
}

}  // namespace tavoro::ext
