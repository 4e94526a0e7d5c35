/*
 * Checks the derived capabilities and the binding check against the shared fleet manifest. The
 * first test pins down everything a whole manifest produces, the second edits the trip type step
 * by step to reach the discard and decision rules, and the third runs check_binding with different
 * bindings and grants. The expected values depend on the order and content of the fixture, so a
 * change to fleet_manifest shows up here.
 */
#include "ext/package/block_capabilities.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/manifest_hash.hpp"
#include "ext/package/binding_check.hpp"
#include "ext/testing/fleet_manifest.hpp"

namespace tavoro::ext {
namespace {

using K = RecordOpKind;

// Builds an op from its parts so that whole ops can be compared. writes follows from the kind, and
// major keeps its default of 1.
RecordOp expected_op(std::string name, std::string type, std::string permission, K kind,
                     std::optional<std::string> event, std::optional<std::string> action = {}) {
  RecordOp op;
  op.name = std::move(name);
  op.record_type = std::move(type);
  op.permission = std::move(permission);
  op.action = std::move(action);
  op.event = std::move(event);
  op.kind = kind;
  op.writes = kind != K::Get && kind != K::List;
  return op;
}

TEST(BlockCapabilities, WhatAWholeManifestAdds) {
  const Manifest manifest = testing::fleet_manifest();
  // Only pay is given a number, so the other workflow has to fall back to 1.
  const BlockCapabilities capabilities = build_op_capabilities(manifest, {{"pay", 3}});
  EXPECT_EQ(capabilities.block_id, "x.fleet");
  // Compared with a freshly computed hash rather than a fixed text, so editing the fixture does
  // not break this line.
  EXPECT_EQ(capabilities.manifest_hash, manifest_sha256(manifest).value());
  EXPECT_EQ(capabilities.catalogue, 44U);
  EXPECT_EQ(capabilities.required_blocks, (std::vector<std::string>{"purchases"}));
  EXPECT_EQ(capabilities.permissions,
            (std::vector<std::string>{"x.fleet.view", "x.fleet.edit", "x.fleet.approve"}));
  // "*" is every declared permission; undeclared ones are dropped, repeats kept once.
  EXPECT_EQ(capabilities.role_grants,
            (std::map<std::string, std::vector<std::string>>{
                {"clerk", {"x.fleet.edit", "x.fleet.view"}},
                {"owner", {"x.fleet.approve", "x.fleet.edit", "x.fleet.view"}}}));

  const std::string trip = "x.fleet.trip";
  const std::string vehicle = "x.fleet.vehicle";
  const std::string edit = "x.fleet.edit";
  const std::string view = "x.fleet.view";
  // Vector equality also checks the order: the built-in ops of a type come first, then its
  // transitions, then the next type. The approve and reject actions are missing because approvals
  // perform them, though they do appear among the decisions below.
  EXPECT_EQ(
      capabilities.ops,
      (std::vector<RecordOp>{
          expected_op("x.fleet.trip.create", trip, edit, K::Create, "x.fleet.trip.created@1"),
          expected_op("x.fleet.trip.update", trip, edit, K::Update, "x.fleet.trip.updated@1"),
          expected_op("x.fleet.trip.get", trip, view, K::Get, {}),
          expected_op("x.fleet.trip.list", trip, view, K::List, {}),
          expected_op("x.fleet.trip.discard", trip, edit, K::Discard, "x.fleet.trip.discarded@1"),
          expected_op("x.fleet.trip.send", trip, "x.fleet.approve", K::Transition,
                      "x.fleet.trip.transitioned@1", "send"),
          expected_op("x.fleet.trip.send_again", trip, edit, K::Transition,
                      "x.fleet.trip.transitioned@1", "send_again"),
          expected_op("x.fleet.trip.close", trip, edit, K::Transition,
                      "x.fleet.trip.transitioned@1", "close"),
          expected_op("x.fleet.vehicle.create", vehicle, edit, K::Create,
                      "x.fleet.vehicle.created@1"),
          expected_op("x.fleet.vehicle.update", vehicle, edit, K::Update,
                      "x.fleet.vehicle.updated@1"),
          expected_op("x.fleet.vehicle.get", vehicle, view, K::Get, {}),
          expected_op("x.fleet.vehicle.list", vehicle, view, K::List, {}),
          expected_op("x.fleet.vehicle.discard", vehicle, edit, K::Discard,
                      "x.fleet.vehicle.discarded@1"),
      }));

  // ASSERT rather than EXPECT, because front on an empty vector would be undefined.
  ASSERT_EQ(capabilities.approvals.size(), 1U);
  const TypeApproval& approval = capabilities.approvals.front();
  EXPECT_EQ(approval.label_one, "Trip");
  EXPECT_EQ(approval.amount_field, "total");
  // The submit transition's own permission wins over the type's edit.
  EXPECT_EQ(approval.submit_permission, "x.fleet.approve");
  EXPECT_EQ(approval.material_fields, (std::vector<std::string>{"total"}));
  EXPECT_EQ(approval.decisions,
            (std::map<std::string, std::string>{{"approved", "approve"}, {"rejected", "reject"}}));

  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(capabilities.workflow_keys.size(), 2U);
  EXPECT_EQ(capabilities.workflow_keys[0].run_key, "x.fleet/remind@1");
  EXPECT_EQ(capabilities.workflow_keys[0].order, 2U);
  EXPECT_EQ(capabilities.workflow_keys[0].trigger.kind, TriggerKind::DateReached);
  EXPECT_EQ(capabilities.workflow_keys[1].run_key, "x.fleet/pay@3");
  EXPECT_EQ(capabilities.workflow_keys[1].number, 3U);
  EXPECT_EQ(capabilities.workflow_keys[1].trigger.kind, TriggerKind::ApprovalDecided);

  // created_at is what an export gets when it names no date field.
  EXPECT_EQ(capabilities.exports,
            (std::vector<ExportEntry>{{trip, view, "created_at"}, {vehicle, view, "bought"}}));
  EXPECT_EQ(capabilities.menu_views,
            (std::vector<NavEntry>{{"Trips", "trips", view, Place::Stock}}));

  std::set<std::string> calls;
  called_ops(manifest.workflows[1].steps, calls);
  EXPECT_EQ(calls, (std::set<std::string>{"bills.create@1"}));
}

// Each stage edits the same manifest and builds again, so later stages see the earlier edits.
TEST(BlockCapabilities, DiscardTransitionsAndDecisions) {
  Manifest manifest = testing::fleet_manifest();
  // A reference into the manifest, so the edits below change what is built. It stays valid only
  // while manifest.records is not resized.
  RecordType& trip = manifest.records.front();
  Transition discard;
  // A transition may start from one state or from a list of them; this one uses the single form
  // and the next one the list.
  discard.from = std::string("draft");
  discard.action = "discard";
  discard.to = "done";
  trip.states->transitions.push_back(discard);
  // A second note-taking decision out of the same state is not the rejection.
  Transition returned;
  returned.from = std::vector<std::string>{"sent"};
  returned.action = "return";
  returned.to = "draft";
  returned.by = TransitionBy::Approvals;
  returned.note = true;
  trip.states->transitions.push_back(returned);
  // Lists the trip ops as name and event, with a dash for an op that emits none.
  const auto names = [](const BlockCapabilities& capabilities) {
    std::vector<std::string> out;
    for (const RecordOp& op : capabilities.ops) {
      if (op.record_type == "x.fleet.trip") out.push_back(op.name + " " + op.event.value_or("-"));
    }
    return out;
  };
  const auto by_hand = build_op_capabilities(manifest, {});
  // The discard now comes last, as a transition emitting transitioned, and the built-in one after
  // list is gone. The return action has no op because approvals perform it.
  EXPECT_EQ(names(by_hand), (std::vector<std::string>{
                                "x.fleet.trip.create x.fleet.trip.created@1",
                                "x.fleet.trip.update x.fleet.trip.updated@1",
                                "x.fleet.trip.get -",
                                "x.fleet.trip.list -",
                                "x.fleet.trip.send x.fleet.trip.transitioned@1",
                                "x.fleet.trip.send_again x.fleet.trip.transitioned@1",
                                "x.fleet.trip.close x.fleet.trip.transitioned@1",
                                "x.fleet.trip.discard x.fleet.trip.transitioned@1",
                            }));
  // Both reject and return take a note and leave sent; the one declared first is kept.
  EXPECT_EQ(by_hand.approvals.front().decisions.at("rejected"), "reject");

  // Index 5 is the discard pushed above, behind the five transitions of the fixture; adding or
  // removing one there moves it. Once approvals perform the discard, the type has no discard op of
  // either kind, leaving seven of the eight.
  trip.states->transitions[5].by = TransitionBy::Approvals;
  const auto by_approvals = build_op_capabilities(manifest, {});
  EXPECT_EQ(names(by_approvals).size(), 7U);
  EXPECT_EQ(names(by_approvals).back(), "x.fleet.trip.close x.fleet.trip.transitioned@1");

  // Without its submit transition, an approval has no decision state and the
  // submit permission is the type's edit.
  trip.approval->submit_action = "nothing";
  const auto unsent = build_op_capabilities(manifest, {});
  EXPECT_TRUE(unsent.approvals.front().decisions.empty());
  EXPECT_EQ(unsent.approvals.front().submit_permission, "x.fleet.edit");
}

TEST(BindingCheck, RequiredSlotsAndTheActivatorsGrants) {
  Manifest manifest = testing::fleet_manifest();
  // The last scope names no op in the catalogue, so it must not lead to a finding in any of the
  // cases below.
  manifest.scopes = {"bills.create@1", "approvals.list@1", "nothing.here@1"};
  const auto catalogue = load_catalogue({});
  // The catalogue is dereferenced in the lambda, so a failed load has to stop the test.
  ASSERT_TRUE(catalogue);
  // Starts from an empty list on each call and renders a finding as code, pointer and message. The
  // grants are held by value, so the span passed on stays valid during the check.
  const auto codes = [&](const SlotBindings& bindings, std::vector<std::string> grants) {
    std::vector<Finding> findings;
    check_binding(findings, manifest, *catalogue, bindings, grants);
    std::vector<std::string> out;
    for (const Finding& finding : findings) {
      out.push_back(std::string(finding.code()) + " " + finding.pointer + " " + finding.message);
    }
    return out;
  };
  // The expected messages come from new_finding itself, so rewording a finding does not break the
  // test; only the detail passed in is fixed here.
  const std::string unbound = new_finding(FindingCode::SlotUnbound, "", "approvers").message;
  const std::string gap =
      new_finding(FindingCode::PermissionGap, "", "purchases.edit (for bills.create@1)").message;
  const std::vector<std::string> all{"purchases.edit", "approvals.approve"};
  EXPECT_EQ(codes({}, all), (std::vector<std::string>{"SLOT_UNBOUND /slots/0 " + unbound}));
  // A slot bound to null or to an empty text counts as unbound, the same as one missing from the
  // map.
  EXPECT_EQ(codes({{"approvers", nullptr}}, all).size(), 1U);
  EXPECT_EQ(codes({{"approvers", ""}}, all).size(), 1U);
  EXPECT_TRUE(codes({{"approvers", 0}}, all).empty());
  EXPECT_TRUE(codes({{"approvers", false}}, all).empty());
  // The grant purchases.edit.x is a near miss that a prefix match would wrongly accept.
  EXPECT_EQ(codes({{"approvers", "r"}}, {"approvals.approve", "purchases.edit.x"}),
            (std::vector<std::string>{"PERMISSION_GAP /scopes/0 " + gap}));
}

}  // namespace
}  // namespace tavoro::ext
