// The trigger conflicts of switching an extension on, over installed
// extensions made by hand: which tasks start on one event, and which chains
// of tasks would keep starting each other.
#include "db/ext/install/trigger_conflicts.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace tavoro::db {
namespace {

// collect_causes turns the call into an After cause whose subject is the whole operation string.
// starts compares subjects character for character, so "bills.create@1" here only meets a listener
// spelled the same way, suffix included.
ext::Step call_step(std::string op) {
  ext::Step step;
  step.id = "call";
  step.call = std::move(op);
  return step;
}

// The field list stays empty because collect_causes reads nothing but the record type of a create
// step.
ext::Step create_step(std::string record) {
  ext::Step step;
  step.id = "make";
  step.create = ext::CreateStep{.record = std::move(record), .fields = {}};
  return step;
}

// The cause is the state the action leads to and not the action itself: in reopening_jobs, "send"
// becomes a RecordTransitioned cause with detail "sent". The record has to be "$record", as a
// transition on anything else adds no cause.
ext::Step move_step(std::string action) {
  ext::Step step;
  step.id = "move";
  step.transition = ext::TransitionStep{};
  step.transition->record = "$record";
  step.transition->action = std::move(action);
  return step;
}

// No action is named here. collect_causes takes it from the submit_action of the record type's
// approval, so this step counts only for a type that has both states and an approval.
ext::Step submit_step() {
  ext::Step step;
  step.id = "submit";
  step.submit = ext::SubmitStep{.record = "$record"};
  return step;
}

// The state is the one the record arrives in, to be matched against the `to` of a transition.
ext::Trigger transitioned(std::string record, std::string state) {
  ext::Trigger trigger;
  trigger.record = std::move(record);
  trigger.transitioned = std::move(state);
  return trigger;
}

// Leaving out the order gives a task that orders_tell_apart cannot separate from any other, since
// it needs an order on both sides.
ext::Workflow task(ext::Trigger trigger, ext::Step step, std::optional<std::uint32_t> order = {}) {
  ext::Workflow workflow;
  workflow.id = "task";
  workflow.label = "Task";
  workflow.trigger = std::move(trigger);
  workflow.steps = {std::move(step)};
  workflow.order = order;
  return workflow;
}

// A job sent for approval and reopened: "reopen" after it is sent, and
// submitting it again once it is open.
InstalledExtension reopening_jobs(ext::Step on_open) {
  InstalledExtension installed;
  installed.ext_id = "x.jobs";
  installed.enabled = true;
  installed.manifest.id = "x.jobs";
  ext::RecordType job;
  job.type = "x.jobs.job";
  job.states = ext::States{};
  job.states->initial = "open";
  job.states->list = {"open", "sent"};
  // collect_causes finds a transition by its action alone, so each action appears once: "send"
  // leads to "sent" and "reopen" leads back to "open".
  for (const auto& [from, action, to] :
       {std::tuple{"open", "send", "sent"}, std::tuple{"sent", "reopen", "open"}}) {
    ext::Transition transition;
    transition.from = std::string(from);
    transition.action = action;
    transition.to = to;
    job.states->transitions.push_back(std::move(transition));
  }
  // Without the approval, submit_step would add no cause and the submission case would end without
  // a loop.
  job.approval = ext::Approval{};
  job.approval->submit_action = "send";
  installed.manifest.records = {std::move(job)};
  // The first half of the circle is fixed: arriving in "sent" moves the job to "open". Whether the
  // circle closes depends on on_open, the step run on arriving in "open".
  ext::Workflow reopen = task(transitioned("x.jobs.job", "sent"), move_step("reopen"));
  reopen.id = "reopen";
  ext::Workflow resend = task(transitioned("x.jobs.job", "open"), std::move(on_open));
  resend.id = "resend";
  installed.manifest.workflows = {std::move(reopen), std::move(resend)};
  return installed;
}

ext::Trigger after(std::string op) {
  ext::Trigger trigger;
  trigger.after = std::move(op);
  return trigger;
}

ext::Trigger created(std::string record) {
  ext::Trigger trigger;
  trigger.record = std::move(record);
  trigger.created = true;
  return trigger;
}

// The id is copied into ext_id before it is moved into the manifest. The two extensions of a case
// need different ids, because the check skips an installed one that has the id of the one being
// switched on.
InstalledExtension extension(std::string id, ext::Workflow workflow, bool enabled = true) {
  InstalledExtension installed;
  installed.ext_id = id;
  installed.enabled = enabled;
  installed.manifest.id = std::move(id);
  installed.manifest.workflows = {std::move(workflow)};
  return installed;
}

// Repeats the code and text that check_trigger_conflicts returns; change both together.
const core::EngineError kLoop{"TRIGGER_LOOP",
                              "These automatic tasks would keep starting each other."};
const core::EngineError kAmbiguous{
    "ORDER_AMBIGUOUS",
    "Another feature's automatic task starts on the same event in the same order."};

TEST(TriggerConflicts, TasksThatStartEachOtherAcrossFeaturesAreALoop) {
  const struct {
    const char* name;
    InstalledExtension switching_on;
    InstalledExtension other;
    std::optional<core::EngineError> error;
  } cases[] = {
      {"two calls after each other",
       extension("x.a", task(after("bills.create@1"), call_step("invoices.create@1"))),
       extension("x.b", task(after("invoices.create@1"), call_step("bills.create@1"))), kLoop},
      {"two records made from each other",
       extension("x.a", task(created("x.a.trip"), create_step("x.b.note"))),
       extension("x.b", task(created("x.b.note"), create_step("x.a.trip"))), kLoop},
      {"a chain that ends", extension("x.a", task(created("x.a.trip"), create_step("x.b.note"))),
       extension("x.b", task(created("x.b.note"), call_step("notify.inApp@1"))), std::nullopt},
      {"a loop through a feature that is off",
       extension("x.a", task(after("bills.create@1"), call_step("invoices.create@1"))),
       extension("x.b", task(after("invoices.create@1"), call_step("bills.create@1")), false),
       std::nullopt},
      {"one event, no orders",
       extension("x.a", task(created("sales.invoice"), call_step("notify.inApp@1"))),
       extension("x.b", task(created("sales.invoice"), call_step("notify.inApp@1"))), kAmbiguous},
      {"one event, one order",
       extension("x.a", task(created("sales.invoice"), call_step("notify.inApp@1"), 1)),
       extension("x.b", task(created("sales.invoice"), call_step("notify.inApp@1"))), kAmbiguous},
      {"one event, the same order",
       extension("x.a", task(created("sales.invoice"), call_step("notify.inApp@1"), 1)),
       extension("x.b", task(created("sales.invoice"), call_step("notify.inApp@1"), 1)),
       kAmbiguous},
      {"one event, two orders",
       extension("x.a", task(created("sales.invoice"), call_step("notify.inApp@1"), 1)),
       extension("x.b", task(created("sales.invoice"), call_step("notify.inApp@1"), 2)),
       std::nullopt},
  };
  for (const auto& c : cases) {
    const InstalledExtension installed[] = {c.other};
    const core::Status status = check_trigger_conflicts(c.switching_on, installed, {});
    if (c.error) {
      // A status that holds success never equals an unexpected value, so a conflict that goes
      // unnoticed fails here too.
      EXPECT_EQ(status, std::unexpected(*c.error)) << c.name;
    } else {
      EXPECT_TRUE(status) << c.name;
    }
  }
}

// Nothing else is installed in these runs, so both tasks belong to the extension being switched on
// and the loop lies within one feature.
TEST(TriggerConflicts, ASubmissionStartsWhatListensForTheStateItLeadsTo) {
  EXPECT_EQ(check_trigger_conflicts(reopening_jobs(submit_step()), {}, {}), std::unexpected(kLoop));
  EXPECT_EQ(check_trigger_conflicts(reopening_jobs(move_step("send")), {}, {}),
            std::unexpected(kLoop))
      << "the same as the transition it causes";
  // The circle is cut: "sent" starts reopen, "open" starts resend, and no task listens for the
  // notification call.
  EXPECT_TRUE(check_trigger_conflicts(reopening_jobs(call_step("notify.inApp@1")), {}, {}));
}

}  // namespace
}  // namespace tavoro::db
