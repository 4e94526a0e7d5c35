// What a block is called and how it names its parts: its version and id, its
// size, the namespaces of its record types and permissions, reserved and
// repeated keys, and the roles it grants its permissions to.
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "ext/schema/committed_schema.hpp"
#include "ext/validate/names/names.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

// The limits are inclusive: a text of exactly 262,144 bytes passes, and so do 60 fields.
constexpr std::size_t kBlockTextLimitBytes = 262'144;
constexpr std::size_t kMaxFieldsOfType = 60;
constexpr std::size_t kMaxIndexedFieldsOfType = 8;
// Verbs that a state transition's action may not use as its name.
constexpr std::string_view kGenericOpVerbWords[] = {"create", "update", "get", "list"};

bool key_word_listed(std::string_view text, std::span<const std::string_view> words) {
  return std::ranges::find(words, text) != words.end();
}

// Every later repeat of a value, at its own pointer.
class KeyRepeatFinder {
 public:
  // Keeps a reference to the context, so a finder must not outlive it. Its scope is its lifetime:
  // names that may repeat in separate lists need separate finders.
  explicit KeyRepeatFinder(ValidationContext& context) : context_(context) {}
  // insert reports whether the value was new. For a, b, a, a the first "a" is silent and the third
  // and fourth entries each get a finding.
  void see(const std::string& value, std::string pointer) {
    if (!seen_.insert(value).second) {
      context_.add(FindingCode::DuplicateId, std::move(pointer), value);
    }
  }

 private:
  ValidationContext& context_;
  std::set<std::string, std::less<>> seen_;
};

// Counts whole lists against fixed limits; the pointer names the list, as no single item is at
// fault. A limit is inclusive, so 6 record types pass and 7 do not.
void check_block_counts(ValidationContext& context) {
  const Manifest& manifest = context.manifest;
  struct Count {
    std::size_t count;
    std::string_view plural;
    std::size_t limit;
    std::string_view pointer;
  };
  const Count counts[] = {{manifest.records.size(), "record types", 6, "/records"},
                          {manifest.workflows.size(), "workflows", 10, "/workflows"},
                          {manifest.views.size(), "views", 20, "/views"},
                          {manifest.params.size(), "params", 30, "/params"},
                          {manifest.slots.size(), "slots", 30, "/slots"}};
  for (const Count& row : counts) {
    if (row.count <= row.limit) continue;
    context.add(FindingCode::BlockTooLarge, std::string(row.pointer),
                std::to_string(row.count) + " " + std::string(row.plural) + ", the limit is " +
                    std::to_string(row.limit));
  }
}

void check_record_field_keys(ValidationContext& context, const RecordType& type,
                             const std::string& at) {
  const std::string fields_at = at + "/fields";
  // Uses the member pointer as the predicate, so it counts the fields whose `index` is true. The
  // count is signed, hence the cast in the comparison below.
  const auto indexed = std::ranges::count_if(type.fields, &Field::index);
  if (type.fields.size() > kMaxFieldsOfType) {
    context.add(FindingCode::BlockTooLarge, fields_at,
                std::to_string(type.fields.size()) + " fields, the limit is " +
                    std::to_string(kMaxFieldsOfType));
  }
  if (static_cast<std::size_t>(indexed) > kMaxIndexedFieldsOfType) {
    context.add(FindingCode::BlockTooLarge, fields_at,
                std::to_string(indexed) + " indexed fields, the limit is " +
                    std::to_string(kMaxIndexedFieldsOfType));
  }
  for (std::size_t j = 0; j < type.fields.size(); ++j) {
    const Field& field = type.fields[j];
    const std::string field_at = child_pointer(fields_at, j);
    // The prefixes reserve whole families: "created_at" is refused even if the list does not hold
    // it. The else keeps a reserved key from also being reported for its spelling.
    if (key_word_listed(field.key, kReservedFieldKeys) || field.key.starts_with("created_") ||
        field.key.starts_with("updated_")) {
      context.add(FindingCode::ReservedField, field_at + "/key", field.key);
    } else if (!is_snake_name(field.key)) {
      context.add(FindingCode::TypeMismatch, field_at + "/key",
                  "field key `" + field.key + "` must be snake_case");
    }
    for (std::size_t k = 0; k < field.fields.size(); ++k) {
      const std::string& key = field.fields[k].key;
      const std::string sub_at = child_pointer(field_at + "/fields", k) + "/key";
      // Detail keys are held against the reserved list alone; the "created_" and "updated_"
      // prefixes are tested just for the fields themselves.
      if (key_word_listed(key, kReservedFieldKeys)) {
        context.add(FindingCode::ReservedField, sub_at, key);
      } else if (!is_snake_name(key)) {
        context.add(FindingCode::TypeMismatch, sub_at,
                    "detail key `" + key + "` must be snake_case");
      }
    }
    // A new finder for each field, so two fields may both have a detail called "amount" while one
    // field may not have it twice.
    KeyRepeatFinder subfields(context);
    for (std::size_t k = 0; k < field.fields.size(); ++k) {
      subfields.see(field.fields[k].key, child_pointer(field_at + "/fields", k) + "/key");
    }
  }
  // Runs after the loop above, so findings about repeated field keys follow those about single
  // fields.
  KeyRepeatFinder keys(context);
  for (std::size_t j = 0; j < type.fields.size(); ++j) {
    keys.see(type.fields[j].key, child_pointer(fields_at, j) + "/key");
  }
}

void check_record_state_names(ValidationContext& context, const States& states,
                              const std::string& at) {
  const std::string transitions_at = at + "/states/transitions";
  // Actions and states have separate finders, so an action may share its name with a state.
  KeyRepeatFinder actions(context);
  for (std::size_t j = 0; j < states.transitions.size(); ++j) {
    actions.see(states.transitions[j].action, child_pointer(transitions_at, j) + "/action");
  }
  KeyRepeatFinder listed(context);
  for (std::size_t j = 0; j < states.list.size(); ++j) {
    listed.see(states.list[j], child_pointer(at + "/states/list", j));
  }
  for (std::size_t j = 0; j < states.transitions.size(); ++j) {
    const std::string& action = states.transitions[j].action;
    // Generic verbs and badly spelled names go out under the same code as repeats, and the detail
    // text tells them apart. Two actions called "create" give three findings: one for the repeat
    // here above and one for each verb.
    if (key_word_listed(action, kGenericOpVerbWords) || !is_snake_name(action)) {
      context.add(FindingCode::DuplicateId, child_pointer(transitions_at, j) + "/action",
                  action + " (a generic op verb or not snake_case)");
    }
  }
}

void check_record_names(ValidationContext& context) {
  // The dot belongs to the prefix: with the id "x.shop", "x.shop.order" is inside the namespace
  // and "x.shopping" is not.
  const std::string prefix = context.manifest.id + ".";
  for (std::size_t i = 0; i < context.manifest.records.size(); ++i) {
    const RecordType& type = context.manifest.records[i];
    const std::string at = child_pointer("/records", i);
    // The order of the two tests matters. substr throws when its start is past the end, and
    // starts_with has by then ensured that the type is at least as long as the prefix. For
    // "x.shop.order" the prefix is 7 characters and "order" is left for the snake_case test.
    if (!type.type.starts_with(prefix) ||
        !is_snake_name(std::string_view(type.type).substr(prefix.size()))) {
      context.add(FindingCode::TypeNamespace, at + "/type", type.type);
    }
    check_record_field_keys(context, type, at);
    if (type.states) check_record_state_names(context, *type.states, at);
  }
}

// `project` picks the value to compare and `member` is the pointer suffix where it stands, such as
// "/id". An empty `member` is for lists whose items are themselves the value.
template <class Item, class Project>
void find_key_repeats(ValidationContext& context, const std::vector<Item>& items,
                      std::string_view list, std::string_view member, Project project) {
  KeyRepeatFinder repeats(context);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string at = child_pointer(list, i);
    if (!member.empty()) at += member;
    repeats.see(project(items[i]), std::move(at));
  }
}

// One finder goes through the whole tree of steps, so an id used in a "then" branch may not return
// in "else", nor before or after the branch. Pointers grow on the way down, as in
// "/workflows/0/steps/1/branch/then/0/id".
void see_workflow_step_ids(KeyRepeatFinder& repeats, const std::vector<Step>& steps,
                           const std::string& list) {
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const std::string at = child_pointer(list, k);
    repeats.see(steps[k].id, at + "/id");
    if (steps[k].branch) {
      see_workflow_step_ids(repeats, steps[k].branch->then_steps, at + "/branch/then");
      see_workflow_step_ids(repeats, steps[k].branch->else_steps, at + "/branch/else");
    }
  }
}

// Each call compares within one list, so a view and a slot may have the same id.
void check_repeated_ids(ValidationContext& context) {
  const Manifest& m = context.manifest;
  find_key_repeats(context, m.records, "/records", "/type",
                   [](const RecordType& r) { return r.type; });
  find_key_repeats(context, m.views, "/views", "/id", [](const View& v) { return v.id; });
  find_key_repeats(context, m.slots, "/slots", "/id", [](const Slot& s) { return s.id; });
  find_key_repeats(context, m.params, "/params", "/id", [](const Param& p) { return p.id; });
  find_key_repeats(context, m.workflows, "/workflows", "/id",
                   [](const Workflow& w) { return w.id; });
  find_key_repeats(context, m.permissions, "/permissions", "/id",
                   [](const PermissionDef& p) { return p.id; });
  find_key_repeats(context, m.scopes, "/scopes", "", [](const std::string& s) { return s; });
  // Forms are compared by the record they serve, so a second form for one record type counts as a
  // repeat.
  find_key_repeats(context, m.forms, "/forms", "/record", [](const Form& f) { return f.record; });
  for (std::size_t i = 0; i < m.workflows.size(); ++i) {
    // Made anew for each workflow: step ids need to be unique within a workflow, not across them.
    KeyRepeatFinder steps(context);
    see_workflow_step_ids(steps, m.workflows[i].steps, child_pointer("/workflows", i) + "/steps");
  }
}

// For ids without a namespace. Record types and permissions contain the block's id and its dots,
// so they are tested after their prefix is removed instead.
template <class Item>
void check_snake_case_ids(ValidationContext& context, const std::vector<Item>& items,
                          std::string_view list) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (is_snake_name(items[i].id)) continue;
    context.add(FindingCode::TypeMismatch, child_pointer(list, i) + "/id",
                "id `" + items[i].id + "` must be snake_case");
  }
}

void check_manifest_role_defaults(ValidationContext& context) {
  const Manifest& m = context.manifest;
  for (const auto& [role, granted] : m.role_defaults) {
    const std::string at = child_pointer("/roleDefaults", role);
    // An unknown role is reported with the closest catalogue role as a suggestion, and its grants
    // are still checked below.
    if (std::ranges::find(context.catalogue.roles, role) == context.catalogue.roles.end()) {
      Finding finding = new_finding(FindingCode::RoleUnknown, at, role);
      suggest_closest(finding, role, std::span<const std::string>(context.catalogue.roles));
      context.findings.push_back(std::move(finding));
    }
    for (std::size_t k = 0; k < granted.size(); ++k) {
      const std::string& permission = granted[k];
      // A grant must name a permission this manifest declares, compared by full id, or be "*".
      // Other ids are reported at their index in the role's list.
      const bool declared = std::ranges::any_of(
          m.permissions, [&permission](const PermissionDef& p) { return p.id == permission; });
      if (permission == "*" || declared) continue;
      context.add(FindingCode::ForeignPermission, child_pointer(at, k), permission);
    }
  }
}

}  // namespace

// The checks run one after another and none stops the rest, so one pass gathers the findings of
// all. They read the parsed `context.manifest`, apart from the byte count, which was taken from
// the text.
void check_manifest_keys(ValidationContext& context) {
  const Manifest& m = context.manifest;
  if (m.manifest != 1) context.add(FindingCode::TypeMismatch, "/manifest", "`manifest` must be 1");
  if (context.text_bytes > kBlockTextLimitBytes) {
    context.add(FindingCode::BlockTooLarge, "",
                std::to_string(context.text_bytes) + " bytes, the limit is " +
                    std::to_string(kBlockTextLimitBytes));
  }
  // Skips two characters only when "x." is there; starting at 0 otherwise keeps substr within an
  // id shorter than two characters.
  const std::string_view block_name = std::string_view(m.id).substr(m.id.starts_with("x.") ? 2 : 0);
  // "x.shop" leaves "shop" and passes, "x.a" is too short, and "shop" fails for want of "x.".
  if (!m.id.starts_with("x.") || block_name.size() < 2 || !is_snake_name(block_name)) {
    context.add(FindingCode::TypeNamespace, "/id", m.id);
  }
  if (!is_semver(m.version)) {
    context.add(FindingCode::TypeMismatch, "/version", "`" + m.version + "` is not semver");
  }
  // The `$schema` member is optional; a missing one gives no finding, and one that is present must
  // equal the known id exactly.
  if (m.schema && *m.schema != kManifestSchemaId) {
    Finding finding = new_finding(FindingCode::UrlForbidden, "/$schema", *m.schema);
    // The fix is a list holding one JSON Patch operation, which puts the expected id in place.
    // Json::array and Json::object spell out the kinds, as nlohmann otherwise infers them from the
    // shape of the braces.
    finding.fix = Json::array({Json::object(
        {{"op", "replace"}, {"path", "/$schema"}, {"value", std::string(kManifestSchemaId)}})});
    context.findings.push_back(std::move(finding));
  }
  check_block_counts(context);
  check_record_names(context);
  check_repeated_ids(context);
  check_snake_case_ids(context, m.views, "/views");
  check_snake_case_ids(context, m.slots, "/slots");
  check_snake_case_ids(context, m.params, "/params");
  check_snake_case_ids(context, m.workflows, "/workflows");
  const std::string prefix = m.id + ".";
  for (std::size_t i = 0; i < m.permissions.size(); ++i) {
    const std::string& id = m.permissions[i].id;
    // As with record types, starts_with guards the substr. A permission outside the block's own
    // namespace is reported at its id.
    if (id.starts_with(prefix) && is_snake_name(std::string_view(id).substr(prefix.size())))
      continue;
    context.add(FindingCode::ForeignPermission, child_pointer("/permissions", i) + "/id", id);
  }
  check_manifest_role_defaults(context);
  // Runs last, so findings about wording follow those about keys and structure.
  check_manifest_copy(context);
}

}  // namespace tavoro::ext
