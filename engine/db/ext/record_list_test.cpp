// xrList, xrLinked and xrRevealField over trip records written straight into
// the record tables: paging across equal created times, the filter rules, the
// discarded records, who may read a list, and the audited reveal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/ext/testing/xr_records_fixture.hpp"

namespace tavoro::db {
namespace {

// The helpers stack: list() passes one query as the sole argument of xrList, ids() reduces a reply
// to its record ids, and walk() repeats list() with the cursor each reply returns. The tests
// arrange rows through the fixture or plain SQL, then compare ids or refusal texts.
class XrListTest : public test_support::XrRecordsTest {
 protected:
  core::Json list(core::Json query) { return ok("xrList", {std::move(query)}); }

  // Keeps the order of the page, so a comparison with this vector checks the sorting as well as
  // which records were found.
  std::vector<std::string> ids(const core::Json& page) {
    std::vector<std::string> found;
    for (const core::Json& row : page["rows"]) found.push_back(row["id"].get<std::string>());
    return found;
  }

  // Every id, page after page of `limit`, following the cursors.
  std::vector<std::string> walk(std::uint32_t limit) {
    std::vector<std::string> seen;
    // A null cursor reads as absent, so the first request starts at the newest record.
    core::Json cursor = nullptr;
    // The bound ends the walk even if a cursor never turns null. Five records at a limit of 1 need
    // five pages, well inside twenty.
    for (int page = 0; page < 20; ++page) {
      const core::Json reply =
          list({{"type", "x.fleet.trip"}, {"limit", limit}, {"cursor", cursor}});
      for (const std::string& id : ids(reply)) seen.push_back(id);
      cursor = reply["nextCursor"];
      if (cursor.is_null()) break;
    }
    return seen;
  }
};

TEST_F(XrListTest, PagesNewestFirstAndLosesNoRecordBetweenEqualTimes) {
  const std::string tie = "2024-02-10T08:00:00.000Z";
  add_record("t-a", "2024-02-01T08:00:00.000Z", {{"destination", "Nakuru"}});
  add_record("t-b", tie, {{"destination", "Thika"}});
  add_record("t-c", tie, {{"destination", "Embu"}});
  add_record("t-d", tie, {{"destination", "Meru"}});
  add_record("t-e", "2024-02-20T08:00:00.000Z", {{"destination", "Nyeri"}});
  // Rows sort by created time and then by id, both descending, so the three tied records come as
  // t-d, t-c, t-b whatever order they were added in.
  const std::vector<std::string> newest_first = {"t-e", "t-d", "t-c", "t-b", "t-a"};
  for (std::uint32_t limit : {1u, 2u, 3u, 5u, 100u}) EXPECT_EQ(walk(limit), newest_first) << limit;

  // A page boundary between two records of one time.
  const core::Json first = list({{"type", "x.fleet.trip"}, {"limit", 2}});
  // With a limit of 2 the query fetches three rows, t-e, t-d and t-c. The third only proves that
  // more follow; the cursor is taken from t-d, the last one shown.
  EXPECT_EQ(first["nextCursor"], tie + "|t-d");
  // Exactly `limit` records: one page and no cursor.
  EXPECT_EQ(list({{"type", "x.fleet.trip"}, {"limit", 5}})["nextCursor"], nullptr);

  // A record made after the first page was read stays off the pages after it.
  add_record("t-f", tie, {{"destination", "Kisii"}});
  // t-f shares the tied time but has a higher id than t-d, so it sorts before the cursor. Paging
  // by an offset of 2 would now count t-e and t-f and show t-d a second time.
  const core::Json second =
      list({{"type", "x.fleet.trip"}, {"limit", 2}, {"cursor", first["nextCursor"]}});
  EXPECT_EQ(ids(second), (std::vector<std::string>{"t-c", "t-b"}));

  // The id part is all that follows the first bar, later bars included.
  EXPECT_EQ(ids(list({{"type", "x.fleet.trip"}, {"cursor", tie + "|t-c|x"}})),
            (std::vector<std::string>{"t-c", "t-b", "t-a"}));
}

// Uses 51 records, one more than the default page, so that the first page is full and a single
// record is left for the second.
TEST_F(XrListTest, PagesOfFiftyWhenNoLimitIsGiven) {
  for (int i = 0; i < 51; ++i) {
    char id[8];
    // The zero padding makes text order agree with number order; without it t-9 would sort above
    // t-50. All the records share one time, so the id alone decides the order here.
    std::snprintf(id, sizeof id, "t-%02d", i);
    add_record(id, "2024-02-01T08:00:00.000Z", core::Json::object());
  }
  const core::Json first = list({{"type", "x.fleet.trip"}, {"limit", nullptr}});
  EXPECT_EQ(first["rows"].size(), 50u);
  // Ids run down from t-50, so the fiftieth row shown is t-01 and only t-00 remains.
  EXPECT_EQ(first["nextCursor"], "2024-02-01T08:00:00.000Z|t-01");
  EXPECT_EQ(ids(list({{"type", "x.fleet.trip"}, {"cursor", first["nextCursor"]}})),
            std::vector<std::string>{"t-00"});
}

// Creates its records through xrCreate instead of the fixture's direct inserts, so the filters run
// against the index rows and states that the real write path leaves behind.
TEST_F(XrListTest, ListsAndFindsRecordsWrittenThroughTheEntry) {
  const auto trip = [](std::string id, std::string cost) {
    return core::Json{{"id", id},
                      {"type", "x.fleet.trip"},
                      {"fields", {{"destination", "Nakuru  Town"}, {"cost", cost}}}};
  };
  set_module("approvals", true);
  set_module("extensions", true);
  ok("xrCreate", {trip("t-1", "12.50")});
  ok("xrCreate", {trip("t-2", "900.00")});
  ok("xrCreate", {trip("t-3", "5.00")});
  ok("xrTransition", {{{"id", "t-2"}, {"action", "send"}}});
  // Sets only the column, so the record's other rows stay. At 5.00, t-3 would pass the cost filter
  // below, which means its absence there comes from the discarded test alone.
  exec("UPDATE xr_records SET discarded=1 WHERE id='t-3'");
  const auto found = [this](core::Json filters) {
    return ids(list({{"type", "x.fleet.trip"}, {"filters", std::move(filters)}}));
  };
  // The bound is inclusive: t-1 costs exactly 12.50 and is found, while t-2 at 900.00 is not.
  EXPECT_EQ(found({{{"field", "cost"}, {"op", "lte"}, {"value", "12.50"}}}),
            std::vector<std::string>{"t-1"});
  EXPECT_EQ(found({{{"field", "state"}, {"op", "eq"}, {"value", "in_review"}}}),
            std::vector<std::string>{"t-2"});
  // The stored text has two spaces and capitals. It matches because text is compared by its
  // normalised form, with white space collapsed and letters in lower case.
  EXPECT_EQ(found({{{"field", "destination"}, {"op", "eq"}, {"value", "nakuru town"}}}),
            (std::vector<std::string>{"t-2", "t-1"}));
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM xr_records"), "3");
  // Discarding keeps the row, so the table still counts three records, while both totals of the
  // report come to 2.
  const core::Json stages = ok("xrReport", {{{"ext", "x.fleet"}, {"report", "by_stage"}}});
  EXPECT_EQ(stages["totals"], core::Json::array({"2", "2"}));
}

// Stored and shown values differ here. The cost is held in minor units, so 125050 is shown as
// 1250.50. The masked detail shows only its last three characters, counted after the outer spaces
// are dropped: 678.
TEST_F(XrListTest, ShowsRecordsAsTheRecordStoreDoes) {
  add_record("t-1", "2024-02-01T08:00:00.000Z",
             {{"destination", "Nakuru"}, {"cost", 125050}, {"driver_id", " 12345678 "}},
             "x.fleet.trip", "TRP-1");
  const core::Json row = list({{"type", "x.fleet.trip"}})["rows"][0];
  EXPECT_EQ(row["number"], "TRP-1");
  EXPECT_EQ(row["state"], "draft");
  EXPECT_EQ(row["fields"]["cost"], "1250.50");
  EXPECT_EQ(row["fields"]["driver_id"], "\u2022\u2022\u2022 678");
}

// A record can be discarded in two places, the column or its derived data, and the list tests
// both. One record is set up for each way, plus one that is kept.
TEST_F(XrListTest, LeavesDiscardedRecordsOutUnlessAsked) {
  add_record("t-kept", "2024-02-01T08:00:00.000Z", core::Json::object());
  add_record("t-column", "2024-02-02T08:00:00.000Z", core::Json::object());
  add_record("t-derived", "2024-02-03T08:00:00.000Z", core::Json::object());
  exec("UPDATE xr_records SET discarded=1 WHERE id='t-column'");
  // Discarded by a transition: the column stays 0, the derived data says so.
  add_transition("t-derived", "draft", "discard", "done");
  EXPECT_EQ(ids(list({{"type", "x.fleet.trip"}})), (std::vector<std::string>{"t-kept"}));
  const core::Json all = list({{"type", "x.fleet.trip"}, {"includeDiscarded", true}});
  EXPECT_EQ(ids(all), (std::vector<std::string>{"t-derived", "t-column", "t-kept"}));
  // The first row is t-derived, whose column is still 0, so the reply must take the flag from the
  // derived data too.
  EXPECT_EQ(all["rows"][0]["discarded"], true);
  EXPECT_EQ(ids(list({{"type", "x.fleet.trip"}, {"includeDiscarded", nullptr}})),
            (std::vector<std::string>{"t-kept"}));
}

// The two trips differ in every detail that is filtered, so each filter that matches picks exactly
// one of them and a wrong comparison shows up as a wrong or extra id.
TEST_F(XrListTest, FiltersOnStateNumberAndIndexedDetails) {
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Wanjiru')");
  add_record("t-1", "2024-02-01T08:00:00.000Z",
             {{"destination", "nairobi west"},
              {"distance", 40},
              {"cost", 1250},
              {"trip_date", "2024-01-05"},
              {"paid", true},
              {"kind", "local"}},
             "x.fleet.trip", "TRP-1");
  add_record("t-2", "2024-02-02T08:00:00.000Z",
             {{"destination", "Mombasa"},
              {"distance", 480},
              {"cost", 99000},
              {"trip_date", "2024-02-15"},
              {"paid", false},
              {"kind", "long"}},
             "x.fleet.trip", "TRP-2");
  add_transition("t-2", "draft", "send", "in_review");
  struct Case {
    const char* name;
    core::Json filters;
    std::vector<std::string> found;
  };
  // Json::array is spelled out because the JSON library otherwise decides between object and array
  // from the shape of a braced list.
  const auto one = [](std::string field, std::string op, core::Json value) {
    return core::Json::array({{{"field", field}, {"op", op}, {"value", std::move(value)}}});
  };
  // Range filters include their bound: a cost of 12.50 is read as 1250 minor units and finds t-1,
  // which holds exactly that. In the case with two filters both trips pass the date, and
  // paid=false then leaves t-2. A filter nothing passes gives an empty page, not a refusal.
  const Case cases[] = {
      {"state", one("state", "eq", "in_review"), {"t-2"}},
      {"number", one("number", "eq", "TRP-1"), {"t-1"}},
      {"text ignores case and runs of spaces",
       one("destination", "eq", "  NAIROBI   West "),
       {"t-1"}},
      {"number at least", one("distance", "gte", 100), {"t-2"}},
      {"money in minor units", one("cost", "lte", "12.50"), {"t-1"}},
      {"boolean", one("paid", "eq", true), {"t-1"}},
      {"choice", one("kind", "eq", "long"), {"t-2"}},
      {"dates compare as days", one("trip_date", "gte", "2024-02-01"), {"t-2"}},
      {"all filters hold",
       core::Json::array({{{"field", "trip_date"}, {"op", "lte"}, {"value", "2024-02-15"}},
                          {{"field", "paid"}, {"op", "eq"}, {"value", false}}}),
       {"t-2"}},
      {"no match", one("distance", "gte", 1000), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(list({{"type", "x.fleet.trip"}, {"filters", c.filters}})), c.found) << c.name;
  }
  // A list without states has no derived state for a filter to match.
  add_record("v-1", "2024-02-01T08:00:00.000Z", {{"plate", "KDA 123A"}}, "x.fleet.vehicle");
  // The list does hold v-1, so the empty page comes from the filter and not from an empty list.
  EXPECT_EQ(ids(list({{"type", "x.fleet.vehicle"}, {"filters", one("state", "eq", "draft")}})),
            std::vector<std::string>{});
}

TEST_F(XrListTest, RefusesQueriesItCannotRun) {
  add_record("t-1", "2024-02-01T08:00:00.000Z", {{"destination", "Nakuru"}});
  const auto filter = [](std::string field, std::string op, core::Json value) {
    return core::Json{{"field", field}, {"op", op}, {"value", std::move(value)}};
  };
  // One filter above the limit of eight. Each is valid by itself, so only their number can cause
  // the refusal.
  core::Json nine = core::Json::array();
  for (int i = 0; i < 9; ++i) nine.push_back(filter("state", "eq", "draft"));
  const std::string fields = "INVALID_INPUT: " + std::string(core::kCheckFields);
  const std::string limits = "INVALID_INPUT: Choose a limit from 1 to 100 and at most 8 filters";
  struct Case {
    const char* name;
    core::Json query;
    std::string refusal;
  };
  // The checks run in order: the query's shape, the installed list, access, the limit and filter
  // count, each filter, then the cursor. Each case passes the checks before the one it names. A
  // filter with no value key fails on shape, while a null value passes the reader and is refused
  // later because a state must be text.
  const Case cases[] = {
      {"not an object", "x.fleet.trip", fields},
      {"unknown key", {{"type", "x.fleet.trip"}, {"sort", "id"}}, fields},
      {"filters null", {{"type", "x.fleet.trip"}, {"filters", nullptr}}, fields},
      {"unknown operator",
       {{"type", "x.fleet.trip"}, {"filters", {filter("state", "ne", "draft")}}},
       fields},
      {"filter without value",
       {{"type", "x.fleet.trip"}, {"filters", {{{"field", "state"}, {"op", "eq"}}}}},
       fields},
      {"list not installed",
       {{"type", "x.other.trip"}},
       "NOT_FOUND: That list is not installed in these books."},
      {"limit 0", {{"type", "x.fleet.trip"}, {"limit", 0}}, limits},
      {"limit 101", {{"type", "x.fleet.trip"}, {"limit", 101}}, limits},
      {"nine filters", {{"type", "x.fleet.trip"}, {"limit", 10}, {"filters", nine}}, limits},
      {"state not text",
       {{"type", "x.fleet.trip"}, {"filters", {filter("state", "eq", 1)}}},
       "INVALID_INPUT: Choose a state"},
      {"state null",
       {{"type", "x.fleet.trip"}, {"filters", {filter("state", "eq", nullptr)}}},
       "INVALID_INPUT: Choose a state"},
      {"number not text",
       {{"type", "x.fleet.trip"}, {"filters", {filter("number", "eq", 7)}}},
       "INVALID_INPUT: Enter a number"},
      {"unknown detail",
       {{"type", "x.fleet.trip"}, {"filters", {filter("colour", "eq", "red")}}},
       "UNINDEXED_FILTER: Filter only on the details this list indexes."},
      {"detail not indexed",
       {{"type", "x.fleet.trip"}, {"filters", {filter("note", "eq", "x")}}},
       "UNINDEXED_FILTER: Filter only on the details this list indexes."},
      {"lines",
       {{"type", "x.fleet.trip"}, {"filters", {filter("stops", "eq", core::Json::array())}}},
       "INVALID_INPUT: This detail cannot be filtered"},
      {"text by range",
       {{"type", "x.fleet.trip"}, {"filters", {filter("destination", "gte", "A")}}},
       "INVALID_INPUT: Text details filter by an exact match"},
      {"value not of the field",
       {{"type", "x.fleet.trip"}, {"filters", {filter("cost", "eq", "12.505")}}},
       "INVALID_INPUT: Trip cost: check the amount"},
      {"cursor without a bar",
       {{"type", "x.fleet.trip"}, {"cursor", "2024-02-01T08:00:00.000Z"}},
       "INVALID_INPUT: Invalid list cursor"},
      {"empty cursor",
       {{"type", "x.fleet.trip"}, {"cursor", ""}},
       "INVALID_INPUT: Invalid list cursor"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal("xrList", {c.query}), c.refusal) << c.name;
  // The upper bound itself is accepted, which pairs with the refusal of 101 above.
  EXPECT_EQ(list({{"type", "x.fleet.trip"}, {"limit", 100}})["rows"].size(), 1u);
}

// ext.use alone does not open the list. The caller also needs either a role the list grants or the
// list's own view permission, and each way is tried separately.
TEST_F(XrListTest, OpensAListOnlyThroughItsOwnPermissions) {
  add_record("t-1", "2024-02-01T08:00:00.000Z", {{"destination", "Nakuru"}});
  const core::Json query = {{"type", "x.fleet.trip"}};
  const std::string refused =
      "NO_PERMISSION: Your role cannot do this with this list. Ask the owner to give your role "
      "access.";
  sign_in({"ext.use"});
  EXPECT_EQ(refusal("xrList", {query}), refused);
  sign_in({"ext.use"}, "driver");  // the role's grant, whatever its letter case
  EXPECT_EQ(ids(list(query)), (std::vector<std::string>{"t-1"}));
  sign_in({"ext.use", "x.fleet.view"});
  EXPECT_EQ(ids(list(query)), (std::vector<std::string>{"t-1"}));
}

// Links reach c-1 from a plain detail in t-1 and t-3 and from the second stop of t-2; t-4 points
// only at c-2 and must stay out. Answers are ordered by record id, not by time.
TEST_F(XrListTest, LinkedFindsRecordsOfListsTheCallerMaySee) {
  add_record("t-1", "2024-02-01T08:00:00.000Z", {{"customer", "c-1"}});
  add_record("t-2", "2024-02-02T08:00:00.000Z",
             {{"stops", {{{"place", "c-2"}}, {{"place", "c-1"}}}}});
  add_record("t-3", "2024-02-03T08:00:00.000Z", {{"customer", "c-1"}});
  add_record("t-4", "2024-02-04T08:00:00.000Z", {{"customer", "c-2"}});
  exec("UPDATE xr_records SET discarded=1 WHERE id='t-3'");
  // A record can be a link target too. Its kind is then the name of its list, x.fleet.vehicle, in
  // place of a contact kind.
  add_record("v-1", "2024-02-01T08:00:00.000Z", {{"plate", "KDA 123A"}}, "x.fleet.vehicle");
  add_record("t-5", "2024-02-05T08:00:00.000Z", {{"vehicle", "v-1"}});

  const auto linked_ids = [this](std::string kind, std::string id) {
    std::vector<std::string> found;
    for (const core::Json& row : ok("xrLinked", {kind, id})) found.push_back(row["id"]);
    return found;
  };
  // Links inside lines count, and discarded records are kept.
  EXPECT_EQ(linked_ids("contacts.customer", "c-1"),
            (std::vector<std::string>{"t-1", "t-2", "t-3"}));
  // An id nothing links to gives an empty answer; the target is not looked up, so it need not
  // exist.
  EXPECT_EQ(linked_ids("contacts.customer", "c-9"), std::vector<std::string>{});
  EXPECT_EQ(linked_ids("x.fleet.vehicle", "v-1"), (std::vector<std::string>{"t-5"}));
  // A record of a list no longer installed here is left out.
  exec(
      "INSERT INTO xr_records(id,ext_id,type,input_json,created_by_id,created_by_name,created_at)"
      " VALUES('g-1','x.gone','x.gone.trip','{}','device-owner','Owner','2024-02-01');"
      "INSERT INTO xr_links(record_id,field,target_kind,target_id)"
      " VALUES('g-1','customer','contacts.customer','c-1')");
  // A list the caller may not see is left out without a refusal.
  sign_in({"ext.use", "x.fleet.cars"});
  // Two causes meet here: the caller lacks the view permission for the trips, and the list of g-1
  // cannot be loaded. xrLinked remembers both as an unreadable list and skips the records.
  EXPECT_EQ(linked_ids("contacts.customer", "c-1"), std::vector<std::string>{});
  // With no session actor the device owner acts, so the refusals that follow concern the arguments
  // and not the earlier member's permissions.
  books().session_actor.reset();
  EXPECT_EQ(refusal("xrLinked", {"contacts.customer", 7}), "INVALID_INPUT: Enter a text value");
  EXPECT_EQ(refusal("xrLinked", {"contacts.customer", ""}),
            "INVALID_INPUT: Identifier must contain 1 to 256 printable characters");
}

TEST_F(XrListTest, RevealsAMaskedDetailAndAuditsIt) {
  add_record("t-1", "2024-02-01T08:00:00.000Z",
             {{"destination", "Nakuru"}, {"driver_id", "12345678"}});
  add_record("t-2", "2024-02-02T08:00:00.000Z", {{"destination", "Embu"}});
  // Reads the audit rows back by record id, so the expected text does not depend on the order of
  // the reveals.
  const auto reveals = [this] {
    return rows_text(
        "SELECT action, json_extract(detail,'$.id') AS id, "
        "json_extract(detail,'$.field') AS field FROM audit_log WHERE "
        "action='ext.record.revealed' ORDER BY id");
  };
  EXPECT_EQ(ok("xrRevealField", {"t-1", "driver_id"}),
            (core::Json{{"id", "t-1"}, {"field", "driver_id"}, {"value", "12345678"}}));
  // Never filled: null, and still audited.
  EXPECT_EQ(ok("xrRevealField", {"t-2", "driver_id"})["value"], nullptr);
  // The expected text has the field before the id, although the query selects the id first.
  EXPECT_EQ(reveals(), "ext.record.revealed driver_id t-1; ext.record.revealed driver_id t-2");

  // A detail that exists but is not masked and a detail the list does not have get the same
  // refusal.
  EXPECT_EQ(refusal("xrRevealField", {"t-1", "destination"}),
            "INVALID_INPUT: Only masked details can be revealed");
  EXPECT_EQ(refusal("xrRevealField", {"t-1", "colour"}),
            "INVALID_INPUT: Only masked details can be revealed");
  EXPECT_EQ(refusal("xrRevealField", {"t-9", "driver_id"}), "NOT_FOUND: Record not found");
  EXPECT_EQ(refusal("xrRevealField", {"t-1"}), "INVALID_INPUT: Enter a text value");
  // Revealing needs the list's edit permission; seeing it is not enough.
  sign_in({"ext.use", "x.fleet.view"});
  // Compares only the first 14 characters, the code and its colon, so the wording of the message
  // is free to change.
  EXPECT_EQ(refusal("xrRevealField", {"t-1", "driver_id"}).substr(0, 14), "NO_PERMISSION:");
  sign_in({"ext.use", "x.fleet.edit"});
  EXPECT_EQ(ok("xrRevealField", {"t-1", "driver_id"})["value"], "12345678");
  // Three reveals succeeded: t-1, t-2, and t-1 again with the edit permission. The refused calls
  // in between added no audit row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ext.record.revealed'"), 3);
}

}  // namespace
}  // namespace tavoro::db
