// An approval's state as each reader is handed it, for every built-in kind:
// what tells of the document is read with its kind's record classes, which are
// never less than the kind's own view grant reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/class_reads.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/bound_methods.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Masks approval replies for every built-in kind under many sets of grants, and compares each
// member with what that reader should get. The readers are the built-in roles plus a few hand-made
// sets, and full_state supplies the reply that is masked. Most expectations ask
// caller_reads_classes, the same check the masks use, so they test which members are withheld; the
// last test pins what the classes themselves ask for. Each test puts a session actor on the shared
// context, and clearing it makes the caller the owner.
std::vector<std::vector<std::string>> reader_grants() {
  std::vector<std::vector<std::string>> found;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    found.emplace_back(role.grants.begin(), role.grants.end());
  }
  // This reader has the sensitive HR grant but no payroll grant, and the next has payroll without
  // the sensitive one, so a record needing both classes is tried with each half missing.
  found.push_back({"hr.view", "hr.sensitive", "approvals.approve"});
  found.push_back({"hr.view", "payroll.view", "approvals.approve"});
  found.push_back({});
  return found;
}

// Fills the optional members so that a withheld one differs from what was there. The policy is
// left out and serializes as null, which looks the same masked or not.
ApprovalState full_state(std::string_view kind) {
  ApprovalState state;
  // A warning is needed here: an empty list would look the same before and after masking.
  state.warnings = {"The final dues changed"};
  state.doc_kind = kind;
  state.doc_id = "d-1";
  // The digit marks don't alter the value, which is the one integer 3282052.
  state.amount = 32'820'52;
  state.branch_id = "b-1";
  state.submission_id = "s-1";
  state.status = ApprovalStatus::PendingApproval;
  state.requester_id = "m-2";
  state.note = "Agreed with the owner";
  state.label = "Exit: Wanjiru";
  state.routing_note = "Sent to HR";
  return state;
}

// Spells out the rule for members that stay whatever the reader's classes: being named in one of
// three lists is enough.
bool stays(std::string_view key) {
  for (const AuditMember& member : kApprovalStandingMembers) {
    if (member.key == key) return true;
  }
  for (const std::string_view member : kApprovalDocumentMembers) {
    if (member == key) return true;
  }
  for (const std::string_view member : kApprovalReaderMembers) {
    if (member == key) return true;
  }
  return false;
}

class ApprovalReplyMaskTest : public test_support::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    install_domain_sides();
  }
};

TEST_F(ApprovalReplyMaskTest, WhatTellsOfTheDocumentNeedsItsKindsClasses) {
  for (const ApprovalKind& kind : builtin_approval_kinds()) {
    const FieldClasses record = approval_record_classes(kind.kind);
    const Json full = serialize_approval_state(full_state(kind.kind));
    for (const std::vector<std::string>& grants : reader_grants()) {
      ctx->session_actor = core::Actor{"m1", "Wanjiku", {}, {}, grants, {}};
      const bool reads = caller_reads_classes(*ctx, record);
      Json reply = full;
      mask_approval_state_reply(*ctx, reply);
      // Walks the full reply's keys rather than the masked one's, so a member the mask dropped
      // would read as null, and fail where its value or an empty list is due.
      for (const auto& [key, value] : full.items()) {
        const bool kept = stays(key) || reads;
        const Json masked = value.is_array() ? Json::array() : Json(nullptr);
        EXPECT_EQ(reply[key], kept ? value : masked) << kind.kind << " " << key;
      }
    }
    // With no session actor the caller is the owner, whose reply must come back unchanged.
    ctx->session_actor.reset();
    Json owners = full;
    mask_approval_state_reply(*ctx, owners);
    EXPECT_EQ(owners, full) << kind.kind;
  }
}

// A decision's row hands each declared member to a reader of its classes, and
// a member the declaration does not name to no member at all.
TEST_F(ApprovalReplyMaskTest, AHistoryRowHandsEachMemberOnlyToAReaderOfItsClasses) {
  for (const ApprovalKind& kind : builtin_approval_kinds()) {
    const FieldClasses record = approval_record_classes(kind.kind);
    Json full = {{"unDeclared", "told"}};
    for (const AuditMember& member : kApprovalHistoryMembers) full[member.key] = "told";
    // Set after the loop, which may have written "told" here: the mask takes the record's classes
    // from this member, so it has to name a real kind.
    full["docKind"] = kind.kind;
    for (const std::vector<std::string>& grants : reader_grants()) {
      ctx->session_actor = core::Actor{"m1", "Wanjiku", {}, {}, grants, {}};
      Json row = full;
      mask_approval_history_row(*ctx, row);
      for (const AuditMember& member : kApprovalHistoryMembers) {
        // A member's classes are worked out for this record's kind, so the same member can be open
        // in one kind's row and withheld in another's.
        const bool reads = caller_reads_classes(*ctx, member.classes.for_record(record));
        EXPECT_EQ(row[member.key], reads ? full[member.key] : Json(nullptr))
            << kind.kind << " " << member.key;
      }
      EXPECT_EQ(row["unDeclared"], Json(nullptr)) << kind.kind;
    }
    ctx->session_actor.reset();
    Json owners = full;
    mask_approval_history_row(*ctx, owners);
    Json declared = full;
    // Even the owner's row loses the undeclared member, so the expected row is the full one with
    // that member nulled.
    declared["unDeclared"] = nullptr;
    EXPECT_EQ(owners, declared) << kind.kind;
  }
}

// The person named on a step reads the document, but a sum of pay only with
// payroll.view; a bill's amount is no one's pay.
TEST_F(ApprovalReplyMaskTest, TheNamedApproverReadsASumOfPayOnlyWithPayrollView) {
  for (const ApprovalKind& kind : builtin_approval_kinds()) {
    const bool of_pay = approval_record_classes(kind.kind).has(FieldClass::Pay);
    const Json full = serialize_approval_state(full_state(kind.kind));
    for (const std::vector<std::string>& grants : reader_grants()) {
      ctx->session_actor = core::Actor{"m1", "Wanjiku", {}, {}, grants, {}};
      Json reply = full;
      mask_named_approver_reply(*ctx, reply);
      // Two things must hold before a sum is withheld: the kind's record is of pay, and the reader
      // lacks the pay class. In all other cases the whole reply is expected as it was.
      const bool withheld = of_pay && !caller_reads_classes(*ctx, FieldClass::Pay);
      for (const auto& [key, value] : full.items()) {
        const bool sum =
            std::ranges::find(kApprovalSumMembers, key) != std::end(kApprovalSumMembers);
        EXPECT_EQ(reply[key], withheld && sum ? Json(nullptr) : value) << kind.kind << " " << key;
      }
    }
  }
  ctx->session_actor.reset();
}

// A reader without the kind's view grant reads nothing of its document, and
// an exit's dues stay with pay.
TEST_F(ApprovalReplyMaskTest, ARecordsClassesAreAtLeastItsKindsViewGrant) {
  for (const ApprovalKind& kind : builtin_approval_kinds()) {
    // Holds every grant except the kind's own view grant, so a refusal below can come only from
    // that one missing.
    std::vector<std::string> all_but;
    for (const std::string_view grant : core::grant_names()) {
      if (grant != kind.view_grant) all_but.emplace_back(grant);
    }
    ctx->session_actor = core::Actor{"m1", "Wanjiku", {}, {}, all_but, {}};
    // The check is made for kinds whose view grant is one of these three; kinds viewed by another
    // grant are passed over.
    const bool field_grant = kind.view_grant == kHrViewGrant ||
                             kind.view_grant == kPayrollViewGrant ||
                             kind.view_grant == kHrSensitiveGrant;
    if (field_grant) {
      EXPECT_FALSE(caller_reads_classes(*ctx, approval_record_classes(kind.kind))) << kind.kind;
    }
  }
  // Both HR grants without payroll.view open a leave request but neither an exit nor overtime.
  ctx->session_actor = core::Actor{"m1", "Njeri", {}, {}, {"hr.view", "hr.sensitive"}, {}};
  EXPECT_FALSE(caller_reads_classes(*ctx, approval_record_classes("exit")));
  EXPECT_FALSE(caller_reads_classes(*ctx, approval_record_classes("overtime")));
  EXPECT_TRUE(caller_reads_classes(*ctx, approval_record_classes("leave_request")));
}

}  // namespace
}  // namespace tavoro::db
