// Reconciliations through dispatch: the live view worked out from lines,
// entries, match groups, ticks and earlier sign-offs; saving, ticking and
// booking a difference; reading, listing and the statement balance on a date.
#include "db/bank/reconciliation/reconciliation.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/error.hpp"
#include "core/stable_id.hpp"
#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// True when every object in `value`, at every level, lists its members in
// ascending order of their names.
bool members_sorted_at_every_level(const Json& value) {
  // An array has no member names of its own, so only its elements are checked. It then leaves with
  // true at the is_object test below, as a number, string or null does.
  if (value.is_array()) {
    for (const Json& element : value) {
      if (!members_sorted_at_every_level(element)) return false;
    }
  }
  if (!value.is_object()) return true;
  // Points at the name of the member before, or is null ahead of the first member, which has
  // nothing to be compared with.
  const std::string* previous = nullptr;
  for (auto member = value.begin(); member != value.end(); ++member) {
    // The comparison is strict, so an equal name fails as well. With the names a, c, b the walk
    // stops at b, because c is not less than b.
    if (previous != nullptr && !(*previous < member.key())) return false;
    previous = &member.key();
    if (!members_sorted_at_every_level(member.value())) return false;
  }
  return true;
}

// Differs from kHashB in every character, so the frozen rows of two sign-offs stored in one test
// never share a snapshot_hash.
const std::string kHashA(64, 'a');

// A header as sign-off stores it, with only the members that must be there.
std::string signed_header(const std::string& id, const std::string& account, std::string_view as_at,
                          const std::string& hash, std::size_t count) {
  // The items array stays empty because store_signed writes the frozen items as rows of their own.
  // The hash and the count must agree with those rows, which is why store_signed passes the same
  // hash to both and frozen.size() as the count.
  const Json record = {
      {"id", id},         {"moneyAccountId", account}, {"asAt", as_at},   {"statementBalance", 0},
      {"bookBalance", 0}, {"clearedTotal", 0},         {"difference", 0}, {"status", "prepared"},
      {"notes", ""},      {"items", Json::array()}};
  return Json({{"reconciliation", record},
               {"itemCount", count},
               {"snapshotHash", hash},
               {"heads", Json::object()}})
      .dump();
}

// The record is taken by value, so the caller's base stays as it was and each case can spoil one
// member of an otherwise good input.
Json with(Json record, std::string_view key, const Json& value) {
  record[std::string(key)] = value;
  return record;
}
const std::string kHashB(64, 'b');

// The helpers save and tick go through call_with, the way a test calls any other method, while
// store_signed writes its rows with plain SQL. That lets a test place an earlier sign-off without
// running the signing steps and without adding events.
class ReconciliationTest : public BankTest {
 protected:
  // A balance or note that is not given is left out of the input altogether rather than sent as
  // null, so the command has to find the balance itself or refuse.
  Json save(std::string_view code, std::string_view as_at, std::optional<std::int64_t> balance,
            std::optional<std::string> note = std::nullopt) {
    Json input = {{"moneyAccountId", account(code)}, {"asAt", as_at}};
    if (balance) input["statementBalance"] = *balance;
    if (note) input["note"] = *note;
    const auto saved = call_with("saveReconciliation", {input});
    // A fatal ASSERT needs a void function, so a failed save is reported here and yields a null
    // Json, and the test goes on with that.
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? *saved : Json();
  }

  // An item is named by its side and id together. The recon passed in is only read for its id and
  // keeps its old figures, so use the returned view to see the effect of the tick.
  Json tick(const Json& recon, std::string_view side, std::string_view item, bool cleared) {
    const auto ticked = call_with("clearReconItem", {{{"reconciliationId", recon["id"]},
                                                      {"side", side},
                                                      {"itemId", item},
                                                      {"cleared", cleared}}});
    EXPECT_TRUE(ticked) << ticked.error().message;
    return ticked ? *ticked : Json();
  }

  // Returns a pointer into recon, or null when the view does not show the item. The pointer is
  // good only until recon is assigned again. Only the id is compared, not the side, so statement
  // and book items in one test need different ids.
  static const Json* item(const Json& recon, std::string_view id) {
    for (const Json& one : recon["items"]) {
      if (one["id"] == id) return &one;
    }
    return nullptr;
  }

  // A signed earlier reconciliation as sign-off leaves it: its row with a
  // snapshot naming the hash, and frozen (side, item, cleared) rows.
  void store_signed(std::string_view code, std::string_view as_at, const std::string& hash,
                    std::initializer_list<std::tuple<std::string, std::string, int>> frozen) {
    // The id is built from the date alone, so one test can store one such row per date. The fixed
    // prefix lets a test pick out all of them with LIKE 'signed-%'.
    const std::string id = "signed-" + std::string(as_at);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO reconciliations(id,money_account_id,as_at,"
                            "statement_balance,status,snapshot_json,created_at) VALUES(?,?,?,0,"
                            "'prepared',?,'2024-03-01T00:00:00Z')",
                            {id, account(code), std::string(as_at),
                             signed_header(id, account(code), as_at, hash, frozen.size())}));
    // Counts the rows in the order they are listed and also makes each row id unique, as it is
    // appended to the reconciliation's id.
    std::int64_t position = 0;
    for (const auto& [side, item_id, cleared] : frozen) {
      // The frozen amount is always 1, unlike the amounts of the live lines and entries. A test
      // that expects 80 to be carried forward therefore shows that the figure does not come from
      // these rows.
      ASSERT_TRUE(sql_execute(
          db(),
          "INSERT INTO reconciliation_snapshot_items(id,reconciliation_id,snapshot_hash,position,"
          "side,item_id,date,description,amount,age_days,cleared,linked) "
          "VALUES(?,?,?,?,?,?,'2024-01-01','frozen',1,0,?,0)",
          {id + std::to_string(position), id, hash, position, side, item_id,
           std::int64_t{cleared}}));
      ++position;
    }
  }
};

TEST_F(ReconciliationTest, AnEmptyAccountShowsTheStatementBalanceAsTheDifference) {
  const Json recon = save("1020", "2024-01-31", 1'000);
  // Pins the number of members in the view, so adding or dropping one means changing this figure
  // too.
  EXPECT_EQ(recon.size(), 28u);
  // The id follows from the account id and the date, so it can be worked out without reading the
  // reply, and saving the same account and date again meets the same record.
  EXPECT_EQ(recon["id"], core::stable_id("recon|" + account("1020") + "|2024-01-31"));
  EXPECT_EQ(recon["items"], Json::array());
  EXPECT_EQ(recon["bookBalance"], 0);
  EXPECT_EQ(recon["clearedTotal"], 0);
  // The difference is the statement balance less the cleared total, here 1000 - 0.
  EXPECT_EQ(recon["difference"], 1'000);
  EXPECT_EQ(recon["status"], "draft");
  EXPECT_EQ(recon["rollForward"], nullptr);
  EXPECT_EQ(recon["lockedBy"], nullptr);
  EXPECT_EQ(bank_events(), "statement-balance");
  // The stored columns must hold the same figures as the view, since listings read summaries
  // without the whole view.
  EXPECT_EQ(rows_text("SELECT book_balance,cleared_total,difference FROM reconciliations"),
            "0 0 1000");
}

TEST_F(ReconciliationTest, OpeningLinesAreClearedUntilUnticked) {
  // The last argument marks this entry as an opening one. That alone makes its money line start
  // out cleared, while the sale below starts open.
  const std::string opening = post("2023-12-31", {{"1020", 700}, {"4000", -700}}, "opening");
  const std::string sale = post("2024-01-05", {{"1020", 200}, {"4000", -200}});
  Json recon = save("1020", "2024-01-31", 700);
  EXPECT_EQ((*item(recon, opening + ":1"))["cleared"], true);
  EXPECT_EQ((*item(recon, sale + ":1"))["cleared"], false);
  // Age is counted in days up to the reconciliation date: 5 to 31 January is 26.
  EXPECT_EQ((*item(recon, sale + ":1"))["ageDays"], 26);
  // The book balance takes in both entries, 700 + 200, while the cleared total takes only the
  // opening 700. The stated 700 less that leaves no difference.
  EXPECT_EQ(recon["bookBalance"], 900);
  EXPECT_EQ(recon["clearedTotal"], 700);
  EXPECT_EQ(recon["difference"], 0);
  // Members in ascending order of their names at every level, items too.
  EXPECT_TRUE(members_sorted_at_every_level(recon)) << recon.dump();

  // Unticking takes 700 out of the cleared total, so the difference becomes 700 - 0. The tick must
  // be stored even though it says false, because without a row the opening line would count as
  // cleared again.
  recon = tick(recon, "book", opening + ":1", false);
  EXPECT_EQ((*item(recon, opening + ":1"))["cleared"], false);
  EXPECT_EQ(recon["clearedTotal"], 0);
  EXPECT_EQ(rows_text("SELECT cleared,side FROM reconciliation_items"), "0 book");
  EXPECT_EQ(rows_text("SELECT cleared_total,difference FROM reconciliations"), "0 700");
}

TEST_F(ReconciliationTest, OnlyMatchesKnownAtTheDateLinkAndOnlyFullOnesClear) {
  // Three statement lines for three outcomes: "late" is matched to an entry dated after the
  // reconciliation, "short" is matched for 700 of its 900, and "whole" is matched in full.
  add_line({.id = "late", .account = "1020", .amount = 500, .date = "2024-01-10"});
  add_line({.id = "short", .account = "1020", .amount = 900, .date = "2024-01-12"});
  add_line({.id = "whole", .account = "1020", .amount = 100, .date = "2024-01-13"});
  const std::string late = post("2024-02-05", {{"1020", 500}, {"4000", -500}});
  const std::string part_a = post("2024-01-12", {{"1020", 300}, {"4000", -300}});
  const std::string part_b = post("2024-01-12", {{"1020", 400}, {"4000", -400}});
  const std::string whole = post("2024-01-13", {{"1020", 100}, {"4000", -100}});
  // Line number 1 is fixed because every entry above posts its money account first. A failed
  // ASSERT in here leaves only the lambda.
  const auto group = [&](std::string_view line, std::string_view entry, std::int64_t amount) {
    // Both sides carry the same amount, so each group balances by itself even when it covers just
    // part of the statement line.
    const Json items = Json::array({{{"statementLineId", line}, {"amount", amount}},
                                    {{"entryId", entry}, {"lineNo", 1}, {"amount", amount}}});
    const auto made = call_with("createMatchGroup", {{{"items", items}}});
    ASSERT_TRUE(made) << made.error().message;
  };
  group("late", late, 500);
  // Two groups share one statement line, 300 + 400 of 900. The line is linked but 200 short, so it
  // stays open, while each entry line is matched in full and clears.
  group("short", part_a, 300);
  group("short", part_b, 400);
  group("whole", whole, 100);

  const Json recon = save("1020", "2024-01-31", 800);
  // Linked and cleared are separate: "late" has neither because its match lies beyond 31 January,
  // and "short" is linked without being cleared.
  const struct {
    std::string id;
    bool linked;
    bool cleared;
  } cases[] = {
      {"late", false, false},      {"short", true, false},      {"whole", true, true},
      {part_a + ":1", true, true}, {part_b + ":1", true, true}, {whole + ":1", true, true},
  };
  for (const auto& c : cases) {
    const Json* shown = item(recon, c.id);
    ASSERT_NE(shown, nullptr) << c.id;
    EXPECT_EQ((*shown)["linked"], c.linked) << c.id;
    EXPECT_EQ((*shown)["cleared"], c.cleared) << c.id;
  }
  EXPECT_EQ(item(recon, late + ":1"), nullptr);  // dated after the reconciliation
  // Only the book side adds up here: 300 + 400 + 100. The cleared statement line "whole" would
  // make it 900 if it were counted too.
  EXPECT_EQ(recon["clearedTotal"], 800);
  EXPECT_EQ(recon["difference"], 0);
}

TEST_F(ReconciliationTest, EarlierSignOffsCarryTheirClearedItemsForward) {
  add_line({.id = "cleared-before", .account = "1020", .amount = 50, .date = "2024-01-02"});
  add_line({.id = "open-before", .account = "1020", .amount = 60, .date = "2024-01-02"});
  add_line({.id = "disputed", .account = "1020", .amount = 70, .date = "2024-01-03"});
  const std::string entry = post("2024-01-02", {{"1020", 80}, {"4000", -80}});
  // The earlier sign-off clears three items and leaves "open-before" open.
  store_signed("1020", "2024-01-05", kHashA,
               {{"statement", "cleared-before", 1},
                {"statement", "open-before", 0},
                {"statement", "disputed", 1},
                {"book", entry + ":1", 1}});
  // Five days later the disputed line is frozen as not cleared, so the two sign-offs disagree
  // about it and the order of their dates has to settle it.
  store_signed("1020", "2024-01-10", kHashB, {{"statement", "disputed", 0}});

  Json recon = save("1020", "2024-01-31", 80);
  EXPECT_EQ(item(recon, "cleared-before"), nullptr);
  EXPECT_EQ(item(recon, entry + ":1"), nullptr);
  ASSERT_NE(item(recon, "open-before"), nullptr);
  ASSERT_NE(item(recon, "disputed"), nullptr);  // the later sign-off decides
  // The two items are "cleared-before" and the entry's money line; "disputed" no longer counts.
  EXPECT_EQ(recon["broughtForwardItems"], 2);
  // The amount is the book line's 80 alone. The statement line's 50 is in the count of items but
  // not in the sum.
  EXPECT_EQ(recon["broughtForward"], 80);
  // No item shown is cleared, so the whole 80 comes from what was brought forward, and a stated
  // balance of 80 would leave no difference.
  EXPECT_EQ(recon["clearedTotal"], 80);
  EXPECT_EQ(recon["warnings"], Json::array());
  // A hidden item cannot be ticked here.
  EXPECT_EQ(error_with("clearReconItem", {{{"reconciliationId", recon["id"]},
                                           {"side", "statement"},
                                           {"itemId", "cleared-before"},
                                           {"cleared", false}}}),
            "Choose a line in this bank match");

  // Reopening the earlier ones brings their items back, with a warning.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE reconciliations SET status='draft',snapshot_json=NULL "
                          "WHERE id LIKE 'signed-%'"));
  // The draft has not been saved since the SQL change, so these figures show that reading a draft
  // works its view out afresh.
  recon = *call_with("getReconciliation", {recon["id"]});
  EXPECT_NE(item(recon, "cleared-before"), nullptr);
  // The item is back but open: the tick lived in the frozen rows, not in this draft.
  EXPECT_EQ((*item(recon, entry + ":1"))["cleared"], false);
  EXPECT_EQ(recon["broughtForwardItems"], 0);
  EXPECT_EQ(recon["warnings"],
            Json::array({"An earlier reconciliation for this account is still open"}));
}

TEST_F(ReconciliationTest, IgnoredLinesCountOnlyInTheRollForward) {
  // Each line gets a statement of its own, named after it, which is how the update below reaches
  // only the statement of "kept".
  add_line({.id = "kept", .account = "1020", .amount = 300, .date = "2024-01-04"});
  add_line({.id = "dup", .account = "1020", .amount = 40, .date = "2024-01-06"});
  ASSERT_TRUE(call_with("ignoreStatementLines", {Json::array({"dup"}), "printed twice"}));
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE statements SET opening_balance=1000,period_start="
                          "'2024-01-01' WHERE id='st-kept'"));
  // The balance is chosen to agree with the roll-forward: opening 1000, plus 300 kept and 40
  // ignored, gives 1340.
  const Json recon = save("1020", "2024-01-31", 1'340);
  EXPECT_EQ(item(recon, "dup"), nullptr);
  ASSERT_EQ(recon["ignored"].size(), 1u);
  EXPECT_EQ(recon["ignored"][0]["reason"], "printed twice");
  // Movements of 340 include the ignored 40, although the line is missing from the items. Without
  // it the expected balance would be 1300 and the difference 40.
  EXPECT_EQ(
      recon["rollForward"],
      core::parse_json(R"({"difference":0,"expected":1340,"movements":340,)"
                       R"("opening":1000,"openingBeforeDate":true,"openingDate":"2024-01-01"})"));
}

TEST_F(ReconciliationTest, InputsAreReadStrictly) {
  const std::string check(core::kCheckFields);
  // Valid as it stands, since 2024 is a leap year, so each case built from it fails for the one
  // member it changes.
  const Json base = {{"moneyAccountId", account("1020")}, {"asAt", "2024-02-29"}};
  // The record must exist first, or the tick and booking cases could fail for want of a
  // reconciliation instead of for their input.
  save("1020", "2024-02-29", 0);
  const Json recon_id = core::stable_id("recon|" + account("1020") + "|2024-02-29");
  // Nothing is converted on the way in: 29 February 2023 is no date, 1.5 is no whole amount, 1 is
  // not true, "Book" is not "book" and "5" is not a number. An empty list of ticks and a bad
  // amount have messages of their own.
  const struct {
    std::string_view method;
    Json input;
    std::string expected;
  } cases[] = {
      {"saveReconciliation", {{"moneyAccountId", account("1020")}, {"asAt", "2023-02-29"}}, check},
      {"saveReconciliation", with(base, "extra", 1), check},
      {"saveReconciliation", with(base, "statementBalance", 1.5), check},
      {"saveReconciliation", nullptr, check},
      {"clearReconItem",
       {{"reconciliationId", recon_id}, {"side", "book"}, {"itemId", "x"}, {"cleared", 1}},
       check},
      {"clearReconItems",
       {{"reconciliationId", recon_id},
        {"items", Json::array({{{"side", "Book"}, {"itemId", "x"}, {"cleared", true}}})}},
       check},
      {"clearReconItems",
       {{"reconciliationId", recon_id}, {"items", Json::array()}},
       "Choose the items to tick"},
      {"bookReconDifference",
       {{"reconciliationId", recon_id}, {"accountId", account("6950")}, {"amount", "5"}},
       "Enter an amount in whole minor units, greater than zero where required"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_with(c.method, {c.input}), c.expected) << c.method << " " << c.input.dump();
  }
}

TEST_F(ReconciliationTest, SavingFindsTheStatementBalanceOrAsksForIt) {
  // Sets up two sources: a running balance of 900 on a line of 20 January and a closing balance of
  // 1234 for a period ending 31 January.
  add_line({.id = "a", .account = "1020", .amount = 100, .date = "2024-01-20"});
  ASSERT_TRUE(sql_execute(db(), "UPDATE statement_lines SET balance=900 WHERE id='a'"));
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE statements SET closing_balance=1234,period_end="
                          "'2024-01-31' WHERE id='st-a'"));
  // The closing balance is used when its period ends on the very date asked for.
  EXPECT_EQ(save("1020", "2024-01-31", std::nullopt)["statementBalance"], 1'234);
  // On 10 February the answer falls back to the running balance of 900, not to the closing balance
  // of 31 January.
  EXPECT_EQ(save("1020", "2024-02-10", std::nullopt)["statementBalance"], 900);
  // Nothing is known by 10 January, so the save is refused. It leaves no event behind, as the
  // count of three further down shows.
  EXPECT_EQ(error_with("saveReconciliation",
                       {{{"moneyAccountId", account("1020")}, {"asAt", "2024-01-10"}}}),
            "Enter the statement balance for this date");
  // The answer carries the date of the line it came from, not the date asked for, and says which
  // source was used.
  EXPECT_EQ(*call("statementBalanceAt", Json::array({account("1020"), "2024-02-10"}).dump()),
            core::parse_json(
                R"({"balance":900,"date":"2024-01-20","source":"running","covered":false})"));
  EXPECT_EQ(*call("statementBalanceAt", Json::array({account("1020"), "2024-01-10"}).dump()),
            nullptr);

  // An existing draft without a balance is left as it is, yet the save is recorded.
  const Json again = save("1020", "2024-01-31", std::nullopt, "checked");
  EXPECT_EQ(again["statementBalance"], 1'234);
  EXPECT_EQ(again["notes"], "");
  EXPECT_EQ(bank_events(), "statement-balance; statement-balance; statement-balance");

  // The balance is given in full, so the kind of account is the only thing left to refuse.
  for (const std::string_view code : {"1100", "2100", "4000"}) {
    EXPECT_EQ(
        error_with(
            "saveReconciliation",
            {{{"moneyAccountId", account(code)}, {"asAt", "2024-01-31"}, {"statementBalance", 0}}}),
        "Choose a cash, bank or mobile money account to reconcile")
        << code;
  }
}

TEST_F(ReconciliationTest, TicksAreCheckedWholeAndRecordedInChunks) {
  Json items = Json::array();
  // The list is one longer than a chunk, so the ticks are recorded in two events: a batch, then a
  // single clear for the item left over.
  for (int i = 0; i < 501; ++i) {
    const std::string id = "l" + std::to_string(i);
    add_line({.id = id, .account = "1010", .amount = 1, .date = "2024-01-02"});
    // Even numbers are ticked. From 0 to 500 that makes 251 cleared and 250 not.
    items.push_back({{"side", "statement"}, {"itemId", id}, {"cleared", i % 2 == 0}});
  }
  const Json recon = save("1010", "2024-01-31", 0);
  Json twice = items;
  // The repeat sits at the very end, beyond the first chunk. The list must therefore be checked as
  // a whole before anything is written, or the first chunk's ticks would already be stored when
  // the repeat is found.
  twice.push_back(items[3]);
  EXPECT_EQ(error_with("clearReconItems", {{{"reconciliationId", recon["id"]}, {"items", twice}}}),
            "The same item was picked twice. Pick each one once");
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_items"), 0);

  ASSERT_TRUE(
      call_with("clearReconItems", {{{"reconciliationId", recon["id"]}, {"items", items}}}));
  EXPECT_EQ(bank_events(), "statement-balance; clear-batch; clear");
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_items WHERE cleared=1"), 251);
  // The 250 items sent as not cleared are stored too, so a false tick is a row and not a missing
  // one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_items"), 501);
}

TEST_F(ReconciliationTest, BookingTheDifferenceTicksTheMoneyLine) {
  // The account has no entries, so the whole stated 250 is the difference to book.
  Json recon = save("1020", "2024-01-31", 250);
  Json booked = *call_with("bookReconDifference", {{{"reconciliationId", recon["id"]},
                                                    {"accountId", account("6950")},
                                                    {"note", "  rounding  "}}});
  EXPECT_EQ(booked["difference"], 0);
  EXPECT_EQ(rows_text("SELECT e.memo,l.line_no,l.amount FROM entries e JOIN entry_lines l ON "
                      "l.entry_id=e.id ORDER BY l.line_no"),
            "250 1 Bank matching difference: rounding; -250 2 Bank matching difference: rounding");
  // The booking ticked its own money line, which brought the difference to 0, so a second booking
  // has nothing to post.
  EXPECT_EQ(error_with("bookReconDifference",
                       {{{"reconciliationId", recon["id"]}, {"accountId", account("6950")}}}),
            "There is no difference to book");

  recon = save("1010", "2024-01-31", -90);
  booked = *call_with("bookReconDifference",
                      {{{"reconciliationId", recon["id"]}, {"accountId", account("6900")}}});
  EXPECT_EQ(booked["difference"], 0);
  const std::string entry = rows_text(
      "SELECT e.id FROM entries e JOIN entry_lines l ON l.entry_id=e.id AND l.line_no=2 "
      "WHERE l.account_id=(SELECT id FROM accounts WHERE code='1010')");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ((*item(booked, entry + ":2"))["cleared"], true);
  EXPECT_EQ(rows_text("SELECT memo FROM entries WHERE id='" + entry + "'"),
            "Bank matching difference: Bank charges");
  // Two events for each account. The refused second booking adds none.
  EXPECT_EQ(bank_events(),
            "statement-balance; book-difference; statement-balance; book-difference");
  // These accounts must be refused; the wording is left open, so only the fact that the call fails
  // is checked.
  for (const std::string_view code : {"1010", "1100"}) {
    EXPECT_NE(
        error_with(
            "bookReconDifference",
            {{{"reconciliationId", recon["id"]}, {"accountId", account(code)}, {"amount", 5}}}),
        "succeeded")
        << code;
  }
}

TEST_F(ReconciliationTest, ListsNewestFirstWithStoredSummaries) {
  save("1020", "2024-01-31", 10);
  save("1020", "2024-02-29", 20);
  save("1010", "2024-01-31", 30);
  const Json all = *call("listReconciliations", "[]");
  ASSERT_EQ(all.size(), 3u);
  // Only the first place is pinned, because the other two share a date.
  EXPECT_EQ(all[0]["asAt"], "2024-02-29");
  // The account filter leaves out the record of 1010, so two of the three remain.
  const Json summaries = *call("reconciliationSummaries", Json::array({account("1020")}).dump());
  ASSERT_EQ(summaries.size(), 2u);
  // The texts are compared, so a summary must hold exactly these members and nothing from the full
  // view, such as items.
  EXPECT_EQ(summaries[1].dump(),
            Json({{"id", core::stable_id("recon|" + account("1020") + "|2024-01-31")},
                  {"moneyAccountId", account("1020")},
                  {"asAt", "2024-01-31"},
                  {"status", "draft"},
                  {"statementBalance", 10},
                  {"difference", 10}})
                .dump());
  EXPECT_EQ(error_with("getReconciliation", {"nothing"}), std::string(kBankMatchNotFound));
}

// Reopening acts on the reconciliation with every later signed one of its
// account, newest first.
class ReopenTest : public ReconciliationTest {
 protected:
  // Saves a real draft, then sets its status with SQL, so there is no snapshot and the save's
  // event is the only one. The preparer's name is set so that a test can see reopening clear it.
  std::string signed_at(std::string_view as_at, std::string_view status) {
    const Json recon = save("1020", as_at, 0);
    const auto set = sql_execute(db(),
                                 "UPDATE reconciliations SET status=?,prepared_by='Amina' "
                                 "WHERE id=?",
                                 {std::string(status), recon["id"].get<std::string>()});
    EXPECT_TRUE(set);
    return recon["id"];
  }

  // Joins the dates in the order of the list, so one comparison checks both which reconciliations
  // are there and how they are ordered.
  std::string dates_of(const Json& list) {
    std::string dates;
    for (const Json& one : list)
      dates += (dates.empty() ? "" : " ") + one["asAt"].get<std::string>();
    return dates;
  }
};

TEST_F(ReopenTest, ReturningTheOlderReopensTheLaterTooNewestFirst) {
  const std::string older = signed_at("2024-01-31", "prepared");
  signed_at("2024-02-29", "reviewed");
  // The text is valid JSON but has none of the members a snapshot needs. The preview must then
  // fail with the storage message instead of listing the record.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE reconciliations SET snapshot_json='{\"a\":1}' "
                          "WHERE as_at='2024-01-31'"));
  EXPECT_EQ(error_with("unreconcilePreview", {older}),
            "Your books could not be read or saved. Check your storage and try again.");
  ASSERT_TRUE(sql_execute(db(), "UPDATE reconciliations SET snapshot_json=NULL"));
  EXPECT_EQ(dates_of(*call_with("unreconcilePreview", {older})), "2024-02-29 2024-01-31");

  // Naming only the older one also reopens the later one, since that was signed after it on the
  // same account.
  const Json reopened = *call_with("returnReconciliation", {older, "  wrong balance "});
  EXPECT_EQ(dates_of(reopened), "2024-02-29 2024-01-31");
  EXPECT_EQ(reopened[0]["status"], "draft");
  EXPECT_EQ(reopened[0]["preparedBy"], nullptr);
  // Both records end as drafts with the same sign_epoch, so the later one went through the same
  // steps as the one named.
  EXPECT_EQ(rows_text("SELECT as_at,sign_epoch,status FROM reconciliations ORDER BY as_at"),
            "2024-01-31 1 draft; 2024-02-29 1 draft");
  EXPECT_EQ(bank_events(), "statement-balance; statement-balance; return; return");
  // Once everything is a draft the two methods part: a return is refused, while unreconcile
  // succeeds with an empty list and records nothing.
  EXPECT_EQ(error_with("returnReconciliation", {older, nullptr}),
            "This bank match is already in progress");
  EXPECT_EQ(*call_with("unreconcile", {older, nullptr}), Json::array());
  EXPECT_EQ(bank_events(), "statement-balance; statement-balance; return; return");
}

TEST_F(ReopenTest, ALaterLockBlocksAReturnButNotAReopen) {
  const std::string older = signed_at("2024-01-31", "prepared");
  const std::string later = signed_at("2024-02-29", "locked");
  // A locked record cannot be returned at all, and the next check shows that it also blocks the
  // return of an earlier one that is merely prepared.
  EXPECT_EQ(error_with("returnReconciliation", {later, nullptr}),
            "Use Reopen to change a signed-off bank match");
  EXPECT_EQ(error_with("returnReconciliation", {older, nullptr}),
            "A later bank match of this account is signed off. Reopen that one instead");
  EXPECT_EQ(dates_of(*call_with("unreconcile", {older, "closed too early"})),
            "2024-02-29 2024-01-31");
  // Both events are unlocks, although the older record was only prepared: the event follows the
  // method called, not the status left behind.
  EXPECT_EQ(bank_events(), "statement-balance; statement-balance; unlock; unlock");
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliations WHERE status='draft' AND sign_epoch=1"), 2);
  // A draft followed by a signed one shows only the signed one.
  const std::string draft = save("1020", "2024-01-15", 0)["id"];
  // By now the account has drafts at 15 January, 31 January and 29 February. The preview leaves
  // out all three, including the one it was asked about.
  signed_at("2024-03-31", "prepared");
  EXPECT_EQ(dates_of(*call_with("unreconcilePreview", {draft})), "2024-03-31");
  EXPECT_EQ(error_with("unreconcile", {"nothing", nullptr}), std::string(kBankMatchNotFound));
}

}  // namespace
}  // namespace tavoro::db
