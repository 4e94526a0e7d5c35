/*
 * These tests drive unmatching, entry reversal and recategorising through the same named methods
 * with JSON arguments that a client would call, then read the tables directly to see what was left
 * behind. A typical test adds statement lines, posts entries, joins them with createMatchGroup and
 * releases the group again. Three traces are compared after a release: the group's status, the
 * statement line's status and entry, and the "unmatch" events in recon_events. Those events
 * accumulate in one database for the length of a test, so counts include the earlier releases of
 * that test.
 */
#include "db/bank/unmatch/unmatch_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankLine;
using test_support::BankTest;

class UnmatchTest : public BankTest {
 protected:
  // Makes a confirmed group and returns its id. An adjustment account is sent together with a
  // note, because a difference above the tolerance is refused without one; a test that needs the
  // note left out has to call createMatchGroup itself.
  std::string group(const Json& items, std::optional<std::string> adjustment = std::nullopt) {
    Json input = {{"items", items}};
    if (adjustment) {
      input["adjustmentAccountId"] = *adjustment;
      input["note"] = "bank fee";
    }
    const auto made = call_with("createMatchGroup", {input});
    EXPECT_TRUE(made) << made.error().message;
    // A refused group has already failed the test through EXPECT; the empty id only lets the
    // helper return without reading a missing value.
    return made ? made->get<std::string>() : std::string();
  }

  // Amounts are signed minor units, money out being negative, and may be just a part of the line:
  // 6'000 of a 10'000 line leaves 4'000 for another group.
  static Json line_part(std::string_view line_id, std::int64_t amount) {
    return {{"statementLineId", line_id}, {"amount", amount}};
  }

  static Json book_part(std::string_view entry_id, std::int64_t line_no, std::int64_t amount) {
    return {{"entryId", entry_id}, {"lineNo", line_no}, {"amount", amount}};
  }

  // The detail of every "unmatch" event, in order.
  std::vector<Json> unmatch_events() {
    // Ordering by seq gives the order of writing, which is what lets callers treat back() as the
    // newest release.
    const auto rows =
        query_all_rows(db(), "SELECT detail FROM recon_events WHERE action='unmatch' ORDER BY seq");
    EXPECT_TRUE(rows);
    std::vector<Json> details;
    // EXPECT does not stop the helper, so this return keeps the loop from dereferencing a failed
    // result.
    if (!rows) return details;
    for (const RowMap& row : *rows) {
      details.push_back(core::parse_json(std::get<std::string>(row.at("detail"))));
    }
    return details;
  }

  // Reads the stored row, so a released group is still found here: a release changes its status
  // and does not delete it.
  std::string group_status(std::string_view id) {
    return rows_text("SELECT status FROM match_groups WHERE id='" + std::string(id) + "'");
  }

  std::string adjustment_of(std::string_view group_id) {
    return rows_text("SELECT adjustment_entry_id FROM match_groups WHERE id='" +
                     std::string(group_id) + "'");
  }
};

// One 10'000 line is split 6'000 and 4'000 over two entries, so a single call has two groups to
// release.
TEST_F(UnmatchTest, ALineInTwoGroupsReleasesBothWithAnEventEach) {
  add_line({.id = "l1", .account = "1020", .amount = 10'000});
  const std::string first = post("2024-02-01", {{"1020", 6'000}, {"4000", -6'000}});
  const std::string second = post("2024-02-02", {{"1020", 4'000}, {"4000", -4'000}});
  const std::string g1 = group(Json::array({line_part("l1", 6'000), book_part(first, 1, 6'000)}));
  const std::string g2 = group(Json::array({line_part("l1", 4'000), book_part(second, 1, 4'000)}));
  ASSERT_EQ(status("l1"), "posted");

  ASSERT_TRUE(call_with("unmatchStatementLine", {"l1", "wrong payer", nullptr}));
  EXPECT_EQ(group_status(g1), "unmatched");
  EXPECT_EQ(group_status(g2), "unmatched");
  EXPECT_EQ(rows_text("SELECT status||' '||COALESCE(entry_id,'none') AS r FROM statement_lines"),
            "new none");
  const std::vector<Json> events = unmatch_events();
  ASSERT_EQ(events.size(), 2U);
  // A set, because the groups are released in id order, which need not be the order in which they
  // were made.
  std::set<std::string> released_groups;
  for (const Json& event : events) {
    released_groups.insert(event["groupId"].get<std::string>());
    EXPECT_EQ(event["lineId"], "l1");
    EXPECT_EQ(event["note"], "wrong payer");
    // Both groups balance exactly, 6'000 to 6'000 and 4'000 to 4'000, so neither has a difference
    // entry to settle.
    EXPECT_EQ(event["adjustment"], nullptr);
    EXPECT_EQ(event["unticked"], Json::array());
    // The second event still lists the line although the first release already set it to new: the
    // released list is read from the group's own items, not from the line's status.
    EXPECT_EQ(event["released"].size(), 1U);
    EXPECT_EQ(event["released"][0]["lineId"], "l1");
  }
  EXPECT_EQ(released_groups, (std::set<std::string>{g1, g2}));
  // Entries stay in the books: only a group's own difference entry is reversed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE reverses_id IS NOT NULL"), 0);

  // Nothing left to release: the line is left as it is, without error.
  ASSERT_TRUE(call_with("unmatchStatementLine", {"l1"}));
  EXPECT_EQ(unmatch_events().size(), 2U);
}

// A release unticks the group's items in draft reconciliations, but an item
// another confirmed group still covers keeps its tick.
TEST_F(UnmatchTest, AReleaseUnticksDraftItemsNoOtherGroupCovers) {
  add_line({.id = "l1", .account = "1020", .amount = 10'000});
  const std::string first = post("2024-02-01", {{"1020", 6'000}, {"4000", -6'000}});
  const std::string second = post("2024-02-02", {{"1020", 4'000}, {"4000", -4'000}});
  group(Json::array({line_part("l1", 6'000), book_part(first, 1, 6'000)}));
  group(Json::array({line_part("l1", 4'000), book_part(second, 1, 4'000)}));
  // The reconciliation stays a draft after saving, which matters because ticks are taken off in
  // drafts only.
  const auto saved = call_with("saveReconciliation", {Json{{"moneyAccountId", account("1020")},
                                                           {"asAt", "2024-02-29"},
                                                           {"statementBalance", 10'000}}});
  ASSERT_TRUE(saved) << saved.error().message;
  const std::string recon = (*saved)["id"];
  // The ticks are inserted by hand with cleared=1: the statement line by its id, the journal lines
  // as "entry:line", the form the release query compares with.
  for (const auto& [side, item] :
       {std::pair{"statement", std::string("l1")}, std::pair{"book", first + ":1"},
        std::pair{"book", second + ":1"}}) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO reconciliation_items(id,reconciliation_id,side,item_id,"
                            "cleared) VALUES(?1||?2||?3,?1,?2,?3,1)",
                            {recon, std::string(side), item}));
  }

  // Only the 6'000 group holds this journal line. The 4'000 group stays confirmed and goes on
  // covering l1 and the second entry's line.
  ASSERT_TRUE(call_with("unmatchBookLine", {first, 1}));
  const std::vector<Json> events = unmatch_events();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(
      events[0]["unticked"],
      Json::array({{{"itemId", first + ":1"}, {"reconciliationId", recon}, {"side", "book"}}}));
  // Sorted by side and then cleared descending, the rows read: second entry's line still ticked,
  // first entry's line unticked, statement line still ticked.
  EXPECT_EQ(rows_text("SELECT side||' '||cleared AS r FROM reconciliation_items ORDER BY side, "
                      "cleared DESC"),
            "book 1; book 0; statement 1")
      << "the other group still covers the line and its own journal line";
}

// Each round matches a 10'050 line to a 10'000 sale, which posts the remaining 50 to account 6950
// as the group's difference entry, and then ends that group in a different way.
TEST_F(UnmatchTest, TheDifferenceEntryIsReversedKeptOrAlreadyGone) {
  enum class Difference { Reverse, Keep, AlreadyReversed };
  for (const Difference how :
       {Difference::Reverse, Difference::Keep, Difference::AlreadyReversed}) {
    SCOPED_TRACE(static_cast<int>(how));
    // All rounds share one database, so each needs a line id of its own: l0, l1, l2.
    const std::string line_id = "l" + std::to_string(static_cast<int>(how));
    add_line({.id = line_id, .account = "1020", .amount = 10'050});
    const std::string sale = post("2024-01-30", {{"1020", 10'000}, {"4000", -10'000}});
    const std::string id = group(
        Json::array({line_part(line_id, 10'050), book_part(sale, 1, 10'000)}), account("6950"));
    const std::string difference = adjustment_of(id);
    ASSERT_FALSE(difference.empty());
    // Events of earlier rounds are still in the table, so the round is judged by the one event it
    // adds.
    const std::size_t before = unmatch_events().size();
    if (how == Difference::AlreadyReversed) {
      // Reversing the difference entry itself releases its group, with the
      // entry already gone by then.
      ASSERT_TRUE(call_with("reverseEntry", {difference, nullptr}));
    } else {
      // A null flag counts as not keeping the difference, so the Reverse round goes through the
      // same call with the argument left at its default.
      const Json keep = how == Difference::Keep ? Json(true) : Json(nullptr);
      ASSERT_TRUE(call_with("unmatchStatementLine", {line_id, nullptr, keep}));
    }
    const std::vector<Json> events = unmatch_events();
    ASSERT_EQ(events.size(), before + 1);
    const Json& adjustment = events.back()["adjustment"];
    const std::string reversals =
        rows_text("SELECT id FROM entries WHERE reverses_id='" + difference + "'");
    // The adjustment in the event has three shapes: entryId with reversalId, entryId with kept, or
    // null when there was no live difference entry left to settle.
    switch (how) {
      case Difference::Reverse:
        ASSERT_FALSE(reversals.empty());
        EXPECT_EQ(adjustment["entryId"], difference);
        EXPECT_EQ(adjustment["reversalId"], reversals);
        EXPECT_EQ(rows_text("SELECT memo FROM entries WHERE id='" + reversals + "'"),
                  "Reversal of: Bank matching adjustment");
        break;
      case Difference::Keep:
        EXPECT_TRUE(reversals.empty());
        EXPECT_EQ(adjustment["entryId"], difference);
        EXPECT_EQ(adjustment["kept"], true);
        EXPECT_FALSE(adjustment.contains("reversalId"));
        break;
      case Difference::AlreadyReversed:
        EXPECT_EQ(adjustment, nullptr);
        break;
    }
    // The reversal path supplies its own note, while the direct calls passed a null reason, which
    // is stored as null and not as empty text.
    EXPECT_EQ(events.back()["note"],
              how == Difference::AlreadyReversed ? Json("Entry reversed") : Json(nullptr));
    EXPECT_EQ(status(line_id), "new");
  }
}

// The refusal comes late, when the difference entry is to be reversed and the group and its line
// have already been changed, so this test shows that those earlier writes are undone too.
TEST_F(UnmatchTest, ALockedDifferenceEntryRefusesTheWholeRelease) {
  add_line({.id = "l1", .account = "1020", .amount = 10'050});
  const std::string sale = post("2024-01-30", {{"1020", 10'000}, {"4000", -10'000}});
  const std::string id =
      group(Json::array({line_part("l1", 10'050), book_part(sale, 1, 10'000)}), account("6950"));
  // The lock is written straight into doc_claims once the group exists, so that making the group
  // does not meet it and only the release does.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO doc_claims(id,node,action,effect_json,created_at) "
                          "VALUES('lock-1','node-1','lock','{\"date\":\"2024-02-28\"}',"
                          "'2024-03-01T09:30:00.000Z')"));
  const auto refused = call_with("unmatchStatementLine", {"l1"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  // Group, line and event log all have to be as before the call; a release that stopped halfway
  // would leave the group unmatched and the line new.
  EXPECT_EQ(group_status(id), "confirmed");
  EXPECT_EQ(status("l1"), "posted");
  EXPECT_TRUE(unmatch_events().empty());
  // Keeping the difference entry asks nothing of the locked period.
  ASSERT_TRUE(call_with("unmatchStatementLine", {"l1", nullptr, true}));
  EXPECT_EQ(group_status(id), "unmatched");
}

// Unlike a statement line in no group, which is accepted without change, a journal line in no
// group is an error.
TEST_F(UnmatchTest, UnmatchingAJournalLine) {
  add_line({.id = "l1", .account = "1020", .amount = 5'000});
  const std::string sale = post("2024-02-01", {{"1020", 5'000}, {"4000", -5'000}});
  EXPECT_EQ(error_with("unmatchBookLine", {sale, 1}), "This journal line is not matched");
  const std::string id = group(Json::array({line_part("l1", 5'000), book_part(sale, 1, 5'000)}));
  EXPECT_EQ(error_with("unmatchBookLine", {sale, 2}), "This journal line is not matched");
  ASSERT_TRUE(call_with("unmatchBookLine", {sale, 1, "duplicate"}));
  EXPECT_EQ(group_status(id), "unmatched");
  EXPECT_EQ(status("l1"), "new");
  const std::vector<Json> events = unmatch_events();
  ASSERT_EQ(events.size(), 1U);
  // The event names the line the caller asked about, here entryId and lineNo; the statement line
  // set free appears only under "released".
  EXPECT_EQ(events[0]["entryId"], sale);
  EXPECT_EQ(events[0]["lineNo"], 1);
  EXPECT_FALSE(events[0].contains("lineId"));
  EXPECT_EQ(events[0]["note"], "duplicate");
}

TEST_F(UnmatchTest, BadArgumentsAndMissingLines) {
  constexpr std::string_view kFields =
      "Check the fields, kind and valid dates. Amounts must be whole minor units greater than "
      "zero where required.";
  struct Case {
    std::string method;
    std::vector<Json> args;
    std::string message;
  };
  // Except for the first case, the arguments have a wrong type or range and get the general
  // message, even though "nope" and "e1" do not exist: arguments are checked before anything is
  // looked up.
  const std::vector<Case> cases = {
      {"unmatchStatementLine", {"nope"}, "Statement line not found"},
      {"unmatchStatementLine", {nullptr}, std::string(kFields)},
      {"unmatchStatementLine", {"nope", 5}, std::string(kFields)},
      {"unmatchStatementLine", {"nope", nullptr, "yes"}, std::string(kFields)},
      {"unmatchBookLine", {"e1", -1}, std::string(kFields)},
      {"unmatchBookLine", {"e1", 1.5}, std::string(kFields)},
      {"unmatchBookLine", {"e1", 1, nullptr, 1}, std::string(kFields)},
  };
  for (const Case& c : cases) {
    // The method and its arguments are printed on failure, since several cases share one message.
    EXPECT_EQ(error_with(c.method, c.args), c.message) << c.method << " " << Json(c.args).dump();
  }
}

TEST_F(UnmatchTest, ReversingAMatchedEntryReturnsItsLinesToTheInbox) {
  // The rule sends "kplc" lines to 6950 while the entries are posted to 6200, so the suggestion
  // found afterwards tells whether the category was kept (6200) or guessed again (6950).
  ASSERT_TRUE(call("addRule", R"([{"priority":10,"match":{"descriptionIncludes":["kplc"]},)"
                              R"("accountId":")" +
                                  account("6950") + R"("}])"));
  // Posted from its line: the line keeps the category it was posted to.
  add_line({.id = "posted", .account = "1020", .amount = -2'000, .description = "KPLC token"});
  // The "import" source marks the entry as posted from its statement line; the other entry below
  // is posted without it.
  const std::string own = post("2024-02-01", {{"1020", -2'000}, {"6200", 2'000}}, "import");
  group(Json::array({line_part("posted", -2'000), book_part(own, 1, -2'000)}));
  // Linked to an entry made elsewhere: the rules guess the line again.
  add_line({.id = "linked", .account = "1020", .amount = -900, .description = "KPLC token"});
  const std::string other = post("2024-02-02", {{"1020", -900}, {"6200", 900}});
  ASSERT_TRUE(call("linkStatementLine", R"([{"lineId":"linked","entryId":")" + other + R"("}])"));
  // Only the "posted" line is pointed at its entry here, the linked one keeps what it has. Both
  // start with 6200 suggested by the user, so any later difference between them comes from the
  // reversal.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE statement_lines SET entry_id=CASE id WHEN 'posted' THEN ?1 "
                          "ELSE entry_id END,suggested_account_id=?2,suggestion_source='user'",
                          {own, account("6200")}));

  ASSERT_TRUE(call_with("reverseEntry", {own, nullptr}));
  ASSERT_TRUE(call_with("reverseEntry", {other, nullptr}));
  const std::string expense = account("6200");
  const std::string fees = account("6950");
  // In id order "linked" comes first: its suggestion was replaced by the rule's, while "posted"
  // still has the user's 6200. Both are new and have no entry.
  EXPECT_EQ(rows_text("SELECT id||' '||status||' '||COALESCE(entry_id,'none')||' '||"
                      "suggested_account_id||' '||suggestion_source AS r FROM statement_lines "
                      "ORDER BY id"),
            "linked new none " + fees + " rule; posted new none " + expense + " user");
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups WHERE status='confirmed'"), 0);
  const std::vector<Json> events = unmatch_events();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0]["note"], "Entry reversed");
  ASSERT_EQ(events[0]["released"].size(), 1U);
  EXPECT_EQ(events[0]["released"][0]["lineId"], "posted");
  // The event records the entry the line had before the release cleared it, which the statement
  // line itself no longer shows.
  EXPECT_EQ(events[0]["released"][0]["entryId"], own);
}

// Two groups share one journal line of -2'000: l1 takes -1'500 exactly, and l2 puts -550 against
// the other -500, leaving a difference of -50. After recategorising, only the first can be made
// again.
TEST_F(UnmatchTest, RecategorisingMatchesTheGroupsAgainOrReportsThem) {
  Json settings = *call("defaultReconSettings");
  // A tolerance of 100 lets the difference of 50 pass without a note.
  settings["transferMaxDifference"] = 100;
  ASSERT_TRUE(call_with("setReconSettings", {settings}));
  const std::string paid = post("2024-02-01", {{"1020", -2'000}, {"6200", 2'000}});
  add_line({.id = "l1", .account = "1020", .amount = -1'500});
  add_line({.id = "l2", .account = "1020", .amount = -550});
  const std::string fits =
      group(Json::array({line_part("l1", -1'500), book_part(paid, 1, -1'500)}));
  // Built by hand because group() would add a note, and with a note the match could be made again
  // despite the lower tolerance.
  Json with_difference = {{"items", Json::array({line_part("l2", -550), book_part(paid, 1, -500)})},
                          {"adjustmentAccountId", account("6950")}};
  const auto made = call_with("createMatchGroup", {with_difference});
  ASSERT_TRUE(made) << made.error().message;
  const std::string difference = adjustment_of(made->get<std::string>());
  // Points l1 at the entry so that the end of the test can show it moved to the replacement.
  ASSERT_TRUE(sql_execute(db(), "UPDATE statement_lines SET entry_id=? WHERE id='l1'", {paid}));
  // The difference no longer passes without a note, so its group cannot be made again.
  settings["transferMaxDifference"] = 0;
  ASSERT_TRUE(call_with("setReconSettings", {settings}));

  const auto moved =
      call_with("recategorize", {Json{{"entryId", paid}, {"newAccountId", account("6900")}}});
  ASSERT_TRUE(moved) << moved.error().message;
  const std::string replacement = (*moved)["id"];
  // Both groups are released before either is tried again. The first yields "match" and "rematch";
  // the second is refused and leaves "rematch-skipped", without failing the whole call.
  EXPECT_EQ(bank_events(),
            "settings; match; adjustment; match; settings; unmatch; unmatch; match; rematch; "
            "rematch-skipped");
  const std::vector<Json> released = unmatch_events();
  for (const Json& event : released) {
    EXPECT_EQ(event["entryId"], paid);
    EXPECT_EQ(event["note"], "Recategorised");
  }
  // The old difference entry is reversed although its group could not be made again, so no
  // difference stays in the books without a match.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE reverses_id='" + difference + "'"), 1);

  const std::string again = rows_text(
      "SELECT g.id FROM match_groups g JOIN match_items m ON m.group_id=g.id "
      "WHERE g.status='confirmed' AND m.entry_id='" +
      replacement +
      "' AND m.line_no=1 "
      "AND m.amount=-1500");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(group_status(fits), "unmatched");
  EXPECT_EQ(rows_text("SELECT id||' '||status||' '||COALESCE(entry_id,'none')||' '||"
                      "COALESCE(suggestion_source,'none') AS r FROM statement_lines ORDER BY id"),
            "l1 posted " + replacement + " user; l2 new none none");
  const auto audit =
      query_scalar(db(), "SELECT detail FROM audit_log WHERE action='entry.recategorise'");
  ASSERT_TRUE(audit && std::holds_alternative<std::string>(*audit));
  const Json detail = core::parse_json(std::get<std::string>(*audit));
  EXPECT_EQ(detail["from"], paid);
  EXPECT_EQ(detail["to"], replacement);
  EXPECT_EQ(detail["accountId"], account("6900"));
  // The audit entry lists new group ids under "rematched" but the old group id under
  // "leftUnmatched", where no new group exists, along with the refusal's message.
  EXPECT_EQ(detail["rematched"], Json::array({again}));
  ASSERT_EQ(detail["leftUnmatched"].size(), 1U);
  EXPECT_EQ(detail["leftUnmatched"][0]["groupId"], made->get<std::string>());
  EXPECT_EQ(detail["leftUnmatched"][0]["reason"],
            "This match posts a difference above your tolerance. Add a note to post it");
}

TEST_F(UnmatchTest, RecategorisingIntoTheSameCategoryChangesNothing) {
  const std::string paid = post("2024-02-01", {{"1020", -2'000}, {"6200", 2'000}});
  add_line({.id = "l1", .account = "1020", .amount = -2'000});
  const std::string id = group(Json::array({line_part("l1", -2'000), book_part(paid, 1, -2'000)}));
  // The entry already sits in 6200, so the call is refused before any match is released: the group
  // stays confirmed and no event is written.
  EXPECT_EQ(
      error_with("recategorize", {Json{{"entryId", paid}, {"newAccountId", account("6200")}}}),
      "The transaction is already in that category");
  EXPECT_EQ(group_status(id), "confirmed");
  EXPECT_TRUE(unmatch_events().empty());
}

}  // namespace
}  // namespace tavoro::db
