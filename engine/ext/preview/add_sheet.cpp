/*
 * Turns a manifest and the catalogue into one JSON object of ready-worded lines and a diagram.
 * `add_sheet` fills the sections, mostly through one helper for each, and the helpers that word
 * expressions pass both inputs on by reference in a `DescribeContext`. An id that can't be looked
 * up is shown as it stands or humanised, so a sheet still comes out. The two diagram helpers
 * append to the same node and edge lists and meet through node ids: `type#state`, `wf#id` and
 * `doc#type`.
 */
#include "ext/preview/add_sheet.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ext/expr/expr_lookups.hpp"
#include "ext/preview/plain_english.hpp"
#include "ext/validate/flow/flow_checks.hpp"

namespace tavoro::ext {
namespace {

// The pointer leads into `manifest.records`, so it holds only while the manifest lives and that
// list is unchanged. It is null for a type this block doesn't declare, and callers must allow for
// that.
const RecordType* own_record(const Manifest& manifest, std::string_view type) {
  const auto found = std::ranges::find(manifest.records, type, &RecordType::type);
  return found == manifest.records.end() ? nullptr : &*found;
}

// A record type as the sheet names it: the block's own by its singular label,
// a built-in list by the catalogue's name for it.
std::string record_english(const Manifest& manifest, const Capabilities& catalogue,
                           std::string_view type) {
  // The block's own type is tried first, so it wins over a catalogue entry of the same name. Its
  // label is lowered to sit inside a sentence: "Trip" gives "When a trip is created".
  if (const RecordType* record = own_record(manifest, type)) return lower_first(record->label.one);
  if (const LinkTarget* target = find_link_target(catalogue, type)) return target->label;
  return std::string(type);
}

// The id itself is shown both when the catalogue has no such operation and when its label is
// empty, so the result is blank only for a blank id.
std::string op_label(const Capabilities& catalogue, std::string_view op) {
  const Op* found = find_catalogue_op(catalogue, op);
  return found && !found->label.empty() ? found->label : std::string(op);
}

// Groups labels by place in the order the places first turn up, which is why the groups are a
// vector of pairs and not a sorted map. Two views under Stock and a report give "Trips and
// Invoices under Stock" and "Trip costs under Reports".
core::Json menu_lines(const Manifest& manifest) {
  std::vector<std::pair<Place, std::vector<std::string>>> groups;
  const auto add = [&groups](Place place, const std::string& label) {
    auto group =
        std::ranges::find(groups, place, &std::pair<Place, std::vector<std::string>>::first);
    if (group == groups.end()) {
      groups.emplace_back(place, std::vector<std::string>{});
      // Appending may move the vector's storage, so the iterator is taken afresh before it is
      // used.
      group = std::prev(groups.end());
    }
    group->second.push_back(label);
  };
  for (const View& view : manifest.views) {
    if (view.nav) add(view.nav->place, view.nav->label);
  }
  // Reports go in after the views; if a view already stands under Reports, their labels join its
  // line instead of starting a second one.
  for (const Report& report : manifest.reports) add(Place::Reports, report.label);
  core::Json lines = core::Json::array();
  for (const auto& [place, labels] : groups)
    lines.push_back(join_with_and(labels) + " under " + std::string(word_text(place)));
  return lines;
}

// Gives one line per field class in use, however many fields share it, in the order of the enum
// rather than of the fields.
core::Json stored_lines(const Manifest& manifest) {
  std::vector<FieldClass> classes;
  bool files = false;
  for (const RecordType& record : manifest.records) {
    for (const Field& field : record.fields) {
      // A field without a class counts as General, which gets no line below.
      classes.push_back(field.field_class.value_or(FieldClass::General));
      files = files || field.type == FieldType::Attachment;
    }
  }
  // `unique` drops only neighbouring equals, so the sort has to come first: Bank, Pay, Bank would
  // otherwise keep both Banks.
  std::ranges::sort(classes);
  const auto [first, last] = std::ranges::unique(classes);
  classes.erase(first, last);
  core::Json lines = core::Json::array();
  for (const FieldClass field_class : classes) {
    // A block whose fields are all General or Cost ends up with an empty list, unless one of them
    // is an attachment.
    if (field_class == FieldClass::General || field_class == FieldClass::Cost) continue;
    lines.push_back(field_class_phrase(field_class));
  }
  if (files) lines.push_back("Photos and files");
  return lines;
}

core::Json role_lines(const Manifest& manifest) {
  core::Json lines = core::Json::array();
  for (const auto& [role, permissions] : manifest.role_defaults) {
    core::Json can = core::Json::array();
    // A "*" anywhere in the list replaces the whole of it with a single line, so the permissions
    // beside it aren't spelled out.
    if (std::ranges::find(permissions, "*") != permissions.end()) {
      can.push_back("Everything in " + manifest.name);
    } else {
      // Order and repeats are kept: two permissions with the same label give that label twice. One
      // the manifest doesn't declare, such as "bills.create", is shown by its id.
      for (const std::string& id : permissions) {
        const auto declared = std::ranges::find(manifest.permissions, id, &PermissionDef::id);
        can.push_back(declared == manifest.permissions.end() ? id : declared->label);
      }
    }
    lines.push_back(core::Json{{"role", role}, {"can", std::move(can)}});
  }
  return lines;
}

core::Json setting_lines(const Manifest& manifest, const Capabilities& catalogue) {
  // Settings belong to no record, so a default that refers to a record's field is worded from its
  // key alone.
  const DescribeContext context{.manifest = manifest, .catalogue = catalogue, .record = nullptr};
  core::Json lines = core::Json::array();
  for (const Param& param : manifest.params) {
    const std::string label = param.label ? *param.label : humanize_key(param.id);
    // A text default is shown exactly as written. Through `describe_expr`, "5000.00" would be
    // shortened to 5000 and plain words would gain quotes. Other values do go through it, so 3
    // reads "3" and null reads "nothing".
    const std::string value = param.default_value.is_string()
                                  ? param.default_value.get<std::string>()
                                  : describe_expr(context, param.default_value);
    lines.push_back(label + ": " + value);
  }
  return lines;
}

// Words the day count of a date trigger. A number is printed as it is, while a "$param." reference
// is replaced by that param's default, so the sentence reads "3 days" and not the setting's name.
std::string days_english(const DescribeContext& context, const core::Json& days) {
  if (!days.is_string()) return days.dump();
  const std::string& text = days.get_ref<const std::string&>();
  constexpr std::string_view kParam = "$param.";
  if (text.starts_with(kParam)) {
    const std::string_view id = std::string_view(text).substr(kParam.size());
    const auto param = std::ranges::find(context.manifest.params, id, &Param::id);
    // For a param that isn't declared, control falls through to `describe_ref`, which humanises
    // the id.
    if (param != context.manifest.params.end()) return describe_expr(context, param->default_value);
  }
  return describe_ref(context.manifest, context.record, text);
}

// The first form that is set decides the sentence, in the order tested here. A trigger with a
// record and none of the three forms means creation, hence the last line.
std::string record_trigger_english(const DescribeContext& context, const Trigger& trigger,
                                   const std::string& name) {
  if (trigger.transitioned)
    return "When a " + name + " becomes " + humanize_key(*trigger.transitioned);
  if (trigger.updated) {
    std::vector<std::string> labels;
    for (const std::string& key : *trigger.updated)
      labels.push_back(field_label(context.record, key));
    return "When the " + join_with_and(labels) + " of a " + name + " changes";
  }
  if (trigger.date_reached) {
    // The name is checked for being empty first, because `front()` on an empty string is
    // undefined.
    const bool vowel =
        !name.empty() && std::string_view("aeiou").find(name.front()) != std::string_view::npos;
    const std::string days = days_english(context, trigger.date_reached->days);
    return "When " + std::string(vowel ? "an " : "a ") + name + " is " + days + " " +
           (days == "1" ? "day" : "days") + " past its " +
           field_label(context.record, trigger.date_reached->field);
  }
  return "When a " + name + " is created";
}

// Tests the trigger's forms in turn and words the first one present. `record` comes after `after`
// and `approval_decided`, so a trigger that also carries one of those is worded by it. With no
// form set the answer is "Never".
std::string trigger_english(const DescribeContext& context, const Trigger& trigger) {
  const Manifest& manifest = context.manifest;
  const auto english = [&](std::string_view type) {
    return record_english(manifest, context.catalogue, type);
  };
  if (trigger.after)
    return "After \"" + op_label(context.catalogue, *trigger.after) + "\" (" + *trigger.after + ")";
  if (trigger.approval_decided) {
    const std::string name = english(*trigger.approval_decided);
    // Without a status the sentence covers either outcome of the approval.
    if (!trigger.status) return "When a " + name + " approval is decided";
    return "When a " + name + " approval is " + *trigger.status;
  }
  if (trigger.record) return record_trigger_english(context, trigger, english(*trigger.record));
  if (trigger.schedule)
    return "On schedule " + trigger.schedule->cron + " (book time, in the cloud)";
  if (trigger.manual) {
    if (!trigger.manual->record) return "When someone starts it";
    return "When someone starts it from a " + english(*trigger.manual->record);
  }
  return "Never";
}

// Finds the record type against which the workflow's "$record" references are worded. It is null
// when the trigger names no record here or names one the block doesn't declare; field labels then
// fall back to humanised keys.
const RecordType* trigger_record(const Manifest& manifest, const Trigger& trigger) {
  if (trigger.record) return own_record(manifest, *trigger.record);
  if (trigger.manual && trigger.manual->record)
    return own_record(manifest, *trigger.manual->record);
  return nullptr;
}

core::Json workflow_previews(const Manifest& manifest, const Capabilities& catalogue) {
  core::Json previews = core::Json::array();
  for (const Workflow& workflow : manifest.workflows) {
    const DescribeContext context{.manifest = manifest,
                                  .catalogue = catalogue,
                                  .record = trigger_record(manifest, workflow.trigger)};
    core::Json preview = core::Json::object();
    preview["id"] = workflow.id;
    preview["label"] = workflow.label;
    preview["when"] = trigger_english(context, workflow.trigger);
    // The member is left out when there is no condition, so its presence alone tells that there is
    // one.
    if (workflow.when) preview["onlyIf"] = describe_expr(context, *workflow.when);
    std::vector<std::string> lines;
    describe_workflow(context, workflow.steps, 0, lines);
    preview["steps"] = lines;
    preview["cloudOnly"] = workflow.trigger.schedule.has_value();
    previews.push_back(std::move(preview));
  }
  return previews;
}

// The type in front keeps like-named states of two records apart. Nodes and edges must both build
// their ids here, or an edge would point at no node.
std::string state_node_id(std::string_view type, std::string_view state) {
  return std::string(type) + "#" + std::string(state);
}

core::Json edge(std::string from, std::string to, std::string label, std::string_view by) {
  return core::Json{
      {"from", std::move(from)}, {"to", std::move(to)}, {"label", std::move(label)}, {"by", by}};
}

void add_state_machines(const Manifest& manifest, core::Json& nodes, core::Json& edges) {
  for (const RecordType& record : manifest.records) {
    if (!record.states) continue;
    const States& states = *record.states;
    for (const std::string& state : states.list) {
      const bool terminal = std::ranges::find(states.terminal, state) != states.terminal.end();
      // The initial state is tested first, so a state that is both initial and terminal is drawn
      // as initial.
      nodes.push_back(core::Json{{"id", state_node_id(record.type, state)},
                                 {"label", humanize_key(state)},
                                 {"kind", state == states.initial ? "initial"
                                          : terminal              ? "terminal"
                                                                  : "state"},
                                 {"group", record.type}});
    }
    for (const Transition& transition : states.transitions) {
      const std::string_view by = transition.by == TransitionBy::Approvals  ? "approvals"
                                  : transition.by == TransitionBy::Workflow ? "workflow"
                                                                            : "person";
      // A transition that may start from several states gives one edge for each, all with the same
      // label and the same `by`.
      for (const std::string& from : from_states(transition)) {
        edges.push_back(edge(state_node_id(record.type, from),
                             state_node_id(record.type, transition.to),
                             humanize_key(transition.action), by));
      }
    }
  }
}

void add_workflow_nodes(const Manifest& manifest, const Capabilities& catalogue, core::Json& nodes,
                        core::Json& edges) {
  // Shared by all the workflows, so a document made by several of them is drawn as one node.
  std::vector<std::string> documents;
  for (const Workflow& workflow : manifest.workflows) {
    const std::string node = "wf#" + workflow.id;
    nodes.push_back(core::Json{{"id", node}, {"label", workflow.label}, {"kind", "workflow"}});
    const Trigger& trigger = workflow.trigger;
    // Of the triggers, only a record's change of state has a state node to start from, so the
    // others add no "starts" edge.
    if (trigger.record && trigger.transitioned)
      edges.push_back(
          edge(state_node_id(*trigger.record, *trigger.transitioned), node, "starts", "trigger"));
    for (const StepOpUse& use : step_op_uses(workflow.steps, "")) {
      const Op* op = find_catalogue_op(catalogue, use.op);
      // An operation the catalogue doesn't know, or one that creates nothing, leaves no mark on
      // the diagram.
      if (!op || !op->creates) continue;
      const std::string document = "doc#" + *op->creates;
      if (std::ranges::find(documents, document) == documents.end()) {
        documents.push_back(document);
        const LinkTarget* target = find_link_target(catalogue, *op->creates);
        nodes.push_back(core::Json{{"id", document},
                                   {"label", target ? target->label : *op->creates},
                                   {"kind", "document"}});
      }
      // This stands outside the check above: a second use of the same document adds no node but
      // still gets its own edge.
      edges.push_back(edge(node, document, "creates", "creates"));
    }
  }
}

}  // namespace

core::Json add_sheet(const Manifest& manifest, const Capabilities& catalogue) {
  core::Json can_do = core::Json::array();
  for (const std::string& scope : manifest.scopes) can_do.push_back(op_label(catalogue, scope));
  core::Json needs = core::Json::array();
  for (const std::string& block : manifest.requires_blocks.blocks) {
    const auto found = std::ranges::find(catalogue.blocks, block, &BlockInfo::id);
    // A block with no entry in the catalogue, or with an empty name there, is listed by its id.
    needs.push_back(found == catalogue.blocks.end() || found->name.empty() ? block : found->name);
  }
  core::Json set_up = core::Json::array();
  for (const Slot& slot : manifest.slots)
    set_up.push_back(slot.label ? *slot.label : humanize_key(slot.id));
  // Both start as arrays, so a block without states or workflows gives [] and not null, which a
  // default-built JSON value would be. State nodes go in before workflow and document nodes, an
  // order the tests rely on.
  core::Json nodes = core::Json::array();
  core::Json edges = core::Json::array();
  add_state_machines(manifest, nodes, edges);
  add_workflow_nodes(manifest, catalogue, nodes, edges);

  core::Json sheet = core::Json::object();
  sheet["title"] = manifest.name;
  sheet["summary"] = manifest.summary;
  sheet["adds"] = menu_lines(manifest);
  sheet["canDo"] = std::move(can_do);
  sheet["stores"] = stored_lines(manifest);
  sheet["needs"] = std::move(needs);
  sheet["who"] = role_lines(manifest);
  sheet["setUp"] = std::move(set_up);
  sheet["settings"] = setting_lines(manifest, catalogue);
  sheet["workflows"] = workflow_previews(manifest, catalogue);
  sheet["diagram"] = core::Json{{"nodes", std::move(nodes)}, {"edges", std::move(edges)}};
  return sheet;
}

}  // namespace tavoro::ext
