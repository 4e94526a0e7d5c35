/*
 * Checks each record type's states, transitions and approval rules against one another. For a type
 * with states, one pass first derives the reached, approved and decision states and the undo
 * action names; the transition, state list, bypass and approval checks then all read these sets.
 * Findings go to the context under pointers built from list positions, and checking continues
 * after them, so one type can give several. The sets are built from the initial state and the
 * transitions, not from the state list, so they can hold names the list lacks.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ext/validate/flow/flow_checks.hpp"
#include "ext/validate/flow/flow_parts.hpp"

namespace tavoro::ext {
namespace {

bool holds(std::span<const std::string> states, std::string_view state) {
  return std::ranges::find(states, state) != states.end();
}

// What the checks of one state machine derive once.
struct StateSets {
  std::set<std::string> reached;
  std::set<std::string> approved;  // entered by approvals
  std::set<std::string> decision;  // left by approvals
  // Holds action names, not transitions: every transition whose action is named here counts as an
  // undo.
  std::set<std::string> undo_actions;
};

StateSets state_sets_of(const States& states) {
  StateSets sets;
  for (const Transition& transition : states.transitions) {
    if (transition.undo_action) sets.undo_actions.insert(*transition.undo_action);
    if (transition.by != TransitionBy::Approvals) continue;
    sets.approved.insert(transition.to);
    for (std::string& from : from_states(transition)) sets.decision.insert(std::move(from));
  }
  // Every transition counts, undo transitions too. Each pass reaches at least
  // one more state or is the last, so there are at most as many passes as
  // transitions.
  sets.reached.insert(states.initial);
  // Passes repeat because transitions may be listed in any order. With initial A and the list B to
  // C, A to B, the first pass reaches only B and the second reaches C.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Transition& transition : states.transitions) {
      if (sets.reached.contains(transition.to)) continue;
      const auto from = from_states(transition);
      if (std::ranges::any_of(from,
                              [&](const std::string& s) { return sets.reached.contains(s); })) {
        sets.reached.insert(transition.to);
        grew = true;
      }
    }
  }
  return sets;
}

bool is_undo(const StateSets& sets, const Transition& transition) {
  return sets.undo_actions.contains(transition.action);
}

void check_transitions(ValidationContext& context, const RecordType& record, const StateSets& sets,
                       const std::string& states_pointer) {
  const States& states = *record.states;
  for (std::size_t k = 0; k < states.transitions.size(); ++k) {
    const Transition& transition = states.transitions[k];
    const std::string pointer = states_pointer + "/transitions/" + std::to_string(k);
    const std::vector<std::string> from = from_states(transition);
    for (const std::string& state : from) {
      if (!holds(states.list, state))
        context.add(FindingCode::RefUnresolved, pointer + "/from", state);
    }
    if (!holds(states.list, transition.to)) {
      context.add(FindingCode::RefUnresolved, pointer + "/to", transition.to);
    }
    if (transition.perm && transition.by) {
      context.add(FindingCode::TransitionByConflict, pointer + "/by", transition.action);
    }
    if (transition.by == TransitionBy::Approvals && !record.approval) {
      context.add(FindingCode::ApprovalShape, pointer + "/by",
                  "`" + transition.action + "` is by approvals but the type has no approval");
    }
    if (!transition.undo_action) {
      // What a workflow did unattended must be undoable by a person.
      if (transition.by == TransitionBy::Workflow && !is_undo(sets, transition)) {
        // An undo transition is exempt, or each undo would in turn need an undo of its own.
        context.add(FindingCode::MissingUndo, pointer + "/undoAction", transition.action);
      }
      continue;
    }
    const Transition* undo = find_transition(states, *transition.undo_action);
    // The undo must leave the state this transition enters and return to one of the states it
    // starts from. For a transition from open or held to closed, an undo from closed to open is
    // enough; it need not cover held.
    const bool undoes = undo && holds(from_states(*undo), transition.to) && holds(from, undo->to);
    if (!undoes) {
      context.add(FindingCode::UndoTransitionMismatch, pointer + "/undoAction", transition.action);
    }
  }
}

void check_state_list(ValidationContext& context, const RecordType& record, const StateSets& sets,
                      const std::string& states_pointer) {
  const States& states = *record.states;
  for (std::size_t k = 0; k < states.list.size(); ++k) {
    const std::string& state = states.list[k];
    const std::string pointer = states_pointer + "/list/" + std::to_string(k);
    if (!sets.reached.contains(state)) {
      context.add(FindingCode::UnreachableState, pointer, state);
      // A state that is never reached gets this finding only, not a dead end as well.
      continue;
    }
    // Undo transitions count as a way out, and so does a transition back to the same state.
    const bool way_out = std::ranges::any_of(
        states.transitions, [&](const Transition& t) { return holds(from_states(t), state); });
    if (!holds(states.terminal, state) && !way_out) {
      context.add(FindingCode::DeadEndState, pointer, state);
    }
  }
  if (states.terminal.empty()) {
    context.add(FindingCode::NoTerminal, states_pointer + "/terminal", record.type);
  }
}

// True for a state one transition before a decision, such as a draft that can be submitted. Undo
// transitions count here too.
bool leads_into_decision(const States& states, const StateSets& sets, const std::string& state) {
  return std::ranges::any_of(states.transitions, [&](const Transition& t) {
    return sets.decision.contains(t.to) && holds(from_states(t), state);
  });
}

// States a record reaches once approved without passing a decision again:
// what is edited there was never seen by the approver.
std::set<std::string> post_approval_states(const States& states, const StateSets& sets) {
  // Say draft goes to pending by submit, pending to approved by approvals, approved to paid, and
  // approved back to draft. The walk starts at approved and takes paid; draft is refused because
  // it leads into pending. The result is approved and paid.
  std::set<std::string> taken;
  std::vector<std::string> pending;
  const auto take = [&](const std::string& state) {
    // A refused state is neither kept nor followed, so whatever lies only behind a new decision
    // stays out of the result.
    if (sets.decision.contains(state) || leads_into_decision(states, sets, state)) return;
    // Queued only on first insertion, which ends the walk when transitions form a cycle.
    if (taken.insert(state).second) pending.push_back(state);
  };
  for (const std::string& state : sets.approved) take(state);
  while (!pending.empty()) {
    // Taken out of the list before the loop, since take can push to pending and move its elements.
    const std::string state = std::move(pending.back());
    pending.pop_back();
    for (const Transition& transition : states.transitions) {
      if (!is_undo(sets, transition) && holds(from_states(transition), state)) take(transition.to);
    }
  }
  return taken;
}

void check_approval(ValidationContext& context, const RecordType& record, const StateSets& sets,
                    const std::string& record_pointer, const std::string& states_pointer) {
  const States& states = *record.states;
  const Approval& approval = *record.approval;
  if (sets.approved.empty()) {
    context.add(FindingCode::ApprovalShape, record_pointer + "/approval",
                "no `by: approvals` transition");
  }
  const Transition* submit = find_transition(states, approval.submit_action);
  // Submitting must be a transition with no `by` at all, and it must land in a state that
  // approvals leave; otherwise no decision would follow it.
  if (!submit || submit->by || !sets.decision.contains(submit->to)) {
    context.add(FindingCode::ApprovalSubmitMismatch, record_pointer + "/approval/submitAction",
                approval.submit_action);
  }
  std::vector<std::string> material;
  for (const Field& field : record.fields) {
    if (field.material && !field.system) material.push_back(field.key);
  }
  // Without material fields there is nothing an edit after approval could change unseen, so
  // editable states need no check.
  if (material.empty()) return;
  const std::set<std::string> after_approval = post_approval_states(states, sets);
  for (std::size_t k = 0; k < states.editable_in.size(); ++k) {
    const std::string& state = states.editable_in[k];
    if (!after_approval.contains(state)) continue;
    context.add(FindingCode::ApprovedDetailEditable,
                states_pointer + "/editableIn/" + std::to_string(k),
                joined_texts(material, ", ") + " in " + state);
  }
}

void check_record_states(ValidationContext& context, const RecordType& record,
                         const std::string& record_pointer) {
  // Having no states is allowed by itself; only an approval makes them necessary.
  if (!record.states) {
    if (record.approval) {
      context.add(FindingCode::ApprovalShape, record_pointer + "/approval",
                  "approvals need states");
    }
    return;
  }
  const States& states = *record.states;
  const std::string states_pointer = record_pointer + "/states";
  if (!holds(states.list, states.initial)) {
    context.add(FindingCode::RefUnresolved, states_pointer + "/initial", states.initial);
  }
  const auto listed = [&](std::span<const std::string> entries, std::string_view word) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (holds(states.list, entries[k])) continue;
      context.add(FindingCode::RefUnresolved,
                  states_pointer + "/" + std::string(word) + "/" + std::to_string(k), entries[k]);
    }
  };
  listed(states.terminal, "terminal");
  listed(states.editable_in, "editableIn");
  // Derived even when some names above were unresolved, so the later checks still run on what the
  // transitions say.
  const StateSets sets = state_sets_of(states);
  check_transitions(context, record, sets, states_pointer);
  check_state_list(context, record, sets, states_pointer);
  for (std::size_t k = 0; k < states.transitions.size(); ++k) {
    const Transition& transition = states.transitions[k];
    // A state entered by approvals may be entered otherwise only by an undo. If approve leads from
    // pending to approved, a second transition from draft to approved by a person or workflow is
    // reported.
    if (!sets.approved.contains(transition.to) || transition.by == TransitionBy::Approvals ||
        is_undo(sets, transition)) {
      continue;
    }
    context.add(FindingCode::ApprovalBypassPath,
                states_pointer + "/transitions/" + std::to_string(k), transition.to);
  }
  // Comes after the bypass check, which applies to types without an approval too.
  if (record.approval) check_approval(context, record, sets, record_pointer, states_pointer);
}

}  // namespace

void check_state_machines(ValidationContext& context) {
  const auto& records = context.manifest.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    check_record_states(context, records[i], "/records/" + std::to_string(i));
  }
}

}  // namespace tavoro::ext
