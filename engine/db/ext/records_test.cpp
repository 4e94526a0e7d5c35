// Extension records through the engine entry, on a block installed through the
// install history: numbering, repeated creates, unique values, masked identity
// details, steps, approval and the state replayed from the standing history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/sync/claims.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/testing/record_fixture.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::shop_order;

// Drives the books through named engine calls: ok gives a call's reply and refusal gives its
// "CODE: message" text, after which SQL reads show what was or was not written. Where no call
// reaches a situation, a test sets it up by writing rows directly, such as a taken number, a lost
// claim or a removed install. After such a write the derived state is stale until
// rebuild_xr_derived or a ruling replays it. The last two tests skip the entry and check the
// display and input conversions of single fields.
class RecordsTest : public test_support::DispatchTest {
 protected:
  // The base set-up comes first because the install needs the books it prepares. A failed ASSERT
  // here keeps the test body from running, so no test goes on without the list.
  void SetUp() override {
    DispatchTest::SetUp();
    const auto installed = test_support::install_shop_block(books());
    ASSERT_TRUE(installed) << installed.error().message;
  }

  // Goes through ok, so it fits only creates that must succeed; a create expected to fail passes
  // shop_order to refusal instead.
  core::Json create(std::string_view id, std::string_view ref) {
    return ok("xrCreate", {shop_order(id, ref)});
  }

  // Gives text, not a number, so counts are compared with "0" or "1". Several rows come back
  // joined by "; ", which lets the same helper check whole histories.
  std::string count(std::string_view sql) { return rows_text(sql); }

  // Replaces the session's actor for the rest of the test. The new actor holds the view and edit
  // permissions, so a refusal that follows is due to the different id and not to missing rights.
  void sign_in(std::string id) {
    books().session_actor = core::Actor{.id = std::move(id),
                                        .name = "Clerk",
                                        .via = {},
                                        .role = std::nullopt,
                                        .permissions = {"ext.use", "x.shop.view", "x.shop.edit"},
                                        .branch_ids = std::nullopt};
  }
};

TEST_F(RecordsTest, ACreateIsAnsweredOnceAndNumberedPastANumberAlreadyTaken) {
  const core::Json first = create("o1", "A-1");
  EXPECT_EQ(first["number"], "ORD-0001");
  EXPECT_EQ(first["state"], "draft");
  EXPECT_EQ(first["fields"]["amount"], "1250.50");
  // The same creator repeating the call gets the record as it is, even with
  // other fields, and nothing is written.
  core::Json again = shop_order("o1", "changed");
  EXPECT_EQ(ok("xrCreate", {again})["fields"]["ref"], "A-1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ext.record.created'"), "1");
  EXPECT_EQ(create("o2", "A-2")["number"], "ORD-0002");
  // Two creates have used 1 and 2, so 3 would be next. Moving o2 onto ORD-0003 makes the following
  // create skip to ORD-0004; ORD-0002, which no record holds any more, is not given out again.
  exec("UPDATE xr_records SET number='ORD-0003' WHERE id='o2'");
  EXPECT_EQ(create("o3", "A-3")["number"], "ORD-0004");
  // Another creator, or another list, may not take the id.
  sign_in("member-2");
  EXPECT_EQ(refusal("xrCreate", {shop_order("o1", "A-9")}),
            "CONFLICT: This record id is already used by another record.");
  // No record is called o.1, so this is a refusal of the id's form alone: the dot is all that sets
  // it apart from o1.
  EXPECT_EQ(refusal("xrCreate", {shop_order("o.1", "A-9")}),
            "INVALID_INPUT: Use a ULID for the record id");
}

TEST_F(RecordsTest, AUniqueValueIsRefusedWhileItsHolderLivesAndFreedByDiscard) {
  create("o1", "AB  12");
  // Uniqueness ignores case, outer spaces and the length of inner gaps: "AB  12" and " ab 12"
  // count as one value.
  EXPECT_EQ(refusal("xrCreate", {shop_order("o2", " ab 12")}),
            "INVALID_INPUT: Reference: another record already uses this");
  EXPECT_EQ(ok("xrDiscard", {"o1", "typed twice"})["discarded"], true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM xr_unique"), "0");
  // The very value refused above is accepted once o1 no longer holds it, and the holder's row now
  // names o2.
  create("o2", " ab 12");
  EXPECT_EQ(count("SELECT record_id FROM xr_unique"), "o2");
  EXPECT_EQ(count("SELECT v_text FROM xr_index WHERE record_id='o2'"), "ab 12");
  // A discarded record refuses changes and is answered as it is when
  // discarded again.
  EXPECT_EQ(refusal("xrUpdate", {core::Json{{"id", "o1"}, {"fields", {{"amount", "1"}}}}}),
            "TRANSITION_REFUSED: This record was discarded.");
  EXPECT_EQ(ok("xrDiscard", {"o1"})["discarded"], true);
}

TEST_F(RecordsTest, AMaskedIdentityValueSentBackKeepsTheStoredOne) {
  core::Json order = shop_order("o1", "A-1");
  order["fields"]["id_no"] = " 12345678 ";
  // The second line leaves out its quantity, which is allowed; each line becomes its own xr_lines
  // row.
  order["fields"]["items"] = {{{"name", "Flour"}, {"qty", "1.5"}}, {{"name", "Salt"}}};
  const core::Json created = ok("xrCreate", {order});
  // The mask shows only the last three digits, while the stored input keeps the full number,
  // trimmed of its spaces.
  EXPECT_EQ(created["fields"]["id_no"], "\u2022\u2022\u2022 678");
  EXPECT_EQ(created["fields"]["items"][0]["qty"], "1.50");
  EXPECT_EQ(count("SELECT COUNT(*) FROM xr_lines WHERE record_id='o1'"), "2");
  // Sends back the mask exactly as the reply showed it, next to a real change. Storing it
  // literally would destroy the number, so the stored input is read below to see that 12345678
  // survived.
  const core::Json updated = ok(
      "xrUpdate", {core::Json{{"id", "o1"},
                              {"fields", {{"id_no", "\u2022\u2022\u2022 678"}, {"amount", "5"}}}}});
  EXPECT_EQ(updated["fields"]["amount"], "5.00");
  EXPECT_EQ(count("SELECT json_extract(input_json,'$.id_no') FROM xr_records"), "12345678");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ext.record.updated' AND "
                  "json_extract(detail,'$.fields[0]')='amount'"),
            "1");
  // A new record has no stored value for the mask to stand for, so here the same text is refused.
  core::Json masked = shop_order("o2", "A-2");
  masked["fields"]["id_no"] = "\u2022\u2022\u2022 678";
  EXPECT_EQ(refusal("xrCreate", {masked}), "INVALID_INPUT: Enter the full value");
}

TEST_F(RecordsTest, AStepIsTakenOnlyFromItsOwnStatesAndApprovalsStepsOnlyByApprovals) {
  create("o1", "A-1");
  // Expects a refusal for each step and returns its text; a step that succeeded would not fit this
  // helper.
  const auto step = [this](std::string_view action) {
    return refusal("xrTransition", {core::Json{{"id", "o1"}, {"action", action}}});
  };
  // Three different reasons from draft: close belongs to the list but not to this state, approve
  // is reserved for approvals, and ship is unknown to the list. None of them leaves a row in the
  // history.
  EXPECT_EQ(step("close"), "TRANSITION_REFUSED: This step is not available for this record now.");
  EXPECT_EQ(step("approve"), "TRANSITION_REFUSED: This step needs a second person's OK.");
  EXPECT_EQ(step("ship"), "TRANSITION_REFUSED: This step is not part of this list.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM xr_transitions"), "0");
}

TEST_F(RecordsTest, SubmittingSendsTheRecordToApprovalWhichTakesItsApprovalsStep) {
  create("o1", "A-1");
  const core::Json submitted = ok("xrSubmit", {"o1"});
  // No policy applies, so the approval is given at once and moves the record.
  EXPECT_EQ(submitted["state"], "approved");
  EXPECT_EQ(submitted["autoApproved"], true);
  // The submit step carries no decision, shown as "-", while the approve step's decision id begins
  // with "auto:". Ordering by hlc lists the steps in the order they were taken.
  EXPECT_EQ(count("SELECT action||' '||COALESCE(substr(decision_id,1,5),'-') FROM xr_transitions "
                  "ORDER BY hlc"),
            "submit -; approve auto:");
  EXPECT_EQ(refusal("xrUpdate", {core::Json{{"id", "o1"}, {"fields", {{"amount", "1"}}}}}),
            "TRANSITION_REFUSED: This record can't be edited in its current state.");
  EXPECT_EQ(refusal("xrSubmit", {"o1"}),
            "TRANSITION_REFUSED: This record can't be sent for approval now.");
}

TEST_F(RecordsTest, UnderAPolicyTheDecisionTakesTheApprovalsStepItNames) {
  // The list's own policy, as its activation would turn its template into one.
  exec(
      "INSERT INTO approval_policies(id,doc_kind,min_amount,steps,allow_self,active) "
      "VALUES('p-1','x.shop.order',0,'[{\"kind\":\"role\",\"id\":\"Owner\"}]',1,1)");
  create("o1", "A-1");
  create("o2", "A-2");
  // With an active policy for x.shop.order the records wait in submitted, where the test above
  // went straight to approved.
  EXPECT_EQ(ok("xrSubmit", {"o1"})["state"], "submitted");
  EXPECT_EQ(ok("xrSubmit", {"o2"})["state"], "submitted");
  // A rejection takes the approvals step that asks for a note, with the
  // decision's note; an approval the one that does not.
  EXPECT_EQ(ok("decideApproval", {"x.shop.order", "o1", false, "Too dear"})["status"], "rejected");
  EXPECT_EQ(ok("decideApproval", {"x.shop.order", "o2", true, nullptr})["status"], "approved");
  // The rejection returns o1 to draft rather than to a state of its own.
  EXPECT_EQ(ok("xrGet", {"o1"})["state"], "draft");
  const core::Json approved = ok("xrGet", {"o2"});
  EXPECT_EQ(approved["state"], "approved");
  EXPECT_EQ(approved["autoApproved"], false);
  // Joining on the decision id leaves out the submit steps, so just the two steps taken by
  // decisions remain, each tied to a real approvals row.
  EXPECT_EQ(count("SELECT t.record_id||' '||t.action||' '||COALESCE(t.note,'-') FROM "
                  "xr_transitions t JOIN approvals a ON a.id=t.decision_id ORDER BY t.record_id"),
            "o1 reject Too dear; o2 approve -");
}

TEST_F(RecordsTest, AnUpdateThatChangesNothingWritesNothing) {
  create("o1", "A-1");
  const std::string clocks = count("SELECT input_clock_json FROM xr_records");
  // Both values differ from the stored ones only in spelling: " A-1 " trims to A-1 and 1250.5 is
  // the same amount as 1250.50. The comparison therefore has to follow normalising, or the clocks
  // would move.
  ok("xrUpdate", {core::Json{{"id", "o1"}, {"fields", {{"ref", " A-1 "}, {"amount", "1250.5"}}}}});
  EXPECT_EQ(count("SELECT input_clock_json FROM xr_records"), clocks);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ext.record.updated'"), "0");
  EXPECT_EQ(refusal("xrUpdate", {core::Json{{"id", "o1"},
                                            {"fields", core::Json::object()},
                                            {"dims", {{"branch", "b-1"}}}}}),
            "INVALID_INPUT: This list does not keep that branch, department or project");
  // State changes only through steps; accepting it as a field would let an edit bypass approval.
  EXPECT_EQ(refusal("xrUpdate", {core::Json{{"id", "o1"}, {"fields", {{"state", "approved"}}}}}),
            "INVALID_INPUT: state is kept by Tavoro");
}

TEST_F(RecordsTest, AStepWrittenUnderALostClaimDropsOutOfTheRebuiltState) {
  create("o1", "A-1");
  // A person's step into the submit state is a submission.
  ok("xrTransition", {core::Json{{"id", "o1"}, {"action", "submit"}}});
  EXPECT_EQ(ok("xrGet", {"o1"})["state"], "approved");
  // Changing the standing by SQL does not touch the derived state, so the rebuild below is what
  // brings the loss into effect.
  exec("UPDATE doc_claims SET standing='lost' WHERE id IN (SELECT claim_id FROM xr_transitions)");
  ASSERT_TRUE(write_transaction(
      books(), [](BooksContext& inner) { return rebuild_xr_derived(inner, "o1"); }));
  const core::Json after = ok("xrGet", {"o1"});
  // With neither the submit nor the approve step counting, the replay ends where a new record
  // starts.
  EXPECT_EQ(after["state"], "draft");
  EXPECT_EQ(count("SELECT data_json FROM xr_derived"), "{}");
  // The history itself is kept as it was.
  EXPECT_FALSE(sql_execute(db(), "DELETE FROM xr_transitions"));
}

TEST_F(RecordsTest, StepsOfAClaimTheRulingFindsLostNoLongerCount) {
  // Sync is turned on before the record is made, so the claims of its steps begin as pending and
  // await a ruling.
  ok("syncTurnOn", {test_support::turn_on_json(false)});
  create("o1", "A-1");
  ok("xrSubmit", {"o1"});
  EXPECT_EQ(count("SELECT DISTINCT standing FROM doc_claims"), "pending");
  // Another device's change of the record is the head the space confirmed.
  exec("INSERT INTO sync_heads(key,head) VALUES('" + sync_head_key("c2VjcmV0", "xr:o1") +
       "','other')");
  // The confirmed head, other, is not the one these claims were made on, so the ruling marks them
  // lost. No rebuild is called here: the ruling itself has to bring the state back to draft.
  ok("syncRule", {});
  EXPECT_EQ(count("SELECT DISTINCT standing FROM doc_claims"), "lost");
  EXPECT_EQ(ok("xrGet", {"o1"})["state"], "draft");
}

TEST_F(RecordsTest, ARecordWhoseListLeftTheDeviceKeepsOnlyItsStoredInput) {
  core::Json order = shop_order("o1", "A-1");
  order["fields"]["items"] = {{{"name", "Flour"}}};
  ok("xrCreate", {order});
  // Takes away the list's definition but leaves the record's row, so the rebuild must succeed
  // without knowing the fields.
  exec("DELETE FROM ext_installs");
  ASSERT_TRUE(write_transaction(
      books(), [](BooksContext& inner) { return rebuild_xr_derived(inner, "o1"); }));
  EXPECT_EQ(count("SELECT COALESCE(state,'none')||' '||data_json FROM xr_derived"), "none {}");
  // Adding the two counts gives 0 only when the index and the lines are both empty.
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM xr_index)+(SELECT COUNT(*) FROM xr_lines)"), "0");
  EXPECT_EQ(refusal("xrGet", {"o1"}), "NOT_FOUND: That list is not installed in these books.");
}

TEST_F(RecordsTest, StoredAmountsAreShownAsDecimalText) {
  ext::Field money;
  money.type = ext::FieldType::Money;
  ext::Field quantity;
  quantity.type = ext::FieldType::Quantity;
  ext::Field scaled = quantity;
  scaled.scale = 1;
  // Money is stored in hundredths, so 5 shows as 0.05, and quantity in thousandths, so 1234 shows
  // as 1.234. Without a scale, trailing zeros are dropped (2000 gives 2); a scale of 1 keeps one
  // decimal (2.0). Stored text where a number belongs shows as null.
  const struct {
    // A reference, so the fields above must outlive the table.
    const ext::Field& field;
    core::Json stored;
    core::Json shown;
  } cases[] = {{money, 5, "0.05"},    {money, -5, "-0.05"},   {money, 100, "1.00"},
               {money, "5", nullptr}, {quantity, 2000, "2"},  {quantity, 1234, "1.234"},
               {scaled, 2000, "2.0"}, {scaled, -1500, "-1.5"}};
  for (const auto& c : cases)
    EXPECT_EQ(xr_display_value(c.field, c.stored), c.shown) << c.stored.dump();
}

TEST_F(RecordsTest, EachFieldValueIsCheckedAgainstItsType) {
  const XrList list = *load_ext_list(books(), "x.shop.order");
  // Returns a copy, so changing the phone pattern below leaves the list alone. The key must exist,
  // as the result of the search is dereferenced unchecked.
  const auto field = [&list](std::string_view key) {
    return *std::ranges::find(list.type.fields, key, &ext::Field::key);
  };
  ext::Field phone = field("ref");
  phone.pattern = ext::TextPattern::PhoneKe;
  struct Case {
    // Held by value, because the field helper returns temporaries that a reference would outlive.
    ext::Field field;
    core::Json sent;
    std::string expected;  // the kept value's JSON, or the refusal's message
  };
  // Accepted values show the stored form: "1250" becomes 125000 hundredths and a quantity of "2"
  // becomes 2000 thousandths, while a phone number keeps its spaces. The quantity detail refuses
  // the third decimal of 1.255 instead of rounding it, and a JSON number is refused for money even
  // when its value would fit.
  const Case cases[] = {
      {field("amount"), "1250", "125000"},
      {field("amount"), "-0.05", "-5"},
      {field("amount"), "1,250", "Amount: check the amount"},
      {field("amount"), 1250, "Amount: send money as a decimal string"},
      {field("items").fields[1], "1.255", "Quantity: check the quantity"},
      {field("items").fields[1], "2", "2000"},
      {phone, "0 712 345 678", "\"0 712 345 678\""},
      {phone, "0212345678", "Reference: check the format"},
      {field("ref"), "tab\there", "Reference: the text is too long"},
      {field("items"), core::Json::array({{{"qty", "1"}}}),
       "Items: a line is missing a required detail"},
      {field("items"), core::Json::array({{{"name", "Salt"}, {"colour", "red"}}}),
       "Items: a line has an unknown detail"},
  };
  for (const Case& c : cases) {
    const auto checked = check_xr_field_values(books(), c.field, c.sent, false);
    // Folds both outcomes into one string; dump keeps the quotes of kept text, which is why the
    // phone case expects them.
    EXPECT_EQ(checked ? checked->dump() : checked.error().message, c.expected) << c.sent.dump();
  }
}

}  // namespace
}  // namespace tavoro::db
