/*
 * Checks that the entry writer refuses, completes and stores drafts as its rules say, on a book
 * the fixture builds for each test. Drafts travel two roads: the fixture's post sends text through
 * the postEntry method and answers JSON, while post_entry, post_entries and check_reversal_lines
 * are called directly on parsed drafts. The method has guards of its own, so a test picks its road
 * by which layer's answer it wants. Tests first arrange the book (dimensions, lock, company,
 * acting member), then post, then count rows to see what was stored.
 */
#include "db/books/journal/entry_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/testing/statement_trace.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::draft_text;

// Both posting helpers reduce their result to a Status, so one table of cases can send a draft
// down either road and compare code and message in the same way.
class EntryWriterTest : public test_support::JournalTest {
 public:
  // An entry to reverse: cash 500 under branch b-1 against sales.
  std::string original() {
    // The branch has to exist before the entry names it, since each line's dimensions are checked
    // on posting.
    add_dimension("b-1", "branch");
    return posted_id(draft_text("2024-02-01", R"([{"accountId":"cash","amount":500,
        "dims":{"branch":"b-1"}},{"accountId":"sales","amount":-500}])"));
  }

  core::Status posted(std::string_view draft) {
    auto reply = post(draft);
    if (!reply) return std::unexpected(reply.error());
    return {};
  }

  // Skips the method and its guards, so a refusal seen here comes from the writer's own rules.
  core::Status posted_by_writer(std::string_view draft) {
    auto entry = post_entry(*ctx, test_support::draft_of(draft));
    if (!entry) return std::unexpected(entry.error());
    return {};
  }

  // Posts the original first and splices its new id into the draft, so the book already holds one
  // entry, dated 2024-02-01, when the reversal is tried.
  std::string posted_reversal_draft(std::string_view lines) {
    return draft_text("2024-02-20", lines, R"("reversesId":")" + original() + R"(")");
  }
};

// Each draft also breaks every later check it can, so the expected message
// shows that the earlier check runs first.
struct OrderCase {
  std::string_view check;
  // Runs on the fresh book of its case and may lock it, give it a company or change the acting
  // member before it returns the draft.
  std::function<std::string(EntryWriterTest&)> arrange;  // answers the draft
  std::string_view code;
  std::string message;
  bool through_writer = false;  // the method's own guards stop it sooner
};

// Holds a zero amount, an unknown account and an archived one, and sums to 0 + 5 + 1 = 6, so it is
// unbalanced too. Whichever fault is reported shows which rule ran first.
constexpr std::string_view kBadLines = R"([{"accountId":"cash","amount":0},
    {"accountId":"nope","amount":5},{"accountId":"old","amount":1}])";

TEST_F(EntryWriterTest, TheFirstFailingCheckIsReported) {
  const OrderCase cases[] = {
      {"reversed entry missing",
       [](EntryWriterTest&) {
         return draft_text("2024-01-01", kBadLines, R"("reversesId":"gone")");
       },
       "INVALID_INPUT", std::string(kEntryNotFound)},
      {"reversal shape",
       [](EntryWriterTest& t) {
         // The amounts are the right ones but in the other order: the original's first line is
         // cash 500, and sales 500 stands against it here. Lines are matched by position, so this
         // is refused, and before the unknown branch "x" is looked at.
         return t.posted_reversal_draft(R"([{"accountId":"sales","amount":500},
             {"accountId":"cash","amount":-500,"dims":{"branch":"x"}}])");
       },
       "INVALID_INPUT", std::string(kReversalMustNegate)},
      {"reversal dimensions",
       [](EntryWriterTest& t) {
         // b-2 is a real branch, so the refusal can come only from its differing from the
         // original's b-1, not from an unknown id.
         t.add_dimension("b-2", "branch");
         return t.posted_reversal_draft(R"([{"accountId":"cash","amount":-500,
             "dims":{"branch":"b-2"}},{"accountId":"sales","amount":500}])");
       },
       "INVALID_INPUT", std::string(kReversalKeepsDimensions)},
      {"dimension kind",
       [](EntryWriterTest& t) {
         // d-1 exists, but as a department. Dimensions are looked up by id and kind together, so
         // naming it as a branch finds nothing.
         t.add_dimension("d-1", "department");
         t.lock_books("2024-01-31");
         return draft_text("2024-01-01", R"([{"accountId":"cash","amount":0,
             "dims":{"branch":"d-1"}}])");
       },
       "INVALID_INPUT", std::string(kChooseDimensions)},
      {"branch scope",
       [](EntryWriterTest& t) {
         t.add_dimension("b-1", "branch");
         t.add_dimension("b-2", "branch");
         t.lock_books("2024-01-31");
         // The member may use b-1 alone while the line names b-2, which exists. The date is locked
         // and the amount zero as well, so the branch scope is shown to come before both.
         t.books().session_actor = test_support::member_actor({"money.edit"}, {{"b-1"}});
         return draft_text("2024-01-01", R"([{"accountId":"cash","amount":0,
             "dims":{"branch":"b-2"}}])");
       },
       "BRANCH_FORBIDDEN", "This is outside the branches you work in.", true},
      {"before the books start",
       [](EntryWriterTest& t) {
         // 2024-01-15 is both before the start and inside the lock. The message about the start
         // wins, so that date rule is met first.
         t.set_company("2024-02-01");
         t.lock_books("2024-01-31");
         return draft_text("2024-01-15", R"([{"accountId":"cash","amount":0}])");
       },
       "INVALID_INPUT",
       "This is dated 2024-01-15, before your books start on 2024-02-01. Date it on or after "
       "2024-02-01; what came before belongs in the opening balances"},
      {"line date locked",
       [](EntryWriterTest& t) {
         // The draft is dated on the lock date itself, which counts as locked. It has a line, so
         // the check made for a line's account answers, with the longer of the two lock messages.
         t.lock_books("2024-01-31");
         return draft_text("2024-01-31", R"([{"accountId":"cash","amount":0}])");
       },
       "PERIOD_LOCKED", "Books are locked up to 2024-01-31; this transaction cannot be changed"},
      {"memo size",
       [](EntryWriterTest&) {
         // With no lines the entry would also fail the two-line rule, so the size of the memo is
         // shown to be checked before the lines are counted.
         return R"({"date":"2024-02-10","source":"manual","lines":[],"memo":")" +
                std::string(1'048'577, 'm') + R"("})";
       },
       "INVALID_INPUT", std::string(core::kInputTooLarge), true},
      {"entry date locked",
       [](EntryWriterTest& t) {
         // An empty line list leaves no account to check against the lock, so the entry's own date
         // is what meets it, and the shorter message tells the two checks apart.
         t.set_company("2024-01-01");
         t.lock_books("2024-01-31");
         return draft_text("2024-01-31", "[]");
       },
       "PERIOD_LOCKED", "Books are locked up to 2024-01-31"},
      {"one line",
       [](EntryWriterTest&) {
         // The single line also has an unknown account and a zero amount; the number of lines is
         // judged before what they hold.
         return draft_text("2024-02-10", R"([{"accountId":"nope","amount":0}])");
       },
       "TOO_FEW_LINES", "An entry needs at least two lines"},
      {"zero amount", [](EntryWriterTest&) { return draft_text("2024-02-10", kBadLines); },
       "INVALID_AMOUNT", "Line amount must be a non-zero integer, got 0"},
      {"unknown account",
       [](EntryWriterTest&) {
         return draft_text("2024-02-10",
                           R"([{"accountId":"nope","amount":5},{"accountId":"old","amount":1}])");
       },
       "UNKNOWN_ACCOUNT", "Unknown account nope"},
      {"archived account",
       [](EntryWriterTest&) {
         // The lines add up to 6, so the archived account is reported ahead of the imbalance. The
         // message names the account by its code, 1500, not by its id.
         return draft_text("2024-02-10",
                           R"([{"accountId":"old","amount":5},{"accountId":"cash","amount":1}])");
       },
       "ARCHIVED_ACCOUNT", "Account 1500 is archived"},
      {"unbalanced",
       [](EntryWriterTest& t) {
         // 5 - 3 leaves the 2 in the message. The date is wrong for an opening as well, which
         // shows that the balance is checked before the opening date.
         t.set_company("2024-01-01");
         return R"({"date":"2024-02-10","memo":"m","source":"opening","lines":[
             {"accountId":"cash","amount":5},{"accountId":"sales","amount":-3}]})";
       },
       "UNBALANCED", "Debits and credits differ by 2"},
      {"opening date",
       [](EntryWriterTest& t) {
         // The entry balances, so the date is the fault left: books starting on 2024-01-01 take
         // their opening on 2023-12-31, and the start day itself is refused.
         t.set_company("2024-01-01");
         return R"({"date":"2024-01-01","memo":"m","source":"opening","lines":[
             {"accountId":"cash","amount":5},{"accountId":"sales","amount":-5}]})";
       },
       "INVALID_INPUT",
       "Opening balances are what each account held at the end of 2023-12-31, the day before "
       "your books start. Date them on that day"},
  };
  for (const OrderCase& c : cases) {
    // The framework has already called this once for the test. Calling it again for each row keeps
    // one row's lock, company or restricted member from deciding the next row's answer.
    SetUp();  // a fresh book for each case
    const std::string draft = c.arrange(*this);
    const core::Status result = c.through_writer ? posted_by_writer(draft) : posted(draft);
    ASSERT_FALSE(result) << c.check;
    EXPECT_EQ(result.error().code, c.code) << c.check;
    EXPECT_EQ(result.error().message, c.message) << c.check;
    // Leaves out 2024-02-01 because the reversal rows post their original on that day; an entry on
    // another date would be the refused draft.
    EXPECT_EQ(rows("SELECT count(*) FROM entries WHERE date<>'2024-02-01'"), 0) << c.check;
    // Posted after a sound draft in one write, the draft meets the writer's
    // checks in the same order, and the sound one goes too.
    const core::Status alone = posted_by_writer(draft);
    ASSERT_FALSE(alone) << c.check;
    // The sound draft goes first so that the shared facts are already filled when the bad one is
    // checked. Comparing with the refusal it met alone shows that reusing them changes neither the
    // code nor the message.
    std::vector<EntryDraft> drafts;
    drafts.push_back(test_support::draft_of(draft_text()));
    drafts.push_back(test_support::draft_of(draft));
    const auto together = post_entries(*ctx, std::move(drafts));
    ASSERT_FALSE(together) << c.check;
    EXPECT_EQ(together.error().code, alone.error().code) << c.check;
    EXPECT_EQ(together.error().message, alone.error().message) << c.check;
    EXPECT_EQ(rows("SELECT count(*) FROM entries WHERE date<>'2024-02-01'"), 0) << c.check;
  }
}

TEST_F(EntryWriterTest, ManyDraftsPostInOneWriteAsOneByOne) {
  add_dimension("b-1", "branch");
  std::vector<EntryDraft> drafts;
  for (int i = 0; i < 3; ++i) drafts.push_back(test_support::draft_of(draft_text()));
  const auto posted = post_entries(*ctx, std::move(drafts));
  ASSERT_TRUE(posted) << posted.error().message;
  ASSERT_EQ(posted->size(), 3u);
  for (std::size_t i = 0; i < posted->size(); ++i) {
    const JournalEntry& entry = (*posted)[i];
    // Numbers run from 1 and each entry links to the hash of the one before, the first to the
    // chain's start. If the shared chain head did not move on after each posting, the second entry
    // would repeat number 1 and the starting hash.
    EXPECT_EQ(entry.meta.seq, i + 1);
    EXPECT_EQ(entry.meta.prev_hash, i == 0 ? std::string(kChainStartHash) : (*posted)[i - 1].hash);
    EXPECT_EQ(entry.draft.lines[0].dims.branch, "b-1") << "the only branch, read once";
  }
  EXPECT_EQ(rows("SELECT count(*) FROM audit_log WHERE action='journal.post'"), 3);
  EXPECT_EQ(rows("SELECT count(*) FROM doc_claims"), 1);
}

// The lock date is the last closed day: a lock to 2024-01-31 refuses the 31st and leaves
// 2024-02-01 open.
TEST_F(EntryWriterTest, ALockedDayRefusesAndTheNextDayPosts) {
  lock_books("2024-01-31");
  EXPECT_EQ(post(draft_text("2024-01-31")).error().code, "PERIOD_LOCKED");
  EXPECT_TRUE(post(draft_text("2024-02-01")));
}

TEST_F(EntryWriterTest, OpeningBalancesAreDatedTheDayBeforeTheBooksStart) {
  const std::string opening = R"({"date":"2019-06-30","memo":"Opening","source":"opening","lines":[
      {"accountId":"cash","amount":5},{"accountId":"sales","amount":-5}]})";
  EXPECT_TRUE(post(opening)) << "without a company any date is taken";
  // The same draft is posted a second time and taken again: its date is the day before this start,
  // and an earlier opening in the book does not bar another.
  set_company("2019-07-01");
  const auto reply = post(opening);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["source"], "opening");
}

// A mobile money wallet cannot be overdrawn, so it never opens below zero; a bank
// account can, and any journal may still move a wallet's money out.
TEST_F(EntryWriterTest, AWalletNeverOpensBelowZero) {
  // Both accounts are assets and differ in role, so the bank cases below show that the rule does
  // not fall on every asset that opens below zero.
  exec(
      "INSERT INTO accounts(id,code,name,type,archived,role) VALUES"
      "('mpesa','1020','M-PESA','asset',0,'mobileMoney'),('bank','1010','Bank','asset',0,'bank')");
  struct Case {
    std::string_view source;
    std::string_view lines;
    bool posts;
  };
  // In the second case the wallet's lines come to 9 - 10 = -1, so it is refused although its first
  // line is positive. The sales line of 1 keeps the entry balanced, so the balance rule can't be
  // what refuses it.
  const Case cases[] = {
      {"opening", R"([{"accountId":"mpesa","amount":-5},{"accountId":"sales","amount":5}])", false},
      {"opening", R"([{"accountId":"mpesa","amount":9},{"accountId":"mpesa","amount":-10},
          {"accountId":"sales","amount":1}])",
       false},
      {"opening", R"([{"accountId":"mpesa","amount":5},{"accountId":"sales","amount":-5}])", true},
      {"opening", R"([{"accountId":"bank","amount":-5},{"accountId":"sales","amount":5}])", true},
      {"manual", R"([{"accountId":"mpesa","amount":-5},{"accountId":"sales","amount":5}])", true},
  };
  int posted = 0;
  for (const Case& each : cases) {
    // No company is set, so an opening dated 2024-02-10 meets no rule about the start date and the
    // wallet rule is what decides.
    const auto reply =
        post(R"({"date":"2024-02-10","memo":"m","source":")" + std::string(each.source) +
             R"(","lines":)" + std::string(each.lines) + "}");
    posted += each.posts ? 1 : 0;
    if (each.posts) {
      EXPECT_TRUE(reply) << each.lines << ": " << reply.error().message;
      continue;
    }
    ASSERT_FALSE(reply) << each.lines;
    EXPECT_EQ(reply.error().code, "INVALID_INPUT");
    EXPECT_EQ(reply.error().message, kWalletOpensBelowZero);
  }
  EXPECT_EQ(count("SELECT count(*) FROM entries"), posted) << "a refused opening stores nothing";
}

TEST_F(EntryWriterTest, OnlyOpeningBalancesAndTheirReversalsSitOnTheDayBeforeTheBooksStart) {
  set_company("2024-02-01");
  EXPECT_EQ(post(draft_text("2024-01-31")).error().code, "INVALID_INPUT");
  EXPECT_TRUE(post(draft_text("2024-02-01")));
  const JournalEntry opening = post_direct(test_support::draft_of(
      R"({"date":"2024-01-31","memo":"Opening","source":"opening","lines":[
      {"accountId":"cash","amount":5},{"accountId":"sales","amount":-5}]})"));
  EntryDraft earlier = reversal_of(opening, core::EntrySource::Reversal);
  // One day before the opening's own date. The allowance covers 2024-01-31 alone, even for a
  // reversal of an opening, and since this try stores nothing the opening can still be reversed
  // below.
  earlier.date = "2024-01-30";
  EXPECT_FALSE(post_entry(*ctx, earlier));
  post_direct(reversal_of(opening, core::EntrySource::Reversal));
}

TEST_F(EntryWriterTest, TheMethodPostsOnlyManualJournalsTransfersAndOpenings) {
  constexpr std::string_view kUseTheDocument =
      "Use the document's own action to record or reverse it";
  // Two marks of a document's entry: a source that belongs to a document, and a sourceRef that
  // points at one. Either is enough for the method to refuse the draft.
  const std::string drafts[] = {
      R"({"date":"2024-02-10","memo":"m","source":"invoice","lines":[
          {"accountId":"cash","amount":5},{"accountId":"sales","amount":-5}]})",
      draft_text("2024-02-10",
                 R"([{"accountId":"cash","amount":5},{"accountId":"sales","amount":-5}])",
                 R"("sourceRef":"inv-1")")};
  for (const std::string& draft : drafts) {
    EXPECT_EQ(post(draft).error().message, kUseTheDocument) << draft;
  }
  // A reversal is refused too, once its lines pass the reversal check.
  const std::string id = original();
  EXPECT_EQ(post(draft_text("2024-02-20", R"([{"accountId":"cash","amount":-500},
                 {"accountId":"sales","amount":500}])",
                            R"("reversesId":")" + id + R"(")"))
                .error()
                .message,
            kUseTheDocument);
  const auto transfer = post(R"({"date":"2024-02-10","memo":"m","source":"transfer","lines":[
      {"accountId":"cash","amount":5},{"accountId":"rent","amount":-5}]})");
  ASSERT_TRUE(transfer) << transfer.error().message;
  // The original and the transfer; none of the three refused drafts left a row.
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 2);
}

TEST_F(EntryWriterTest, DocumentDimensionsFillWhatLinesLeaveOpen) {
  add_dimension("b-1", "branch");
  add_dimension("b-2", "branch");
  add_dimension("p-1", "project");
  const std::string lines = R"([{"accountId":"cash","amount":5,"dims":{"branch":"b-2"}},
                                {"accountId":"sales","amount":-5}])";
  // The defaults may come as short names, as id names or as a list by position, where null leaves
  // its place open. All three must give the same dimensions.
  for (std::string_view defaults :
       {R"({"branch":"b-1","project":"p-1"})", R"({"branchId":"b-1","projectId":"p-1"})",
        R"(["b-1",null,"p-1"])"}) {
    const auto reply = post(draft_text("2024-02-10", lines), defaults);
    ASSERT_TRUE(reply) << defaults << ": " << reply.error().message;
    // Defaults fill each dimension separately: this line keeps its own b-2 and still takes project
    // p-1, while the next line, which names nothing, takes both.
    EXPECT_EQ((*reply)["lines"][0]["dims"],
              core::parse_json(R"({"branch":"b-2","project":"p-1"})"));
    EXPECT_EQ((*reply)["lines"][1]["dims"],
              core::parse_json(R"({"branch":"b-1","project":"p-1"})"));
  }
  // Not an object or list, one branch given under both of its names (refused even though the
  // values agree), and an unknown key.
  for (std::string_view bad :
       {"5", R"({"branch":"b-1","branchId":"b-1"})", R"({"colour":"red"})"}) {
    EXPECT_EQ(post(draft_text(), bad).error().message, core::kCheckFields) << bad;
  }
}

TEST_F(EntryWriterTest, ALineWithoutABranchTakesTheDefaultOrOnlyOne) {
  const auto branch_of_first_line = [this] {
    const auto reply = post(draft_text());
    EXPECT_TRUE(reply);
    // Answers a null value on a refusal rather than reading a missing reply, so the comparisons
    // below fail cleanly.
    return reply ? (*reply)["lines"][0]["dims"] : Json();
  };
  EXPECT_EQ(branch_of_first_line(), Json::object()) << "a book without branches";
  add_dimension("b-1", "branch");
  EXPECT_EQ(branch_of_first_line()["branch"], "b-1") << "the only branch";
  add_dimension("b-2", "branch");
  // With two branches and neither marked as the default there is nothing to choose by, so the line
  // is posted without one instead of being refused.
  EXPECT_EQ(branch_of_first_line(), Json::object()) << "two branches and no default";
  add_dimension("b-3", "branch", true);
  EXPECT_EQ(branch_of_first_line()["branch"], "b-3");
}

TEST_F(EntryWriterTest, ARestrictedMemberPostsOnTheirOwnBranch) {
  add_dimension("b-1", "branch", true);
  add_dimension("b-2", "branch");
  add_dimension("b-3", "branch");
  // The book's default, b-1, is outside this member's branches, so it can't be used to complete
  // the line. The ids are given with b-3 first to show that the choice of b-2 does not follow the
  // order of the list.
  ctx->session_actor = test_support::member_actor({"money.edit"}, {{"b-3", "b-2"}});
  auto draft = test_support::draft_of(draft_text());
  // Completes the draft in place, which is why the branch can be read from it without posting.
  ASSERT_TRUE(check_reversal_lines(*ctx, draft));
  EXPECT_EQ(draft.lines[0].dims.branch, "b-2") << "the first of theirs by code";
  const auto posted = post_entry(*ctx, test_support::draft_of(draft_text()));
  ASSERT_TRUE(posted) << posted.error().message;
}

TEST_F(EntryWriterTest, AReversalLineWithoutDimensionsTakesTheOriginals) {
  const std::string id = original();
  auto draft =
      test_support::draft_of(draft_text("2024-02-20", R"([{"accountId":"cash","amount":-500},
      {"accountId":"sales","amount":500}])",
                                        R"("reversesId":")" + id + R"(")"));
  draft.source = core::EntrySource::Reversal;
  const auto posted = post_entry(*ctx, draft);
  ASSERT_TRUE(posted) << posted.error().message;
  EXPECT_EQ(posted->draft.lines[0].dims.branch, "b-1");
  // Reads the entry back by id, so the branch is shown to be stored and not merely set on the
  // returned copy.
  EXPECT_EQ(entry(posted->meta.id).draft.lines[0].dims.branch, "b-1");
}

TEST_F(EntryWriterTest, ContactsMustBeIdentifiersToBeReadBack) {
  // An empty contactId is not the same as leaving it out: it is refused, not dropped.
  const auto refused =
      post(draft_text("2024-02-10", R"([{"accountId":"cash","amount":5,"contactId":""},
      {"accountId":"sales","amount":-5}])"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "INVALID_INPUT");
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);
}

// Until the sales ledger holds contacts no contact id names one, so every line
// that carries one is refused, whatever the entry's source.
TEST_F(EntryWriterTest, TheMethodRefusesAContactTheBookDoesNotHold) {
  // The drafts differ in source and in which line carries the contact, so a check that looked at
  // the first line or at manual entries alone would let the second through.
  const std::string drafts[] = {
      draft_text("2024-02-10", R"([{"accountId":"cash","amount":5,"contactId":"c-1"},
          {"accountId":"sales","amount":-5}])"),
      R"({"date":"2024-02-10","memo":"m","source":"transfer","lines":[
          {"accountId":"cash","amount":5},{"accountId":"rent","amount":-5,"contactId":"c-2"}]})",
  };
  for (const std::string& draft : drafts) {
    const auto refused = post(draft);
    ASSERT_FALSE(refused) << draft;
    EXPECT_EQ(refused.error().code, "INVALID_INPUT");
    EXPECT_EQ(refused.error().message, "Contact not found");
  }
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='journal.post'"), 0);
}

// postEntry completes and checks the lines' dimensions before it meets the
// approval policy; the writer it posts through does not do either again.
TEST_F(EntryWriterTest, TheMethodChecksEachLineOnce) {
  add_dimension("b-1", "branch");
  add_dimension("p-1", "project");
  // Started after the dimensions are added, so the lookups counted are those of the posting. It
  // matches on the statement's text, so rewording that query changes the count.
  const test_support::StatementTrace trace(db());
  const auto reply = post(draft_text("2024-02-10", R"([{"accountId":"cash","amount":5},
      {"accountId":"sales","amount":-5}])"),
                          R"({"branch":"b-1","project":"p-1"})");
  ASSERT_TRUE(reply) << reply.error().message;
  // Two lines times two dimensions make 4; a second check inside the writer would bring it to 8.
  EXPECT_EQ(trace.count("FROM dimensions WHERE id=? AND kind=?"), 4u)
      << "two dimensions on each of two lines";
}

// A line may carry any safe amount, but the journal's debits stay inside half
// the safe range: every total a report takes is then readable, and every entry,
// however large, can still be reversed.
TEST_F(EntryWriterTest, TheJournalKeepsRoomForEveryReportAndReversal) {
  posted_id(draft_text());
  const auto cash_sale = [](core::Amount amount) {
    const std::string text = std::to_string(amount);
    return draft_text("2024-02-11", R"([{"accountId":"cash","amount":)" + text +
                                        R"(},{"accountId":"sales","amount":-)" + text + "}]");
  };
  // The first entry has used 500 of the allowed volume, so a sale of exactly this amount fills the
  // journal to its limit.
  const core::Amount room = kMostJournalVolume - 500;
  // The first amount is one a line may carry, yet too much for the journal; the second goes over
  // the limit by exactly 1. Both get the same error.
  for (const core::Amount amount : {core::kMaxSafeAmount, room + 1}) {
    const auto refused = post(cash_sale(amount));
    ASSERT_FALSE(refused) << amount;
    EXPECT_EQ(refused.error(), core::unsafe_amount()) << amount;
  }
  EXPECT_EQ(rows("SELECT count(*) FROM entries"), 1);
  const std::string full = posted_id(cash_sale(room));
  EXPECT_EQ(post(draft_text("2024-02-12")).error(), core::unsafe_amount());
  // The journal is full and has just refused an ordinary entry, but the reversal must still go in.
  // The volume is held to half the safe range so that reversing everything at most doubles it.
  ASSERT_TRUE(call("reverseEntry", R"([")" + full + R"(",null])"));
  const std::pair<const char*, const char*> reports[] = {
      {"trialBalance", R"([{"to":"2024-02-29"}])"},
      {"profitAndLoss", R"([{"to":"2024-02-29"}])"},
      {"balanceSheet", R"(["2024-02-11"])"},
  };
  for (const auto& [report, args] : reports) {
    const auto read = call(report, args);
    EXPECT_TRUE(read) << report << ": " << read.error().message;
  }
  const auto activity = call("accountActivity", R"([{"accountId":"cash","to":"2024-02-29"}])");
  ASSERT_TRUE(activity) << activity.error().message;
  // Cash was debited 500 and then room, which together are kMostJournalVolume. The reversal
  // credits cash, so it adds nothing to this side.
  EXPECT_EQ((*activity)["total"]["debit"], room + 500);
}

// Credits are left out rather than netted: 7 and -3 give 7, not 4. The lines need not balance.
TEST(JournalDebitTotal, SumsDebitsWithinTheSafeRange) {
  std::vector<core::JournalLine> lines(2);
  lines[0].amount = 7;
  lines[1].amount = -3;
  EXPECT_EQ(journal_debit_total(lines), 7);
  // This is 2^53 - 1, the largest safe integer, so adding the 7 of the first line passes the range
  // and gives an error instead of a wrong total.
  lines[1].amount = 9'007'199'254'740'991;
  EXPECT_EQ(journal_debit_total(lines).error().code, "INVALID_AMOUNT");
}

TEST_F(EntryWriterTest, ManualDraftsMeetNoPolicyUntilApprovalsExist) {
  const auto posted = post_entry_with_approval(*ctx, test_support::draft_of(draft_text()));
  ASSERT_TRUE(posted) << posted.error().message;
  // A negative amount is answered with an error of its own, so callers can tell it from finding no
  // policy.
  EXPECT_EQ(find_approval_policy(*ctx, "journal", -1, std::nullopt).error().message,
            "Amount cannot be negative");
}

}  // namespace
}  // namespace tavoro::db
