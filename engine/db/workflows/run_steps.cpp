// The steps of a run: a public operation called, a record of the extension's
// own lists created, moved, filled in or sent for approval, a notice posted,
// or a branch taken. Each acts as the run's own actor, whom the record and
// operation checks judge like any other.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/exact_decimal.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/capture.hpp"
#include "db/workflows/run_internals.hpp"
#include "ext/expr/expr_decimal.hpp"

namespace tavoro::db {
namespace {

// A list of steps is run in order: run_step picks a handler by the step's kind, and the JSON it
// gives back is kept under the step's id for later steps to read. A branch runs its chosen list
// through the same run_steps on the same RunState, so nested results join the others. That state
// also holds the money moved so far and which step is under way. The first error ends the list and
// goes back to the caller. Calls that move money are held against the run's limit and the day's
// cap before they are made.
constexpr std::string_view kNoAction = "This step of the automatic task does nothing.";
constexpr std::string_view kNoRecord = "This step of the automatic task names no record.";
constexpr std::string_view kForeignList =
    "An automatic task can only make records of its own extension's lists.";
constexpr std::string_view kNoTransition = "This record's list has no step of that name.";
constexpr std::string_view kServiceMissing = "Public operations cannot be called here.";
// The key in run.bound under which money_over_limits finds the cap. With no such key, or a value
// that does not read as money, no daily cap applies.
constexpr std::string_view kDailyValueCap = "$dailyValueCap";
// run_call compares the step's operation with this name before it asks for facts or calls the
// service.
constexpr std::string_view kNotifyOp = "notify.inApp@1";
constexpr std::string_view kNoticeText = "text is required";

// Each value is worked out by step_value, and the first that fails ends the whole set. A reference
// that names nothing is passed on as null rather than left out, so its key still reaches the
// record check or the operation.
core::Result<core::Json> step_fields(BooksContext& books, const RunState& run,
                                     const ext::JsonMap& fields) {
  core::Json values = core::Json::object();
  for (const auto& [key, value] : fields) values[key] = TAVORO_TRY(step_value(books, run, value));
  return values;
}

// `$record` is the record the run is about, `$steps.<id>` the one an earlier
// step made or moved.
core::Result<std::string> record_of_ref(const RunState& run, std::string_view ref) {
  std::optional<std::string> id;
  if (ref == "$record") {
    id = run.start.record_id;
  } else if (ref.starts_with("$steps.")) {
    // Dropping the seven characters of "$steps." leaves the step's id: "$steps.make" looks up
    // "make". The rest is taken whole, so "$steps.make.id" looks for a step whose id is "make.id".
    const auto step = run.step_results.find(std::string(ref.substr(7)));
    // A result without a text id does not count as a record. A branch, for one, leaves
    // {"taken":"then"} and ends in the refusal below.
    if (step != run.step_results.end() && step->second.is_object() && step->second.contains("id") &&
        step->second["id"].is_string()) {
      id = step->second["id"].get<std::string>();
    }
  }
  // "$record" lands here too when the run was started about no record.
  if (!id) return std::unexpected(core::invalid_input(kNoRecord));
  return *id;
}

// Reads the record anew, so that the step's result shows it after the change and not the row
// fetched before it.
core::Result<core::Json> record_reply(BooksContext& books, std::string_view id) {
  const XrRecord record = TAVORO_TRY(read_xr_type_access(books, id));
  return xr_record_reply(record);
}

core::Result<core::Json> run_create(BooksContext& books, const RunState& run,
                                    const ext::CreateStep& step) {
  // Tested before an id is drawn or a field worked out, so a refused step has done nothing yet.
  if (ext_id_of_type(step.record) != run.start.installed->ext_id)
    return std::unexpected(core::invalid_input(kForeignList));
  XrCreateInput input;
  input.id = TAVORO_TRY(new_id(books));
  input.type = step.record;
  input.fields = TAVORO_TRY(step_fields(books, run, step.fields));
  const XrRecord record = TAVORO_TRY(check_xr_create(books, input));
  return xr_record_reply(record);
}

// Shared by the set step and the transition step. It gives back no record; both callers read it
// again with record_reply once their work is done.
core::Status set_record_fields(BooksContext& books, const RunState& run, const std::string& id,
                               const ext::JsonMap& fields) {
  XrUpdateInput input;
  input.id = id;
  input.fields = TAVORO_TRY(step_fields(books, run, fields));
  TAVORO_TRY(check_xr_update(books, input));
  return {};
}

// The order matters: find the record and its list, choose the transition, check access to it, fill
// in the fields, move, then read the record back.
core::Result<core::Json> run_transition(BooksContext& books, const RunState& run,
                                        const ext::TransitionStep& step) {
  const std::string id = TAVORO_TRY(record_of_ref(run, step.record));
  const XrRecordRow row = TAVORO_TRY(get_xr_record(books, id));
  const XrList list = TAVORO_TRY(load_ext_list(books, row.type));
  // An earlier step may have named a record of another extension's list, so the owner is checked
  // on the record actually found. A list without states has nothing to move along.
  if (list.installed.ext_id != run.start.installed->ext_id || !list.type.states)
    return std::unexpected(core::invalid_input(kNoTransition));
  const auto& transitions = list.type.states->transitions;
  // A record with no state is compared as the empty text, which matches a transition only if its
  // from states hold that text.
  const std::string state = row.state.value_or("");
  // The step that leaves the record's state; else one of that name, which
  // the move refuses for the state the record is in.
  auto found = std::ranges::find_if(transitions, [&](const ext::Transition& transition) {
    const std::vector<std::string> from = ext::from_states(transition);
    return transition.action == step.action && std::ranges::find(from, state) != from.end();
  });
  // Several transitions may share an action. With "close" from "open" and "close" from "paused", a
  // paused record gets the second from the search above; a "done" record matches neither and falls
  // back to the first one listed.
  if (found == transitions.end())
    found = std::ranges::find(transitions, step.action, &ext::Transition::action);
  if (found == transitions.end()) return std::unexpected(core::invalid_input(kNoTransition));
  // The transition's own permission is asked for if it names one, else the list's edit permission.
  // This stands before the fields are written, so an actor without access changes nothing.
  TAVORO_TRY(require_ext_access(books, list.installed, "xrTransition",
                                found->perm ? *found->perm : list.type.permissions.edit));
  // Filled in while the record is still in its old state. If this fails, the step ends here and
  // the move is not tried.
  if (step.set) TAVORO_TRY(set_record_fields(books, run, id, *step.set));
  TAVORO_TRY(transition_xr_record(
      books, id, *found,
      XrTransitionCause{.note = std::nullopt, .decision_id = std::nullopt, .run_id = run.run_id}));
  return record_reply(books, id);
}

// The notice's text with `{{record.<key>}}` filled in from the run's record;
// a key the record lacks leaves nothing.
std::string notice_text(const RunState& run, std::string_view text) {
  // With no = "A7" in the record, "Bill {{record.no}} due" becomes "Bill A7 due": the text before
  // the braces is copied, the value added, and the search goes on after the closing pair.
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("{{", at);
    // A missing opening pair is carried over into close, so the one test below covers both a text
    // with no more placeholders and one left unclosed.
    const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open + 2, close - open - 2);
    // Any other name is dropped along with its braces. Spaces count, so "{{ record.no }}" leaves
    // nothing either.
    if (name.starts_with("record.")) {
      const std::string key(name.substr(7));
      const auto found = run.start.record.find(key);
      if (found != run.start.record.end()) {
        // Text goes in without its JSON quotes; other values go in as JSON, so 3 gives 3 and a
        // null gives the word null.
        out += found->is_string() ? found->get<std::string>() : found->dump();
      }
    }
    at = close + 2;
  }
  // The tail after the last closed placeholder, including an unclosed "{{" just as it was typed.
  out.append(text.substr(at));
  return out;
}

// A notice of the run in the Home feed, for the recipients listed.
core::Result<core::Json> post_notice(BooksContext& books, const RunState& run, const core::Json& to,
                                     const std::string& text) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string to_text = TAVORO_TRY(compact_json_text(to));
  // Eight values are bound in column order, and the ninth column, hlc, comes from the stamp
  // expression. The insert relies on the sync context row being there, since a select over no rows
  // inserts none.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO ext_notices(id,run_id,ext_id,workflow_id,record_id,to_json,"
                         "text,created_at,hlc) SELECT ?,?,?,?,?,?,?,?," +
                             next_stamp_sql("NULL") + " FROM tavoro_sync_context WHERE singleton=1",
                         {id, run.run_id, run.start.installed->ext_id, run.start.workflow->id,
                          sql_optional_text(run.start.record_id), to_text, text, now}));
  return core::Json{{"id", id}, {"text", text}};
}

core::Result<core::Json> run_notify(BooksContext& books, const RunState& run,
                                    const ext::Notify& notify) {
  core::Json to = core::Json::array();
  for (const ext::Recipient& recipient : notify.to) {
    core::Json one = core::Json::object();
    // Parts that are not set are left out instead of stored as null, so a recipient given by role
    // alone becomes {"role":"clerk"}.
    const auto put = [&one](std::string_view key, const std::optional<std::string>& value) {
      if (value) one[std::string(key)] = *value;
    };
    put("role", recipient.role);
    put("person", recipient.person);
    put("employee", recipient.employee);
    put("managerOf", recipient.manager_of);
    put("creator", recipient.creator);
    to.push_back(std::move(one));
  }
  return post_notice(books, run, to, notice_text(run, notify.text));
}

// The op behind a notify step has no engine method to call: a call of it
// posts the notice with no recipients named, for the whole Home feed.
core::Result<core::Json> call_notify(BooksContext& books, const RunState& run,
                                     const core::Json& body) {
  const auto text = body.find("text");
  // A missing text, one that is not a string and an empty one all get the same refusal.
  if (text == body.end() || !text->is_string() || text->get_ref<const std::string&>().empty())
    return std::unexpected(core::missing_value(kNoticeText));
  // The text is posted as it stands. Unlike run_notify, this path does not go through notice_text,
  // so a "{{record.no}}" in it is not filled in.
  return post_notice(books, run, core::Json::array(), text->get<std::string>());
}

// Gives nothing for JSON that is not a string, for text that is no decimal and for a decimal with
// no minor units. money_over_limits takes that as no limit set.
std::optional<std::int64_t> money_minor(const core::Json& text) {
  if (!text.is_string()) return std::nullopt;
  const std::optional<ext::ExactDecimal> decimal =
      ext::decimal_from_text(text.get_ref<const std::string&>());
  if (!decimal) return std::nullopt;
  const auto minor = core::minor_units_of(*decimal);
  return minor ? std::optional<std::int64_t>(*minor) : std::nullopt;
}

// Checked inside the run's write, before the call.
core::Status check_run_value(BooksContext& books, RunState& run, std::int64_t value) {
  // With 300 moved by earlier steps and 250 in this call, 550 is what the limits see. A sum that
  // add_amounts cannot give ends the step with its error.
  const std::int64_t moved = TAVORO_TRY(core::add_amounts(run.value_minor, value));
  const std::optional<std::string_view> over = TAVORO_TRY(money_over_limits(books, run, moved));
  if (over) return std::unexpected(ext_refusal(ExtRefusalCode::BudgetExceeded, *over));
  // Stored after both limits have passed, so a refused call leaves the sum at its old value.
  run.value_minor = moved;
  return {};
}

core::Result<core::Json> run_call(BooksContext& books, RunState& run, const ext::Step& step) {
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  if (services == nullptr || services->call_operation == nullptr)
    return std::unexpected(core::internal_error(kServiceMissing));
  // A step without args sends an empty object.
  const core::Json body = TAVORO_TRY(step_fields(books, run, step.args.value_or(ext::JsonMap{})));
  if (*step.call == kNotifyOp) return call_notify(books, run, body);
  if (services->call_facts != nullptr) {
    const WorkflowCallFacts facts = TAVORO_TRY(services->call_facts(*step.call, body));
    // The facts are asked for with the very body that will be sent, and the limits are checked on
    // them before the call, so a refusal comes before any money has moved.
    if (moves_money(facts)) TAVORO_TRY(check_run_value(books, run, facts.value_minor));
  }
  const core::Json reply = TAVORO_TRY(services->call_operation(books, *step.call, body));
  // Takes off the outer wrapping: {"data":{"id":"b1"}} is kept as {"id":"b1"}, which lets
  // record_of_ref find the id in a later step.
  return reply.contains("data") ? reply["data"] : reply;
}

core::Result<core::Json> run_step(BooksContext& books, RunState& run, const ext::Step& step) {
  const std::optional<ext::StepKind> kind = ext::step_kind(step);
  if (!kind) return std::unexpected(core::invalid_input(kNoAction));
  switch (*kind) {
    case ext::StepKind::Branch: {
      const ext::ExprValue holds =
          TAVORO_TRY(evaluate_expression(books, run, step.branch->condition));
      // Nothing but a Boolean true takes the then side. A null, a number 1 or a text "true" goes
      // to else without an error.
      const bool taken = holds.kind == ext::ExprValueKind::Boolean && holds.boolean;
      // The nested steps write to the same run, so a step after the branch can refer to their
      // results.
      TAVORO_TRY(run_steps(books, run, taken ? step.branch->then_steps : step.branch->else_steps));
      return core::Json{{"taken", taken ? "then" : "else"}};
    }
    case ext::StepKind::Call:
      return run_call(books, run, step);
    case ext::StepKind::Create:
      return run_create(books, run, *step.create);
    case ext::StepKind::Transition:
      return run_transition(books, run, *step.transition);
    case ext::StepKind::Set: {
      const std::string id = TAVORO_TRY(record_of_ref(run, step.set->record));
      TAVORO_TRY(set_record_fields(books, run, id, step.set->fields));
      return record_reply(books, id);
    }
    case ext::StepKind::Submit: {
      const std::string id = TAVORO_TRY(record_of_ref(run, step.submit->record));
      const XrRecord record = TAVORO_TRY(submit_xr_by_id(books, id));
      return xr_record_reply(record);
    }
    case ext::StepKind::Notify:
      return run_notify(books, run, *step.notify);
  }
  return std::unexpected(core::invalid_input(kNoAction));
}

// The words go into the trace. A step with no action gives "none" here instead of an error,
// because its event is pushed before run_step refuses it.
const char* step_kind_word(const ext::Step& step) {
  const std::optional<ext::StepKind> kind = ext::step_kind(step);
  if (!kind) return "none";
  switch (*kind) {
    case ext::StepKind::Branch:
      return "branch";
    case ext::StepKind::Call:
      return "call";
    case ext::StepKind::Create:
      return "create";
    case ext::StepKind::Transition:
      return "transition";
    case ext::StepKind::Set:
      return "set";
    case ext::StepKind::Submit:
      return "submit";
    case ext::StepKind::Notify:
      return "notify";
  }
  return "none";
}

}  // namespace

// Gives the words for the limit that is broken, or nothing when both hold. An error means the
// check itself could not be made.
core::Result<std::optional<std::string_view>> money_over_limits(BooksContext& books,
                                                                const RunState& run,
                                                                std::int64_t moved) {
  const std::optional<ext::WorkflowLimits>& limits = run.start.workflow->limits;
  // Reaching the limit is allowed: with a limit of 500, a sum of 500 passes and 501 is refused.
  if (const auto limit = limits ? money_minor(core::Json(limits->value)) : std::nullopt;
      limit && moved > *limit) {
    return kOverRunLimit;
  }
  const auto cap = run.bound.find(kDailyValueCap);
  if (const auto daily = cap == run.bound.end() ? std::nullopt : money_minor(*cap)) {
    // Event by event: a run retried on a later day posts on that day, and a
    // run given its OK on two devices apart posted twice. What a lost claim
    // wrote was undone with its money.
    const std::int64_t earlier = TAVORO_TRY(query_count(
        books.connection,
        "SELECT COALESCE(SUM(e.value_minor),0) AS n FROM ext_run_events e "
        "JOIN ext_runs r ON r.id=e.run_id LEFT JOIN doc_claims c ON c.id=e.claim_id "
        "WHERE e.day=? AND e.status='done' AND r.ext_id=? AND COALESCE(c.standing,'won')<>'lost'",
        {run.today, run.start.installed->ext_id}));
    // The earlier sum covers the day's done events across the extension's runs; an event with no
    // claim counts as won. With 900 done, a cap of 1000 and 150 moved, 1050 is over, while 100
    // moved would just fit.
    const std::int64_t today = TAVORO_TRY(core::add_amounts(earlier, moved));
    if (today > *daily) return kOverDailyCap;
  }
  return std::nullopt;
}

// The event is dropped when the session keeps no trace.
void push_ext_trace_event(BooksContext& books, core::Json event) {
  WorkflowSession& session = books.state<WorkflowSession>();
  if (session.workflow_trace) session.workflow_trace->push_back(std::move(event));
}

core::Status run_steps(BooksContext& books, RunState& run, const std::vector<ext::Step>& steps) {
  for (const ext::Step& step : steps) {
    // This and the next line are set before the step runs, so that after an early return they
    // describe the step that failed. For a failure inside a branch, that is the nested step with
    // its own on_error.
    run.current_step = step.id;
    run.failure_is_todo = step.on_error.value_or(ext::OnError::Todo) == ext::OnError::Todo;
    // Pushed ahead of the step, so a step that fails is in the trace as well.
    push_ext_trace_event(books,
                         {{"run", run.run_id}, {"step", step.id}, {"kind", step_kind_word(step)}});
    core::Json result = TAVORO_TRY(run_step(books, run, step));
    // Kept after success alone. A later step with the same id replaces the earlier result.
    run.step_results[step.id] = std::move(result);
  }
  return {};
}

}  // namespace tavoro::db
