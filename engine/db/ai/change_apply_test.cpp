// The road of one change through the entry against a real book: proposed,
// applied and receipted; planned again when the books moved since its preview;
// failed with nothing kept when what it saved is not what the preview showed;
// one proposal per tool call; applied once however many callers race.
#include "db/ai/change_apply.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "changes/receipt_records.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/owner_policy.hpp"
#include "db/bank/testing/bank_fixture.hpp"
#include "db/base/testing/before_write_lock.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Money received into the bank for sales: one entry, two accounts.
Json till_takings(const std::string& bank, const std::string& sales, std::string_view date,
                  std::string_view amount) {
  // Direction "in" debits the bank account and credits the category, and the decimal text becomes
  // minor units: "250.00" adds 25000 to the bank and -25000 to sales.
  return Json{{"op", "transaction.create"}, {"date", date},
              {"accountId", bank},          {"amount", amount},
              {"direction", "in"},          {"categoryId", sales},
              {"details", "Till"},          {"amount_basis", "inclusive"}};
}

// The call id identifies the proposal. Sending the same id with the same content answers the
// stored change, and with other content it is a conflict, so a test that needs separate changes
// must pass separate ids.
Json change_save(std::string_view call_id, Json operations, std::string_view title = "Takings") {
  return Json{{"callId", call_id}, {"title", title}, {"operations", std::move(operations)}};
}

// Calls the methods by name through the entry, as the device's owner unless a test sets
// session_actor. A test that switches the actor has to reset it before it acts as the owner again.
class ChangeApplyTest : public test_support::BankTest {
 public:
  Json takings(std::string_view date = "2024-02-10", std::string_view amount = "250.00") {
    return till_takings(account("1020"), account("4000"), date, amount);
  }

  // Fails the test if the proposal is refused; the record it returns carries the id and preview
  // hash that apply() sends back.
  Json propose(std::string_view call_id, Json operations) {
    return ok("aiChangeSave", {change_save(call_id, std::move(operations))});
  }

  // Approves the preview held in the record passed in, not the latest one stored. Passing a record
  // read before the change went stale therefore sends the older hash, which the staleness test
  // relies on.
  Json apply(const Json& change, std::string_view mode = "tap") {
    return ok("aiChangeApply", {change["id"], change["previewHash"], Json(mode)});
  }

  // Reads the row instead of a reply, so it shows what was really kept after a refusal or a
  // rollback.
  std::string status_of(const Json& change) {
    return rows_text("SELECT status FROM ai_changesets WHERE id=?",
                     {change["id"].get<std::string>()});
  }
};

// Two operations with different dates and amounts, so that the order of the entries, the summed
// balances and the step numbers can each be told apart in the receipt.
TEST_F(ChangeApplyTest, AProposedChangeIsAppliedAndLeavesItsReceipt) {
  const Json proposed = propose("call-1", Json::array({takings(), takings("2024-03-05", "40.00")}));
  EXPECT_EQ(proposed["status"], "proposed");
  EXPECT_EQ(proposed["previewHash"].get<std::string>().size(), 64U);
  EXPECT_EQ(proposed["auto"], false);
  EXPECT_EQ(proposed["reviewed"], true);
  EXPECT_EQ(proposed["decidedAt"], nullptr);
  EXPECT_EQ(proposed["receipt"], nullptr);
  EXPECT_EQ(proposed["afterEffects"], Json::array());
  // Working out the preview runs the steps, yet none of their entries may remain until the change
  // is applied.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);

  const Json outcome = apply(proposed);
  EXPECT_EQ(outcome["code"], nullptr);
  EXPECT_EQ(outcome["message"], nullptr);
  const Json& change = outcome["change"];
  EXPECT_EQ(change["status"], "applied");
  EXPECT_EQ(change["decidedBy"], "device-owner");
  EXPECT_EQ(change["decidedAt"], test_support::kFixedNow);
  EXPECT_EQ(change["auto"], false);
  EXPECT_EQ(change["reviewed"], true);

  const Json& receipt = change["receipt"];
  // rows_text joins rows with "; " and columns with a space, which is why the expected texts here
  // and below are put together that way. Ordering by seq also checks that the receipt lists the
  // entries in the order the steps made them.
  const std::string entries = rows_text("SELECT id FROM entries ORDER BY seq");
  EXPECT_EQ(receipt["entryIds"].size(), 2U);
  EXPECT_EQ(
      receipt["entryIds"][0].get<std::string>() + "; " + receipt["entryIds"][1].get<std::string>(),
      entries);
  EXPECT_EQ(receipt["documents"], Json::array());
  // The later entry dates every balance.
  EXPECT_EQ(receipt["balancesAfter"].dump(),
            R"([{"accountId":")" + account("1020") +
                R"(","amount":29000,"asAt":"2024-03-05"},{"accountId":")" + account("4000") +
                R"(","amount":-29000,"asAt":"2024-03-05"}])");
  // Steps count from 0, so the record made by the second operation carries step 1. The balances
  // above are the sum of both: 25000 + 4000 = 29000 in the bank and the same amount negative in
  // sales.
  ASSERT_EQ(receipt["created"].size(), 2U);
  EXPECT_EQ(receipt["created"][1]["table"], "entries");
  EXPECT_EQ(receipt["created"][1]["step"], 1);

  // The internal half keeps what the undo works from.
  const auto stored = changes::read_applied(
      rows_text("SELECT receipt FROM ai_changesets WHERE id=?", {change["id"].get<std::string>()}));
  // The stored receipt is parsed separately because the reply shows only its public half. There is
  // one result, one undo and one undo group for each of the two steps.
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->results.size(), 2U);
  EXPECT_EQ(stored->undo.size(), 2U);
  EXPECT_EQ(stored->undo_groups.size(), 2U);
  EXPECT_TRUE(stored->guards.empty());
  // The audit row names both sides: the mode says a person tapped, while the attribution and via
  // say the assistant acted on the owner's behalf.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.changeId') AS c,"
                      "json_extract(detail,'$.mode') AS m,json_extract(detail,'$.attribution') AS "
                      "t,via AS v FROM audit_log WHERE action='ai.change.apply'"),
            change["id"].get<std::string>() + " tap AI on behalf of Owner ai");
}

// Follows one change through a changed account, an approval with the outdated hash, an approval
// with the new one and a repeated approval.
TEST_F(ChangeApplyTest, BooksThatMovedSinceThePreviewMakeTheChangeStale) {
  const Json proposed = propose("call-1", Json::array({takings()}));
  // What the step reads of an account it posts to. A posting of someone else's
  // on the same account is not: the preview shows what this change moves.
  post("2024-02-20", {{"6200", 500}, {"1020", -500}});
  // Renaming the sales account changes what the step reads, so planning again gives a different
  // hash.
  exec("UPDATE accounts SET name='Counter sales' WHERE code='4000'");
  const Json stale = apply(proposed);
  EXPECT_EQ(stale["code"], "STALE_PREVIEW");
  EXPECT_EQ(stale["message"], "The books changed. Review the new preview before approving.");
  EXPECT_EQ(stale["change"]["status"], "stale");
  EXPECT_NE(stale["change"]["previewHash"], proposed["previewHash"]);
  // The single entry is the one posted by hand above; the stale change added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);

  // The hash approved before is no longer the change's preview.
  const Json older = apply(proposed);
  // The code is the same as before but the message differs: here the approved hash is already
  // behind the stored preview, whereas the first time the stored preview itself was behind the
  // books.
  EXPECT_EQ(older["code"], "STALE_PREVIEW");
  EXPECT_EQ(older["message"], "Review the latest preview.");
  EXPECT_EQ(status_of(proposed), "stale");

  // Stale is not final. Approving the hash of the new preview applies the change, which brings the
  // count to two: the posting made by hand and this one.
  const Json applied = apply(stale["change"]);
  EXPECT_EQ(applied["code"], nullptr);
  EXPECT_EQ(applied["change"]["status"], "applied");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 2);
  // A repeated approval is answered as an ordinary outcome with a code, not as an error, and adds
  // no entry.
  EXPECT_EQ(apply(stale["change"])["code"], "ALREADY_APPLIED");
}

// How the books answer one method once the change's steps have run `after`
// times in this apply (the preview made again runs them once first).
struct Skew {
  // The reply to tamper with is picked by method name together with the number of steps run so
  // far, because the same method is called at several points of one apply.
  std::string_view method;
  int after = 0;
  bool refuse = false;  // else the reply or each of its elements gains a member
};

// Wraps the real calls so that a chosen reply differs from the preview. The returned calls keep
// references to skew and steps_run, so both must outlive them, and steps_run must start at zero
// for each apply.
PlannerCalls skewed_calls(const Skew& skew, int& steps_run) {
  const PlannerCalls& engine = assistant_planner_calls();
  return PlannerCalls{
      {[&skew, &steps_run, &engine](BooksContext& books, std::string_view method,
                                    std::span<const Json> args) -> core::Result<Json> {
         // The count goes up before it is compared, so a skew on recordMoney with `after` 3 hits
         // the third step itself, while one on another method hits the calls made between that
         // step and the next.
         if (method == "recordMoney") ++steps_run;
         const bool skewed = method == skew.method && steps_run == skew.after;
         // The refusal comes before the engine is called, so the refused step writes nothing; only
         // the steps before it have something to roll back.
         if (skewed && skew.refuse) {
           return std::unexpected(core::invalid_input("Refused at apply"));
         }
         core::Result<Json> reply = engine.call(books, method, args);
         // One extra member is enough to make a reply differ. Errors and plain values pass through
         // unchanged.
         if (skewed && reply && reply->is_array()) {
           for (Json& element : *reply) element["ghost"] = true;
         } else if (skewed && reply && reply->is_object()) {
           (*reply)["ghost"] = true;
         }
         return reply;
       },
       engine.context_reads},
      engine.require_module};
}

TEST_F(ChangeApplyTest, AnApplyThatDiffersFromThePreviewKeepsNothing) {
  // With two operations, planning again runs steps 1 and 2 and the real apply runs steps 3 and 4.
  // So listAccounts at 2 is read just before the real steps, recordMoney at 3 is the first real
  // step, listEntries at 4 is read after both, and a refusal at 4 strikes the second real step.
  const struct {
    const char* name;
    Skew skew;
    std::string code;
    std::string message;
    std::string status;
  } cases[] = {
      {"the accounts read before the steps",
       {"listAccounts", 2},
       "VERIFY_FAILED",
       "A precondition no longer matches the preview.",
       "failed"},
      {"what a step returned",
       {"recordMoney", 3},
       "VERIFY_FAILED",
       "The result did not match the approved preview. Nothing was applied.",
       "failed"},
      {"what the steps saved",
       {"listEntries", 4},
       "VERIFY_FAILED",
       "The saved records did not match the approved preview. Nothing was applied.",
       "failed"},
      // The first step's entry goes with the second step's refusal.
      {"a step refused", {"recordMoney", 4, true}, "INVALID_INPUT", "Refused at apply", "proposed"},
  };
  // A new call id for each case makes a new proposal; reusing one would answer the change an
  // earlier case had already marked failed.
  int call = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json proposed =
        propose("call-" + std::to_string(++call), Json::array({takings(), takings()}));
    // The proposal above went through the real calls, so counting starts with the apply itself.
    int steps_run = 0;
    const PlannerCalls skewed = skewed_calls(c.skew, steps_run);
    const std::vector<Json> args = {proposed["id"], proposed["previewHash"], Json("tap")};
    // The command is called directly because the skewed calls have to be handed in; the entry
    // would use its own.
    const auto reply = ai_change_apply_command(books(), skewed, args);
    // A mismatch is a successful reply, since marking the change failed has to be committed. A
    // refused step is an error, which rolls back everything and leaves the change proposed, so it
    // can be tried again.
    if (c.status == "failed") {
      ASSERT_TRUE(reply) << reply.error().message;
      EXPECT_EQ((*reply)["code"], c.code);
      EXPECT_EQ((*reply)["message"], c.message);
      EXPECT_EQ((*reply)["change"]["status"], "failed");
      EXPECT_EQ((*reply)["change"]["receipt"], nullptr);
      // Repeated through the entry with the real calls: a failed change stays closed even when the
      // books would now match its preview.
      EXPECT_EQ(refusal("aiChangeApply", args),
                "CONFLICT: Only a proposed or stale change can be applied.");
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().code + ": " + reply.error().message, c.code + ": " + c.message);
    }
    EXPECT_EQ(status_of(proposed), c.status);
    // Holds for the listEntries case too, where both entries had been written before the
    // difference was found.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
    // The audit row belongs to the same write as the entries, so it may not outlive them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ai.change.apply'"), 0);
  }
}

TEST_F(ChangeApplyTest, OneToolCallMakesOneProposal) {
  const Json operations = Json::array({takings()});
  const Json first = propose("call-1", operations);
  // The members are listed in another order with equal values. That must count as the same request
  // and answer the first proposal, not conflict with it.
  Json reordered = change_save("call-1", operations);
  reordered = Json{{"operations", reordered["operations"]},
                   {"title", reordered["title"]},
                   {"callId", reordered["callId"]}};
  const Json again = ok("aiChangeSave", {reordered});
  EXPECT_EQ(again["id"], first["id"]);
  EXPECT_EQ(again["previewHash"], first["previewHash"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 1);

  // The first two cases reuse "call-1" with different content and meet the stored proposal. The
  // last two are refused for their own content, before any stored proposal matters.
  const struct {
    const char* name;
    Json request;
    std::string refusal;
  } cases[] = {
      {"another title", change_save("call-1", operations, "Other"),
       "CONFLICT: This call already has a different proposal."},
      {"another amount", change_save("call-1", Json::array({takings("2024-02-10", "251.00")})),
       "CONFLICT: This call already has a different proposal."},
      {"no operation", change_save("call-2", Json::array()),
       "TOO_LARGE: Propose between 1 and 50 operations; split larger requests."},
      {"a blank call", change_save(" ", operations),
       "INVALID_INPUT: Enter a value within the allowed length."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("aiChangeSave", {c.request}), c.refusal) << c.name;
  }
  // Another member who repeats the owner's call id gets neither the proposal nor a conflict, only
  // the answer given for a change that does not exist.
  books().session_actor = test_support::member_actor({"money.view", "money.edit"});
  EXPECT_EQ(refusal("aiChangeSave", {change_save("call-1", operations)}),
            "NOT_FOUND: Change not found.");
  books().session_actor.reset();
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  // Reading the change back gives the same record the proposal answered, so the repeats and
  // refusals above altered nothing in it.
  EXPECT_EQ(ok("aiChangeGet", {first["id"]}), first);
}

TEST_F(ChangeApplyTest, TheChangeListHoldsTheActingUsersChangesUpToItsLimit) {
  const Json first = propose("call-1", Json::array({takings()}));
  const Json second = propose("call-2", Json::array({takings("2024-03-05", "40.00")}));
  const Json all = ok("aiChangeList", {});
  ASSERT_EQ(all.size(), 2U);
  // Compared as sets because the order of the two changes is not promised here. The limit of 1
  // below only has to keep the first of whatever order the full list had.
  EXPECT_EQ((std::set<std::string>{all[0]["id"], all[1]["id"]}),
            (std::set<std::string>{first["id"], second["id"]}));
  // A null limit means the same as leaving it out.
  EXPECT_EQ(ok("aiChangeList", {Json()}), all);
  EXPECT_EQ(ok("aiChangeList", {Json(1)}), Json::array({all[0]}));
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  // Whole numbers outside 1 to 200 are refused by the range check. A fraction, a negative number
  // or a text is refused earlier, while the argument is read, so 0 and -1 get different answers.
  const struct {
    Json limit;
    std::string refusal;
  } cases[] = {
      {Json(0), "TOO_LARGE: Choose a limit from 1 to 200."},
      {Json(201), "TOO_LARGE: Choose a limit from 1 to 200."},
      {Json(2.5), fields},
      {Json(-1), fields},
      {Json("5"), fields},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("aiChangeList", {c.limit}), c.refusal) << c.limit;
  // The list holds only the acting user's changes: another member gets an empty list, not a
  // refusal.
  books().session_actor = test_support::member_actor({"money.view"});
  EXPECT_EQ(ok("aiChangeList", {}), Json::array());
  books().session_actor.reset();
}

// Each refusal is tried on the same change, and the tap at the end succeeds with the original
// hash, which shows that none of them changed the status or the preview.
TEST_F(ChangeApplyTest, ARefusedTapOrAutomaticApplyLeavesTheChangeProposed) {
  const Json proposed = propose("call-1", Json::array({takings()}));
  const std::vector<Json> automatic = {proposed["id"], proposed["previewHash"], Json("auto")};
  EXPECT_EQ(refusal("aiChangeApply", automatic), "AI_CEILING: This change needs your approval.");
  EXPECT_EQ(refusal("aiChangeApply", {proposed["id"], proposed["previewHash"], Json("later")}),
            "INVALID_INPUT: " + std::string(core::kCheckFields));
  EXPECT_EQ(refusal("aiChangeApply", {proposed["id"], Json(5), Json("tap")}),
            "INVALID_INPUT: Enter a text value");
  EXPECT_EQ(refusal("aiChangeApply", {Json("nope"), proposed["previewHash"], Json("tap")}),
            "NOT_FOUND: Change not found.");
  books().session_actor = test_support::member_actor({"money.view", "money.edit"});
  EXPECT_EQ(refusal("aiChangeApply", {proposed["id"], proposed["previewHash"], Json("tap")}),
            "NOT_FOUND: Change not found.");
  // The assistant may not pass its own call off as a person's tap, even where it holds the
  // permission to edit money.
  books().session_actor = test_support::actor_via(core::ActorVia::assistant(), {"money.edit"});
  EXPECT_EQ(refusal("aiChangeApply", {proposed["id"], proposed["previewHash"], Json("tap")}),
            "AI_CEILING: Only the signed-in person can approve this change.");
  books().session_actor.reset();
  EXPECT_EQ(status_of(proposed), "proposed");
  // The mode is also accepted as an object whose single member names it, with the same effect as
  // the text "tap".
  const Json tapped =
      ok("aiChangeApply", {proposed["id"], proposed["previewHash"], Json{{"tap", nullptr}}});
  EXPECT_EQ(tapped["change"]["status"], "applied");
}

TEST_F(ChangeApplyTest, AChangeThePolicyAllowsAppliesWithoutATapAndAwaitsReview) {
  Json request = change_save("call-1", Json::array({takings()}));
  // The same takings proposed without typed messages are refused an automatic apply in the test
  // above; with what the person typed sent along, the change is allowed one.
  request["typedMessages"] = Json::array({"Record 250.00 of till takings"});
  const Json proposed = ok("aiChangeSave", {request});
  EXPECT_EQ(proposed["autoAllowed"], true);
  const Json applied = apply(proposed, "auto");
  EXPECT_EQ(applied["code"], nullptr);
  EXPECT_EQ(applied["change"]["auto"], true);
  // No person looked at the change before it was applied, so it waits for review, whereas a tapped
  // one counts as reviewed at once.
  EXPECT_EQ(applied["change"]["reviewed"], false);
}

TEST_F(ChangeApplyTest, APolicyThatCannotDecideRefusesProposalsAndFailsApplies) {
  // Proposed while the default policy still holds, because the policy stored below refuses new
  // proposals.
  const Json proposed = propose("call-1", Json::array({takings()}));
  AiOwnerPolicy policy = default_ai_policy();
  // With every mode list emptied the policy is still stored and found, but gives no decision for
  // any role.
  policy.default_role.modes.clear();
  for (AiRolePolicy& role : policy.roles) role.modes.clear();
  ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO meta(key,value) VALUES('ai.policy',?)",
                          {ai_policy_value(policy).dump()}));

  EXPECT_EQ(refusal("aiChangeSave", {change_save("call-2", Json::array({takings()}))}),
            "VERIFY_FAILED: The assistant policy needs review.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 1);
  EXPECT_EQ(refusal("aiChangeApply", {proposed["id"], proposed["previewHash"], Json("tap")}),
            "VERIFY_FAILED: The assistant policy needs review.");
  // The apply answers with an error, yet the failed mark is kept, unlike a refused step, which
  // leaves the change proposed.
  EXPECT_EQ(status_of(proposed), "failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
}

class ChangeApplyRaceTest : public test_support::SharedFileTest {};

// Two connections to one file approve the same preview at the same time from two threads.
// Whichever comes second must find the change applied and add nothing.
TEST_F(ChangeApplyRaceTest, TwoAppliesOfOneChangeApplyItOnce) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  ok(*first, "setupCompany", test_support::json_args(test_support::kBankSetup));
  const auto ids = query_all_rows(first->connection,
                                  "SELECT id FROM accounts WHERE code IN ('1020','4000') ORDER BY "
                                  "code");
  // Checked before the rows are indexed below; ordering by code puts the bank account first and
  // sales second.
  ASSERT_TRUE(ids && ids->size() == 2);
  const Json operation =
      till_takings(std::get<std::string>(ids->at(0).at("id")),
                   std::get<std::string>(ids->at(1).at("id")), "2024-02-10", "250.00");
  const Json proposed =
      ok(*first, "aiChangeSave", {change_save("call-1", Json::array({operation}))});
  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;

  const std::vector<Json> args = {proposed["id"], proposed["previewHash"], Json("tap")};
  // Each thread writes only its own slot and the slots are read after both joins, so no lock is
  // needed.
  std::vector<core::Result<Json>> replies(2, core::Result<Json>(Json()));
  std::thread one([&] { replies[0] = dispatch(*first, "aiChangeApply", args); });
  std::thread two([&] { replies[1] = dispatch(*second, "aiChangeApply", args); });
  one.join();
  two.join();

  // The one that loses may learn it as an outcome or as an error, depending on where it was
  // overtaken. Both are accepted as long as the code is ALREADY_APPLIED and exactly one apply
  // succeeds.
  int applied = 0;
  for (const auto& reply : replies) {
    if (reply && (*reply)["code"].is_null()) {
      ++applied;
    } else if (reply) {
      EXPECT_EQ((*reply)["code"], "ALREADY_APPLIED");
    } else {
      EXPECT_EQ(reply.error().code, "ALREADY_APPLIED") << reply.error().message;
    }
  }
  EXPECT_EQ(applied, 1);
  // Counted in the books as well, since two replies could look right while the entry was posted
  // twice.
  EXPECT_EQ(test_support::query_int(first->connection, "SELECT COUNT(*) FROM entries"), 1);
  EXPECT_EQ(test_support::query_int(
                first->connection, "SELECT COUNT(*) FROM audit_log WHERE action='ai.change.apply'"),
            1);
}

class ChangeApplyTwoWindowsTest : public test_support::OnBookFile<ChangeApplyTest> {};

// Two changes that void the same spending, each applied in a window of its
// own, the second's apply starting just as the first's commits: the second is
// planned again on the books as they then stand, and reverses nothing twice.
TEST_F(ChangeApplyTwoWindowsTest, AChangeAppliedJustAfterAConflictingOneIsRefused) {
  const std::string spend = post("2024-02-05", {{"6200", 10'000}, {"1020", -10'000}});
  // Both changes reverse the same entry and differ only in call id and reason, so each is valid
  // alone and they conflict only once one is applied.
  const auto voiding = [&](std::string_view call_id, std::string_view reason) {
    return propose(call_id,
                   Json::array({{{"op", "transaction.void"}, {"id", spend}, {"reason", reason}}}));
  };
  const Json proposed = voiding("call-1", "Entered twice");
  const Json wrong = voiding("call-2", "Wrong supplier");
  // The second proposal is news to the first's preview: its latest is approved.
  const Json twice = apply(proposed)["change"];
  ASSERT_EQ(twice["status"], "stale");
  auto other = another_window();
  ASSERT_TRUE(other) << other.error().message;
  // The hook runs when the other window is about to take its write lock, so the first change
  // commits after the second apply has begun but before it can write.
  test_support::BeforeWriteLock first(other->connection,
                                      [&] { EXPECT_EQ(apply(twice)["code"], nullptr); });
  const std::vector<Json> args = {wrong["id"], wrong["previewHash"], Json("tap")};
  const auto second = dispatch(*other, "aiChangeApply", args);
  // Without this the test could pass although the hook never fired and the two applies never
  // overlapped.
  EXPECT_TRUE(first.ran());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "This entry has already been reversed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE reverses_id='" + spend + "'"), 1);
  EXPECT_EQ(status_of(twice), "applied");
  // The refusal comes from planning the void again and is an error, so it rolls back and leaves
  // the second change proposed instead of failed.
  EXPECT_EQ(status_of(wrong), "proposed");
}

}  // namespace
}  // namespace tavoro::db
