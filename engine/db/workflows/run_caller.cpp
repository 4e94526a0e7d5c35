// Who a run acts as, and whether the signed-in person may start, retry or give
// the OK to it. Each of the three is that person's act: the run holds only the
// grants they hold too, and they must be able to open its list. The same check
// refuses the act and tells the runs list which buttons to offer, so a button
// shows only where the tap can succeed.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/workflows/run_internals.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kCannotApprove =
    "Your role cannot give this automatic task its OK. Ask the owner.";
constexpr std::string_view kStepGrantMissing =
    "This key or workflow does not hold the permission this action needs.";

// The workflow acts as itself: its extension's own grants and those its
// scopes stand for, named by the workflow and numbered by the run.
core::Actor all_workflow_grants(BooksContext& books, const RunStart& start, std::int64_t number) {
  core::Actor actor;
  actor.id = "ext:" + start.installed->ext_id + "/" + start.workflow->id;
  actor.name = start.workflow->label;
  actor.via = core::ActorVia::extension(start.installed->ext_id, start.workflow->id,
                                        static_cast<std::uint32_t>(number));
  for (const ext::PermissionDef& permission : start.installed->manifest.permissions)
    actor.permissions.push_back(permission.id);
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services != nullptr && services->scope_permissions != nullptr) {
    for (std::string& granted : services->scope_permissions(start.installed->manifest.scopes))
      actor.permissions.push_back(std::move(granted));
  }
  return actor;
}

const ext::RecordType* own_list(const RunStart& start, std::string_view type) {
  return ext::find_record_type(start.installed->manifest.records, type);
}

// The list a run is about: its record's, else the one its trigger names.
core::Result<const ext::RecordType*> run_list(BooksContext& books, const RunStart& start) {
  if (start.record_id) {
    const std::optional<XrRecordRow> record = TAVORO_TRY(load_xr_record(books, *start.record_id));
    if (record) return own_list(start, record->type);
  }
  const ext::Trigger& trigger = start.workflow->trigger;
  if (trigger.manual && trigger.manual->record) return own_list(start, *trigger.manual->record);
  if (trigger.manual && trigger.manual->view) {
    const auto& views = start.installed->manifest.views;
    const auto view = std::ranges::find(views, *trigger.manual->view, &ext::View::id);
    return view == views.end() ? nullptr : own_list(start, view->record);
  }
  if (trigger.record) return own_list(start, *trigger.record);
  if (trigger.approval_decided) return own_list(start, *trigger.approval_decided);
  return nullptr;
}

// A run about a list needs its view grant; one about none, the view grant of
// one of the extension's lists, as reading it in the runs list does.
core::Status require_run_list(const BooksContext& books, const RunStart& start,
                              const ext::RecordType* list) {
  const auto may_view = [&](const ext::RecordType& type) {
    return ext_access_allowed(books, *start.installed, "wfStartRun", type.permissions.view);
  };
  const auto& lists = start.installed->manifest.records;
  if (list != nullptr ? may_view(*list) : std::ranges::any_of(lists, may_view)) return {};
  return std::unexpected(ext_list_refusal());
}

// What the steps' records are: `$record` the run's list, `$steps.<id>` the
// list a create step of that id makes.
const ext::RecordType* step_list(const RunStart& start, const std::vector<ext::Step>& steps,
                                 const ext::RecordType* run_type, std::string_view ref) {
  if (ref == "$record") return run_type;
  if (!ref.starts_with("$steps.")) return nullptr;
  const std::string_view id = ref.substr(7);
  for (const ext::Step& step : steps) {
    if (step.id == id && step.create) return own_list(start, step.create->record);
    if (step.branch) {
      for (const auto* branch : {&step.branch->then_steps, &step.branch->else_steps}) {
        if (const ext::RecordType* found = step_list(start, *branch, run_type, ref)) return found;
      }
    }
  }
  return nullptr;
}

struct StepGrantCheck {
  BooksContext& books;
  const RunStart& start;
  const core::Actor& actor;  // as the run would act
  const ext::RecordType* run_type;
  std::optional<std::string> record_state;

  core::Status list_grant(const ext::RecordType* list, std::string_view method,
                          std::string_view perm) const {
    if (list == nullptr || actor_ext_access_allowed(actor, *start.installed, method, perm))
      return {};
    return std::unexpected(ext_list_refusal());
  }

  // The step the run would take from the record's state, else the first of
  // that name, as the run chooses it.
  std::string_view transition_grant(const ext::RecordType& list, const ext::TransitionStep& step,
                                    bool on_run_record) const {
    if (!list.states) return list.permissions.edit;
    const auto& transitions = list.states->transitions;
    auto found = std::ranges::find_if(transitions, [&](const ext::Transition& transition) {
      const std::vector<std::string> from = ext::from_states(transition);
      return transition.action == step.action && on_run_record && record_state &&
             std::ranges::find(from, *record_state) != from.end();
    });
    if (found == transitions.end())
      found = std::ranges::find(transitions, step.action, &ext::Transition::action);
    if (found == transitions.end() || !found->perm) return list.permissions.edit;
    return *found->perm;
  }

  core::Status call_grant(const std::string& op) const {
    const WorkflowServices* services = books.find_state<WorkflowServices>();
    if (services == nullptr || services->call_facts == nullptr) return {};
    const WorkflowCallFacts facts = TAVORO_TRY(services->call_facts(op, core::Json::object()));
    if (facts.permission.empty()) return {};
    if (std::ranges::find(actor.permissions, facts.permission) != actor.permissions.end())
      return {};
    return std::unexpected(core::no_permission(kStepGrantMissing));
  }

  core::Status steps(const std::vector<ext::Step>& all, const std::vector<ext::Step>& steps) const {
    for (const ext::Step& step : steps) {
      if (step.branch) {
        TAVORO_TRY(this->steps(all, step.branch->then_steps));
        TAVORO_TRY(this->steps(all, step.branch->else_steps));
      }
      if (step.call) TAVORO_TRY(call_grant(*step.call));
      if (step.create) {
        const ext::RecordType* list = own_list(start, step.create->record);
        if (list) TAVORO_TRY(list_grant(list, "xrCreate", list->permissions.edit));
      }
      if (step.transition) {
        const ext::RecordType* list = step_list(start, all, run_type, step.transition->record);
        if (list) {
          const bool on_run_record = step.transition->record == "$record";
          TAVORO_TRY(list_grant(list, "xrTransition",
                                transition_grant(*list, *step.transition, on_run_record)));
        }
      }
      if (step.set) {
        const ext::RecordType* list = step_list(start, all, run_type, step.set->record);
        if (list) TAVORO_TRY(list_grant(list, "xrUpdate", list->permissions.edit));
      }
      if (step.submit) {
        const ext::RecordType* list = step_list(start, all, run_type, step.submit->record);
        if (list) TAVORO_TRY(list_grant(list, "xrSubmit", list->permissions.edit));
      }
    }
    return {};
  }
};

bool holds_grant(const BooksContext& books, std::string_view permission) {
  if (!books.session_actor) return true;
  return std::ranges::find(books.session_actor->permissions, permission) !=
         books.session_actor->permissions.end();
}

}  // namespace

core::Actor run_actor(BooksContext& books, const RunStart& start, std::int64_t number,
                      const std::optional<core::Actor>& person) {
  core::Actor actor = all_workflow_grants(books, start, number);
  if (!person) return actor;
  std::erase_if(actor.permissions, [&](const std::string& perm) {
    return !actor_ext_access_allowed(person, *start.installed, "wfStartRun", perm);
  });
  return actor;
}

core::Status check_run_caller(BooksContext& books, const RunStart& start, RunAct act) {
  if (!books.session_actor) return {};
  const ext::RecordType* list = TAVORO_TRY(run_list(books, start));
  TAVORO_TRY(require_run_list(books, start, list));
  if (act == RunAct::Approve) {
    const HoldReasons reasons = TAVORO_TRY(hold_reasons(books, start));
    for (const std::string& permission : reasons.permissions) {
      if (!holds_grant(books, permission))
        return std::unexpected(core::no_permission(kCannotApprove));
    }
  }
  std::optional<std::string> record_state;
  if (start.record_id) {
    const std::optional<XrRecordRow> record = TAVORO_TRY(load_xr_record(books, *start.record_id));
    if (record) record_state = record->state;
  }
  const core::Actor actor = run_actor(books, start, 0, books.session_actor);
  const StepGrantCheck check{.books = books,
                             .start = start,
                             .actor = actor,
                             .run_type = list,
                             .record_state = std::move(record_state)};
  return check.steps(start.workflow->steps, start.workflow->steps);
}

}  // namespace tavoro::db
