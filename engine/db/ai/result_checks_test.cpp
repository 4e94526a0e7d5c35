/*
 * Tests the comparison rule on plain values, then the read-backs and assertions against a fake
 * engine. The fake answers by method name from `replies` and records each call in `seen`, so a
 * test can check both what came back and which reads were made, in what order and with which
 * arguments. Permission cases swap the session actor of the fixture's books before calling.
 */
#include "db/ai/result_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/ai/testing/fake_engine.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::step_of;

// Each pair pins one rule. Notable are 1 against 1.0, which the JSON library's own comparison
// calls equal, and a missing member against one that is null, which must differ.
TEST(RunValuesEqual, NumbersExactArraysInOrderMembersInAnyOrder) {
  struct Case {
    Json a;
    Json b;
    bool equal;
  };
  const auto j = [](std::string_view text) { return core::parse_json(text); };
  const std::vector<Case> cases = {
      {j("150000"), j("150000"), true},
      {j("150000"), j("150001"), false},
      {Json(std::uint64_t{7}), Json(std::int64_t{7}), true},
      {j("1"), j("1.0"), false},
      {j(R"("1")"), j("1"), false},
      {j("null"), j("false"), false},
      {j(R"({"a":1,"b":[{"x":1,"y":2}]})"), j(R"({"b":[{"y":2,"x":1}],"a":1})"), true},
      {j(R"({"a":1})"), j(R"({"a":1,"b":null})"), false},
      {j("[1,2]"), j("[2,1]"), false},
      {j("[1,2]"), j("[1,2,3]"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_values_equal(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
  }
  // Lists of different length differ even though no pair of elements does.
  const std::vector<Json> one = {j("1")};
  EXPECT_FALSE(run_value_lists_equal(one, {}));
}

class ResultChecksTest : public test_support::DispatchTest {
 protected:
  // Leaves `created` at its empty default, so the journal is asked for the texts the steps and
  // results name.
  core::Result<std::vector<Json>> read_back(const std::vector<changes::Step>& steps,
                                            const std::vector<Json>& results) {
    return check_step_results(books(), engine.call(), steps, results);
  }

  // Puts method, arguments and order into one string, such as `getInvoice["inv-1"]
  // listInvoicePayments["inv-1"]`, so a single comparison covers all three.
  static std::string calls_text(const test_support::FakeEngine& engine) {
    std::string text;
    for (const auto& seen : engine.seen) {
      if (!text.empty()) text += " ";
      text += seen.method + Json(seen.args).dump();
    }
    return text;
  }

  test_support::FakeEngine engine;
};

// In the invoice case both steps need getInvoice for inv-1. The payment step asks first and also
// wants the payments, so two calls remain of three.
TEST_F(ResultChecksTest, EachReadBackRunsOnceInTheOrderFirstNeeded) {
  struct Case {
    std::vector<changes::Step> steps;
    std::vector<Json> results;
    std::string calls;
  };
  const Json paid = core::parse_json(R"({"id":"inv-1"})");
  const std::vector<Case> cases = {
      {{step_of("recordMoney"), step_of("recordMoney"), step_of("recordMoney")},
       {Json(), Json(), Json()},
       R"(listEntries[{"ids":[]}])"},
      // With no entry created, the entries the steps name, each text once.
      {{step_of("recategorize", R"([{"entryId":"e-9","newAccountId":"a-1"}])"),
        step_of("recategorize", R"([{"entryId":"e-9","newAccountId":"a-2"}])")},
       {Json(), Json()},
       R"(listEntries[{"ids":["a-1","a-2","e-9"]}])"},
      {{step_of("recordInvoicePayment"), step_of("issueInvoice")},
       {paid, paid},
       R"(getInvoice["inv-1"] listInvoicePayments["inv-1"])"},
      {{step_of("aiPayrollFile", R"([{"runId":"r-1"}])"), step_of("createAsset")},
       {Json(), Json()},
       R"(payrollRun["r-1"] assetRegister[{"asAt":"9999-12-31","ids":["r-1"]}])"},
      // Steps beyond the results are not read back.
      {{step_of("upsertContact"), step_of("updateQuote")}, {Json()}, R"(listContacts[{"ids":[]}])"},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, or the calls seen in the previous one would be counted again.
    engine = {};
    engine.replies["listEntries"] = core::parse_json("[]");
    const auto replies = read_back(c.steps, c.results);
    ASSERT_TRUE(replies) << c.calls << ": " << replies.error().message;
    EXPECT_EQ(calls_text(engine), c.calls);
    // One reply comes back for each call made, not for each step.
    EXPECT_EQ(replies->size(), engine.seen.size()) << c.calls;
  }
}

// Entries are sealed once posted: the journal rows a run saved are the entries
// it created, read by their ids, whatever lies between their days.
TEST_F(ResultChecksTest, TheJournalIsReadAsTheEntriesTheRunCreated) {
  // The canned reply holds E0 as well, whatever ids are asked for, so the test shows that the
  // reply is filtered and the request is not relied on alone.
  engine.replies["listEntries"] = core::parse_json(
      R"([{"id":"E0","date":"2024-02-03"},{"id":"E1","date":"2024-02-03"},{"id":"E2"}])");
  const auto record = [](std::string table, std::string id, std::optional<std::string> date) {
    changes::AiCreatedRecord made;
    made.table = std::move(table);
    made.id = std::move(id);
    made.date = std::move(date);
    return made;
  };
  // The `rules` record bears the id of the journal entry E0, which proves that the table decides,
  // not the id. E2 is listed before E1 to tell creation order from sorted order.
  const std::vector<changes::AiCreatedRecord> created = {record("entries", "E2", "2024-02-05"),
                                                         record("rules", "E0", std::nullopt),
                                                         record("entries", "E1", "2024-02-03")};
  const auto replies = check_step_results(books(), engine.call(),
                                          {{step_of("recordMoney"), step_of("reverseEntry")}},
                                          {{Json(), Json()}}, created);
  ASSERT_TRUE(replies) << replies.error().message;
  // The requested ids follow the order of creation, without the sorting that named texts get.
  EXPECT_EQ(calls_text(engine), R"(listEntries[{"ids":["E2","E1"]}])");
  // The kept entries follow the order of the reply instead: E1, then E2.
  EXPECT_EQ(Json(*replies).dump(), R"([[{"id":"E1","date":"2024-02-03"},{"id":"E2"}]])");
}

TEST_F(ResultChecksTest, RefusalsComeBeforeAnyRead) {
  // The first step has a rule and the second has none; the whole check fails, not just the second
  // step.
  const auto unverified =
      read_back({step_of("recordMoney"), step_of("updateQuote")}, {Json(), Json()});
  ASSERT_FALSE(unverified);
  EXPECT_EQ(unverified.error().code, "OUT_OF_COVERAGE");
  EXPECT_EQ(unverified.error().message, "This action has no storage verification.");

  books().session_actor = test_support::member_actor({"money.view"});
  const auto refused = read_back({step_of("recordMoney"), step_of("createBill")},
                                 {Json(), core::parse_json(R"({"id":"b-1"})")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "NO_PERMISSION");
  // The engine is not reset between the two refusals, so this covers both: neither let the first
  // step's read run.
  EXPECT_TRUE(engine.seen.empty());
}

TEST_F(ResultChecksTest, ReadBacksThePersonMayNotReadAreRefusedBeforeAnyStepRuns) {
  // A set-up holder without reports.view may save a dimension, but could
  // never be shown the dimension list that proves it was saved.
  books().session_actor = test_support::member_actor({"settings.edit", "money.view"});
  const auto refused = require_read_backs_allowed(
      books(), std::vector{step_of("recordMoney"), step_of("saveDimension")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "NO_PERMISSION");
  // Same refusal code as after the steps, since both checks use one table.
  const auto uncovered = require_read_backs_allowed(books(), std::vector{step_of("updateQuote")});
  ASSERT_FALSE(uncovered);
  EXPECT_EQ(uncovered.error().code, "OUT_OF_COVERAGE");
  // With reports.view in place of money.view, the same dimension step is accepted.
  books().session_actor = test_support::member_actor({"settings.edit", "reports.view"});
  EXPECT_TRUE(require_read_backs_allowed(books(), std::vector{step_of("saveDimension")}));
  EXPECT_TRUE(engine.seen.empty()) << "nothing is read or run to decide";
}

TEST_F(ResultChecksTest, AnAssertionKeepsTheSelectedRecords) {
  // E2 must be kept for the entry it reverses, and E3 shows that a null `reversesId` is simply no
  // match.
  engine.replies["listEntries"] = core::parse_json(
      R"([{"id":"E0"},{"id":"E2","reversesId":"E1"},{"id":"E1"},{"id":"E3","reversesId":null}])");
  // The expected value stays null because evaluate_assertion only returns the reply; comparing it
  // is left to the caller.
  changes::Assertion assertion{"listEntries", {}, Json(), {"E1"}};
  const auto kept = evaluate_assertion(books(), engine.call(), assertion);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(kept->dump(), R"([{"id":"E2","reversesId":"E1"},{"id":"E1"}])");

  // With the selection cleared, all four entries come back unfiltered.
  assertion.selection.clear();
  EXPECT_EQ(evaluate_assertion(books(), engine.call(), assertion)->size(), 4U);

  // The object's own id equals the selected one, yet it is refused: a selection needs a list to
  // work on.
  engine.replies["getInvoice"] = core::parse_json(R"({"id":"E1"})");
  const auto object = evaluate_assertion(
      books(), engine.call(), changes::Assertion{"getInvoice", {Json("E1")}, Json(), {"E1"}});
  ASSERT_FALSE(object);
  EXPECT_EQ(object.error().code, "STORAGE_ERROR");

  // No selection is set here, so the refusal does not come from the filtering step.
  const auto uncatalogued = evaluate_assertion(
      books(), engine.call(), changes::Assertion{"exportDatabase", {}, Json(), {}});
  ASSERT_FALSE(uncatalogued);
  EXPECT_EQ(uncatalogued.error().code, "OUT_OF_COVERAGE");
}

}  // namespace
}  // namespace tavoro::db
