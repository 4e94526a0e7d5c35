// Extension records held for approval through the one pair every "x." kind
// shares, over a stand-in source of records (the extension lists have not
// landed): the amount and fingerprint it describes, the transitions an outcome
// fires and the submission that sends a record.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/extension_record_approval.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;

// Drives submission, description and decision of extension records against an in-memory source
// that the tests edit directly. The fixture installs the source globally for the length of one
// test, so the engine code finds it without being handed it. A test sets the policy, adds a record
// and sends it, then reads back the approval status, the record's state and the log of transitions
// run. A record must be added before it is sent, and the policy must exist before a submission
// that is meant to wait.
constexpr std::string_view kKind = "x.orders";

// Records in memory, one type "x.orders": draft -submit-> waiting
// -approve-> accepted, waiting -reject-> draft unless `no_reject`.
class MemorySource final : public ExtensionRecordSource {
 public:
  // A missing record is a successful answer holding nothing, not an error; the caller turns it
  // into its own refusal, "This record no longer exists" in the last test.
  core::Result<std::optional<ExtensionRecord>> record(BooksContext&,
                                                      std::string_view id) const override {
    const auto found = records.find(std::string(id));
    if (found == records.end()) return std::nullopt;
    return found->second;
  }
  core::Result<std::optional<ExtensionRecordType>> record_type(
      BooksContext&, std::string_view type) const override {
    // Clearing `installed` hides the type while its records stay, which lets a test tell a list
    // that is gone from a record that is gone.
    if (type != kKind || !installed) return std::nullopt;
    return definition;
  }
  core::Status run_transition(BooksContext&, const ExtensionRecord& record,
                              std::string_view transition, const std::optional<std::string>& ref,
                              const std::optional<std::string>& note) const override {
    // The record's present state is not compared with the states the transition starts from, so a
    // refusal such as TRANSITION_REFUSED has to come from the caller.
    for (const ExtensionTransition& t : definition.transitions) {
      if (t.name == transition) records[record.id].state = t.to;
    }
    // Each run is logged as name, reference and note, with "-" for an absent one: an approval
    // without a note reads "accept auto:<submission id> -".
    runs.push_back(std::string(transition) + " " + ref.value_or("-") + " " + note.value_or("-"));
    return {};
  }
  core::Status check_submit_access(BooksContext&, const ExtensionRecord&) const override {
    if (refuse_access) return std::unexpected(core::no_permission("You cannot use this list"));
    return {};
  }

  // Mutable because the interface makes run_transition const, while here it has to move the record
  // and log the run.
  mutable std::map<std::string, ExtensionRecord> records;
  mutable std::vector<std::string> runs;
  ExtensionRecordType definition;
  bool installed = true;
  bool refuse_access = false;
};

class ExtensionRecordApprovalTest : public test_support::ApprovalTest<test_support::PurchaseTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    set_module("extensions", true);
    // "send" must match a transition's name below, and "total" a field of the record's input.
    source.definition.approval = ExtensionApprovalSection{"send", std::string("total")};
    // These rows decide what counts as material: with them a new title or line memo leaves an
    // approval pending, while a new line qty withdraws it.
    source.definition.fields = {
        {"title", false, {}}, {"total", true, {}}, {"lines", false, {"qty"}}};
    // Only "accept" and "decline" carry an outcome; "send" is found by its name. "decline" has to
    // stay last, because a test removes the rejection with pop_back.
    source.definition.transitions = {
        {"send", "submit", std::nullopt, {"draft"}, "waiting"},
        {"accept", "other", ApprovalStatus::Approved, {"waiting"}, "accepted"},
        {"decline", "other", ApprovalStatus::Rejected, {"waiting"}, "draft"},
    };
    install_extension_record_source(&source);
  }
  void TearDown() override {
    // The global pointer refers to a member of this fixture, so it is cleared before the fixture
    // is destroyed; otherwise the next lookup would follow a dangling pointer.
    install_extension_record_source(nullptr);
    ApprovalTest::TearDown();
  }

  void add(std::string id, Json input, std::string state = "draft") {
    // The id is copied, not moved, as it serves as both map key and record field. Adding an id
    // again replaces the earlier record.
    source.records[id] = ExtensionRecord{id,    std::string(kKind), "device-owner",  std::nullopt,
                                         false, std::move(input),   std::move(state)};
  }
  // One Finance step at any branch, with self-approval off. A minimum of 0 holds every record
  // these tests send under it.
  void policy_for(std::int64_t min_amount) {
    exec(
        "INSERT INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,allow_self,active) "
        "VALUES('orders','x.orders'," +
        std::to_string(min_amount) + ",NULL,'[{\"kind\":\"role\",\"id\":\"Finance\"}]',0,1)");
  }
  core::Result<ApprovalState> submit(std::string_view id) {
    return submit_extension_record(books(), id);
  }

  MemorySource source;
};

TEST_F(ExtensionRecordApprovalTest, TheAmountFieldIsComparedAsItsAbsoluteValue) {
  policy_for(1'000);
  struct Case {
    Json total;
    ApprovalStatus status;
  };
  // Against the minimum of 1'000, 500 falls below and is approved at once, -1'500 counts as 1'500
  // and waits, and a null total holds nothing back.
  const std::vector<Case> cases = {{Json(500), ApprovalStatus::Approved},
                                   {Json(-1'500), ApprovalStatus::PendingApproval},
                                   {Json(nullptr), ApprovalStatus::Approved}};
  int n = 0;
  for (const Case& one : cases) {
    // A fresh id for each case keeps one case's submission from answering for the next.
    const std::string id = "rec-" + std::to_string(++n);
    add(id, Json{{"title", "Order"}, {"total", one.total}});
    const auto state = submit(id);
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(state->status, one.status) << one.total.dump();
  }
  // Without an amount field every record goes to the policy's steps only when
  // the policy has no minimum.
  source.definition.approval->amount_field.reset();
  add("rec-none", Json{{"total", 9'999}});
  EXPECT_EQ(submit("rec-none").value().status, ApprovalStatus::Approved);
}

TEST_F(ExtensionRecordApprovalTest, OutcomesFireTheirTransitionsWithTheDecisionAsReference) {
  // With no policy the approval needs no step: the reference names the submission.
  add("rec-auto", Json{{"total", 10}});
  const ApprovalState automatic = submit("rec-auto").value();
  EXPECT_EQ(source.records["rec-auto"].state, "accepted");
  // Only the last run is compared, so this pins the approving transition and not the one that sent
  // the record.
  EXPECT_EQ(source.runs.back(), "accept auto:" + *automatic.submission_id + " -");

  policy_for(0);
  add("rec-1", Json{{"total", 10}});
  EXPECT_EQ(submit("rec-1").value().status, ApprovalStatus::PendingApproval);
  EXPECT_EQ(source.records["rec-1"].state, "waiting");
  // Sent again while pending: the record is not moved again.
  const std::size_t runs = source.runs.size();
  EXPECT_EQ(submit("rec-1").value().status, ApprovalStatus::PendingApproval);
  EXPECT_EQ(source.runs.size(), runs);
  const auto decided = decide(approver("m-fin", "Finance", {"approvals.approve"}), kKind, "rec-1",
                              false, "Too dear");
  ASSERT_TRUE(decided) << decided.error().message;
  EXPECT_EQ(source.records["rec-1"].state, "draft");
  // The reference between name and note is left unchecked, hence the two partial comparisons.
  EXPECT_TRUE(source.runs.back().starts_with("decline ")) << source.runs.back();
  EXPECT_TRUE(source.runs.back().ends_with(" Too dear")) << source.runs.back();

  // A type with no transition for the rejection keeps the record where it is.
  source.definition.transitions.pop_back();
  add("rec-2", Json{{"total", 10}});
  submit("rec-2").value();
  // The rejection itself still goes through; only the move of the record is left out, so it stays
  // in "waiting".
  EXPECT_EQ(code_of(decide(approver("m-fin", "Finance", {"approvals.approve"}), kKind, "rec-2",
                           false, "No")),
            "answered");
  EXPECT_EQ(source.records["rec-2"].state, "waiting");
}

TEST_F(ExtensionRecordApprovalTest, OnlyAMaterialChangeWithdrawsAPendingRecord) {
  policy_for(0);
  add("rec-1", Json{{"title", "Order"}, {"total", 10}, {"lines", {{{"qty", 1}, {"memo", "a"}}}}});
  submit("rec-1").value();
  // Reads the state afresh on each call. The edits below go straight into the map and tell the
  // engine nothing, so the withdrawal has to be noticed on reading.
  const auto status = [&] { return state(kKind, "rec-1")["status"].get<std::string>(); };
  source.records["rec-1"].input["title"] = "Renamed";
  source.records["rec-1"].input["lines"][0]["memo"] = "b";
  EXPECT_EQ(status(), "pending_approval");
  source.records["rec-1"].input["lines"][0]["qty"] = 2;
  EXPECT_EQ(status(), "withdrawn");
}

TEST_F(ExtensionRecordApprovalTest, ARecordThatCannotBeSentIsRefused) {
  add("rec-done", Json{{"total", 1}}, "accepted");
  // "send" starts only from "draft", and this record is already "accepted".
  EXPECT_EQ(submit("rec-done").error().code, "TRANSITION_REFUSED");
  EXPECT_EQ(submit("rec-404").error().message, "This record no longer exists");
  add("rec-1", Json{{"total", 1}});
  source.refuse_access = true;
  EXPECT_EQ(submit("rec-1").error().code, "NO_PERMISSION");
  // Access is refused before any transition runs, so the record has not moved.
  EXPECT_EQ(source.records["rec-1"].state, "draft");
  source.installed = false;
  // Access is still refused at this point, yet the missing list is what gets reported: that check
  // comes first.
  EXPECT_EQ(submit("rec-1").error().message, "This list is not installed");
  source.installed = true;
  source.definition.approval.reset();
  EXPECT_EQ(describe_extension_record(books(), "rec-1").error().message,
            "This list has no approvals");

  // Without a source no extension record exists: the kind is not registered.
  install_extension_record_source(nullptr);
  EXPECT_EQ(find_approval_handler(kKind).error().code, "APPROVAL_UNREGISTERED");
}

}  // namespace
}  // namespace tavoro::db
