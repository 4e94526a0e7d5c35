/*
 * Checks the three statement-line commands through the engine's `call` entry, so each request goes
 * in as JSON text and each reply or refusal comes back as a caller would see it. The fixture
 * imports three lines, and the tests then move them between new, ignored and posted. What happened
 * is read from two places: the line's row in `statement_lines` and the trail in `recon_events`,
 * since a command can leave an event without changing a row. Several tests reuse the state left by
 * earlier steps, so the order of calls inside a test matters.
 */
#include "db/bank/lines/line_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/bank/testing/import_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::import_line;
using test_support::ImportTest;

// Expected when two of `ids`, `entryId` and `limit` come together. It differs from
// `core::kCheckFields`, which answers a single field of the wrong shape.
constexpr std::string_view kTwoFilters =
    "Give the lines' ids, their entry or a page, only one of them";

// Three waiting lines in February: l1, l2, l3 in date order.
class StatementLinesTest : public ImportTest {
 protected:
  // The base set-up runs first because the import and the query below work on the books it
  // prepares.
  void SetUp() override {
    ImportTest::SetUp();
    imported(
        Json::array({import_line("2024-02-01", "ONE", -100), import_line("2024-02-02", "TWO", -200),
                     import_line("2024-02-03", "THREE", -300)}));
    // Ordered by date, so the index into `lines` follows the statement: `lines[0]` is ONE and
    // `lines[2]` is THREE.
    const auto ids = query_all_rows(db(), "SELECT id FROM statement_lines ORDER BY date");
    ASSERT_TRUE(ids);
    for (const RowMap& row : *ids) lines.push_back(std::get<std::string>(row.at("id")));
  }

  // Joins status and reason into one text, such as "new" or "ignored:duplicate", so one comparison
  // covers both columns. A failed query and an absent row both read as "missing".
  std::string state(const std::string& id) {
    const auto row =
        query_first_row(db(), "SELECT status,ignore_reason FROM statement_lines WHERE id=?", {id});
    if (!row || !*row) return "missing";
    const auto& reason = (*row)->at("ignore_reason");
    return std::get<std::string>((*row)->at("status")) +
           (std::holds_alternative<std::string>(reason) ? ":" + std::get<std::string>(reason) : "");
  }

  // The reason is a Json value rather than a string so that null, blank text and a number can be
  // sent unchanged. The arguments become [[ids], reason].
  core::Result<Json> ignore(const std::vector<std::string>& ids, const Json& reason) {
    return call("ignoreStatementLines", Json::array({ids, reason}).dump());
  }

  // Counts over all lines of the books, not one line, so the totals below add up across calls.
  std::int64_t events(std::string_view action) {
    return count("SELECT COUNT(*) FROM recon_events WHERE action=?", {std::string(action)});
  }

  std::vector<std::string> lines;
};

// The reason is sent with blanks around it and stored without them. The unknown id stands between
// two real ones to show that it is passed over and does not end the call.
TEST_F(StatementLinesTest, IgnoreSkipsUnknownIdsAndKeepsOrReplacesTheReason) {
  ASSERT_EQ(ignore({lines[0], "nobody", lines[1]}, "  duplicate  "), Json(nullptr));
  EXPECT_EQ(state(lines[0]), "ignored:duplicate");
  EXPECT_EQ(state(lines[1]), "ignored:duplicate");
  EXPECT_EQ(state(lines[2]), "new");
  EXPECT_EQ(events("ignore"), 2);  // the unknown id leaves no trace
  EXPECT_EQ(last_event("ignore"), (Json{{"lineId", lines[1]}, {"reason", "duplicate"}}));

  struct Case {
    Json reason;
    std::string after;
  };
  // The cases share one line and run in order: null and blank text keep the "duplicate" already
  // stored, then real text replaces it. Reordering them would change the expected values.
  const Case cases[] = {
      {nullptr, "ignored:duplicate"},
      {"   ", "ignored:duplicate"},
      {"paid twice", "ignored:paid twice"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ignore({lines[0]}, c.reason)) << c.reason;
    EXPECT_EQ(state(lines[0]), c.after) << c.reason;
  }
  EXPECT_EQ(last_event("ignore")["reason"], "paid twice");
}

// Separates the row from the trail: a posted line keeps its status under both commands, yet each
// call that names it still writes an event.
TEST_F(StatementLinesTest, PostedLinesStayAsTheyAreButEachCallLeavesItsEvent) {
  // The status is set by SQL alone, so this line is posted without any entry behind it.
  exec("UPDATE statement_lines SET status='posted' WHERE id='" + lines[0] + "'");
  ASSERT_TRUE(ignore({lines[0]}, "no"));
  EXPECT_EQ(state(lines[0]), "posted");
  EXPECT_EQ(events("ignore"), 1);

  // Restoring counts only lines that were ignored; a new line answers 0.
  ASSERT_TRUE(ignore({lines[1], lines[2]}, nullptr));
  EXPECT_EQ(call("restoreStatementLines", R"([[")" + lines[2] + R"("]])"), Json(1));
  // Four ids, one counted: `lines[0]` is posted, `lines[1]` is ignored and comes back, `lines[2]`
  // was restored just above, and the last id is unknown.
  EXPECT_EQ(call("restoreStatementLines",
                 Json::array({Json::array({lines[0], lines[1], lines[2], "nobody"})}).dump()),
            Json(1));
  EXPECT_EQ(state(lines[0]), "posted");
  EXPECT_EQ(state(lines[1]), "new");
  EXPECT_EQ(state(lines[2]), "new");
  EXPECT_EQ(call("restoreStatementLines", R"([[")" + lines[1] + R"("]])"), Json(0));
  // One event from the first restore, three from the second, where the unknown id leaves none, and
  // one from the third, which restored nothing: 1 + 3 + 1 = 5.
  EXPECT_EQ(events("restore"), 5);
  EXPECT_EQ(last_event("restore"), (Json{{"lineId", lines[1]}}));
}

TEST_F(StatementLinesTest, RefusalsChangeNoLineAndLeaveNoEvent) {
  // The lock date itself counts as locked, so the lines of 1 and 2 February are closed and only
  // `lines[2]`, dated the 3rd, can still change.
  ASSERT_TRUE(call("setLockDate", R"(["2024-02-02"])"));
  const std::string check_fields(core::kCheckFields);
  struct Case {
    const char* name;
    std::string method;
    Json args;
    std::string message;
  };
  // Both lock cases name the open line first and a locked one second. If lines were written one by
  // one without being taken back, `lines[2]` would show it. The restore case also shows that a
  // locked line is refused even when it is new and has nothing to restore.
  const Case cases[] = {
      {"a line in locked books", "ignoreStatementLines",
       Json::array({Json::array({lines[2], lines[1]}), nullptr}),
       "Books are locked up to 2024-02-02; this transaction cannot be changed"},
      {"restoring a line in locked books", "restoreStatementLines",
       Json::array({Json::array({lines[2], lines[0]})}),
       "Books are locked up to 2024-02-02; this transaction cannot be changed"},
      {"a reason over 1,000 bytes", "ignoreStatementLines",
       Json::array({Json::array({lines[2]}), std::string(1'001, 'r')}),
       "This text is too long. Shorten it and try again."},
      {"ids that are not a list", "ignoreStatementLines", Json::array({lines[2], nullptr}),
       check_fields},
      {"an empty id", "restoreStatementLines", Json::array({Json::array({""})}), check_fields},
      {"a reason that is not text", "ignoreStatementLines",
       Json::array({Json::array({lines[2]}), 5}), check_fields},
  };
  for (const Case& c : cases) {
    const auto reply = call(c.method, c.args.dump());
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error().message, c.message) << c.name;
    EXPECT_EQ(state(lines[2]), "new") << c.name;
    // The sum must stay at zero through the whole loop, so an event left by one case would also
    // fail those after it.
    EXPECT_EQ(events("ignore") + events("restore"), 0) << c.name;
  }
  // A reason of exactly 1,000 bytes is kept.
  ASSERT_TRUE(ignore({lines[2]}, std::string(1'000, 'r')));
}

// With the middle line ignored, a filter by status gives a different list from a plain first page,
// so the two can't be confused.
TEST_F(StatementLinesTest, ListingByStatus) {
  ASSERT_TRUE(ignore({lines[1]}, nullptr));
  struct Case {
    std::string args;
    std::vector<std::string> ids;
  };
  // A missing status and null both mean every status. The limit counts lines after the status
  // filter: "new" with a limit of 5 gives the two new ones. A limit of 0 gives an empty list and
  // does not mean unlimited.
  const Case cases[] = {
      {"[]", {lines[0], lines[1], lines[2]}},
      {"[null]", {lines[0], lines[1], lines[2]}},
      {R"(["new"])", {lines[0], lines[2]}},
      {R"(["ignored"])", {lines[1]}},
      {R"(["posted"])", {}},
      // A first page: the list's first lines, of the status asked for.
      {R"([null, {"limit": 2}])", {lines[0], lines[1]}},
      {R"(["new", {"limit": 1}])", {lines[0]}},
      {R"(["new", {"limit": 5}])", {lines[0], lines[2]}},
      {R"(["new", {"limit": 0}])", {}},
      {R"(["new", null])", {lines[0], lines[2]}},
  };
  for (const Case& c : cases) {
    const auto listed = call("listStatementLines", c.args);
    ASSERT_TRUE(listed) << c.args;
    std::vector<std::string> ids;
    for (const Json& line : *listed) ids.push_back(line["id"]);
    EXPECT_EQ(ids, c.ids) << c.args;
  }
  // The whole object is compared, so an added or dropped key fails here. `statementId` is taken
  // from the reply itself because the test has no other copy of it; its value is not checked.
  const Json first = (*call("listStatementLines", R"(["new"])"))[0];
  EXPECT_EQ(first, (Json{{"statementId", first["statementId"]},
                         {"date", "2024-02-01"},
                         {"description", "ONE"},
                         {"amount", -100},
                         {"balance", nullptr},
                         {"reference", nullptr},
                         {"counterparty", nullptr},
                         {"source", "bank.csv"},
                         {"id", lines[0]},
                         {"moneyAccountId", bank},
                         {"status", "new"},
                         {"suggestedAccountId", nullptr},
                         {"suggestionSource", nullptr},
                         {"suggestedTaxClass", nullptr},
                         {"entryId", nullptr},
                         {"recordedEntryId", nullptr}}));
  // Status words must match exactly, capitals included. A page must be an object with a known key
  // and a limit that is a number and not negative.
  for (const char* args :
       {R"(["Posted"])", R"(["all"])", "[1]", R"([{"new":null}])", R"(["new", {"limit": -1}])",
        R"(["new", {"limit": "2"}])", R"(["new", {"count": 2}])", R"(["new", 2])"}) {
    const auto refused = call("listStatementLines", args);
    ASSERT_FALSE(refused) << args;
    EXPECT_EQ(refused.error().message, core::kCheckFields) << args;
  }
}

// The narrow reads a change makes: the lines of those ids, or the lines posted
// to an entry, in the list's order, with the status a condition on them.
TEST_F(StatementLinesTest, ListingTheNamedLinesOrThoseOfAnEntry) {
  // Leaves one line in each state: `lines[0]` new, `lines[1]` ignored and `lines[2]` posted by the
  // real command, which gives it an entry to search by.
  ASSERT_TRUE(ignore({lines[1]}, nullptr));
  const Json post = Json::array({Json{{"lineId", lines[2]}, {"accountId", account("6200")}}});
  ASSERT_TRUE(call("postStatementLines", Json::array({post}).dump()));
  const auto posted_to =
      query_scalar(db(), "SELECT entry_id FROM statement_lines WHERE id=?", {lines[2]});
  ASSERT_TRUE(posted_to && std::holds_alternative<std::string>(*posted_to));
  const std::string entry = std::get<std::string>(*posted_to);
  struct Case {
    Json args;
    std::vector<std::string> ids;
  };
  // Ids are a set to look up, not an order to answer in: asking for the third, an unknown and the
  // first gives the first, then the third. An empty list of ids answers no lines, where leaving
  // the filter out would answer all. A status that doesn't fit the named lines only narrows the
  // result and is no error.
  const Case cases[] = {
      {Json::array({nullptr, {{"ids", {lines[2], "nobody", lines[0]}}}}), {lines[0], lines[2]}},
      {Json::array({"new", {{"ids", {lines[1], lines[0]}}}}), {lines[0]}},
      {Json::array({"ignored", {{"ids", {lines[1], lines[2]}}}}), {lines[1]}},
      {Json::array({nullptr, {{"ids", Json::array()}}}), {}},
      {Json::array({"posted", {{"entryId", entry}}}), {lines[2]}},
      {Json::array({nullptr, {{"entryId", entry}}}), {lines[2]}},
      {Json::array({"new", {{"entryId", entry}}}), {}},
      {Json::array({nullptr, {{"entryId", "no-such-entry"}}}), {}},
  };
  for (const Case& c : cases) {
    const auto listed = call("listStatementLines", c.args.dump());
    ASSERT_TRUE(listed) << c.args << ": " << listed.error().message;
    std::vector<std::string> ids;
    for (const Json& line : *listed) ids.push_back(line["id"]);
    EXPECT_EQ(ids, c.ids) << c.args;
  }
  // A line read by its id is the line the list shows.
  const auto named = call("listStatementLines", Json::array({"new", {{"ids", {lines[0]}}}}).dump());
  ASSERT_TRUE(named);
  EXPECT_EQ((*named)[0], (*call("listStatementLines", R"(["new"])"))[0]);

  struct Refusal {
    Json filter;
    std::string_view message;
  };
  // The first three pair up the filters in each possible way. The last two send one filter with
  // the wrong type: a bare id where a list is needed, and a number as the entry.
  const Refusal refusals[] = {
      {{{"ids", {lines[0]}}, {"entryId", entry}}, kTwoFilters},
      {{{"ids", {lines[0]}}, {"limit", 1}}, kTwoFilters},
      {{{"entryId", entry}, {"limit", 1}}, kTwoFilters},
      {{{"ids", lines[0]}}, core::kCheckFields},
      {{{"entryId", 5}}, core::kCheckFields},
  };
  for (const Refusal& r : refusals) {
    const auto refused = call("listStatementLines", Json::array({"new", r.filter}).dump());
    ASSERT_FALSE(refused) << r.filter;
    EXPECT_EQ(refused.error().message, r.message) << r.filter;
  }
}

// The other two lines can still be read, but the call gives an error and not a shorter list, so a
// caller can't mistake a partial list for a full one.
TEST_F(StatementLinesTest, ADamagedRowFailsTheWholeList) {
  exec("UPDATE statement_lines SET amount='many' WHERE id='" + lines[2] + "'");
  const auto listed = call("listStatementLines", R"(["new"])");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
