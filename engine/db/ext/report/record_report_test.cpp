// xrReport over the fleet block's trips: sums by linked customer and month,
// counts by state and choice, the days and the 24-month limit, what a caller
// without access to a linked list sees, and reports that cannot run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/ext/testing/xr_records_fixture.hpp"

namespace tavoro::db {
namespace {

// Seeds trips and vehicles through the fixture, runs xrReport and compares the reply's headings,
// months, rows and totals with sums worked out by hand. Most tests call report() and flatten the
// rows with rows_of(), so one string pins the group order, the month columns and each row's total
// at once. Refused calls go through refusal() instead and compare the error code with its message.
// sign_in() swaps the caller partway through a test, so lines after it run with just the
// permissions listed there.
class XrReportTest : public test_support::XrRecordsTest {
 protected:
  // A day left out is sent as an explicit null, which the engine treats as not given, so the
  // default period applies.
  core::Json report(std::string id, core::Json from = nullptr, core::Json to = nullptr) {
    return ok("xrReport", {{{"ext", "x.fleet"}, {"report", id}, {"from", from}, {"to", to}}});
  }

  // "keys: values = total" per row, rows joined by "; ".
  static std::string rows_of(const core::Json& reply) {
    // Keys ["Draft", "Town"] with values ["2"] and total "2" read "Draft/Town: 2 = 2". An empty
    // second key leaves its slash, as in "Draft/: 1 = 1". Amounts must arrive as JSON strings,
    // since get<std::string>() throws on a number.
    std::string text;
    for (const core::Json& row : reply["rows"]) {
      if (!text.empty()) text += "; ";
      std::string keys;
      for (const core::Json& key : row["keys"])
        keys += (keys.empty() ? "" : "/") + key.get<std::string>();
      std::string values;
      for (const core::Json& value : row["values"])
        values += (values.empty() ? "" : " ") + value.get<std::string>();
      text += keys + ": " + values + " = " + row["total"].get<std::string>();
    }
    return text;
  }

  // Link targets for the money test. An id without a row here would have no name to read and would
  // show as "A customer".
  void add_customers() {
    exec(
        "INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Wanjiru Ltd'),"
        "('c-2','customer','Baraka'),('c-3','customer','Baraka')");
  }
};

TEST_F(XrReportTest, SumsMoneyByLinkedCustomerAndMonth) {
  add_customers();
  // Amounts are whole cents: 125050 comes back as "1250.50" in the January column.
  add_record("t-1", "2024-01-02T08:00:00.000Z",
             {{"customer", "c-1"}, {"cost", 125050}, {"trip_date", "2024-01-31"}});
  // Dated on the report's last day, so it also proves that `to` is included; -50 cents shows as
  // "-0.50".
  add_record("t-2", "2024-01-03T08:00:00.000Z",
             {{"customer", "c-1"}, {"cost", -50}, {"trip_date", "2024-03-01"}});
  // Two customers of one name fall into one group.
  add_record("t-3", "2024-01-04T08:00:00.000Z",
             {{"customer", "c-2"}, {"cost", 1000}, {"trip_date", "2024-02-10"}});
  add_record("t-4", "2024-01-05T08:00:00.000Z",
             {{"customer", "c-3"}, {"cost", 2000}, {"trip_date", "2024-02-11"}});
  // No amount: the group still shows, with zero.
  add_record("t-5", "2024-01-06T08:00:00.000Z", {{"trip_date", "2024-02-12"}});
  // Left out: discarded, outside the days, no date.
  add_record("t-6", "2024-01-07T08:00:00.000Z",
             {{"customer", "c-2"}, {"cost", 7000}, {"trip_date", "2024-02-12"}});
  // The trip lies inside the period and its customer has a name, so this flag alone keeps it out.
  // Counted, it would lift Baraka's February from 30.00 to 100.00.
  exec("UPDATE xr_records SET discarded=1 WHERE id='t-6'");
  // One day after the report's last day.
  add_record("t-7", "2024-01-08T08:00:00.000Z",
             {{"customer", "c-2"}, {"cost", 7000}, {"trip_date", "2024-03-02"}});
  add_record("t-8", "2024-01-09T08:00:00.000Z", {{"customer", "c-2"}, {"cost", 7000}});

  // Every timestamp above falls between 2 and 9 January, before the first day asked for, so these
  // sums come out only if trip_date, not the record's own time, places a trip. January keeps a
  // full column although the period starts on the 15th.
  const core::Json reply = report("cost_by_customer", "2024-01-15", "2024-03-01");
  EXPECT_EQ(reply["ext"], "x.fleet");
  EXPECT_EQ(reply["id"], "cost_by_customer");
  EXPECT_EQ(reply["label"], "Trip costs");
  EXPECT_EQ(reply["groups"], core::Json::array({"Customer"}));
  EXPECT_EQ(reply["months"], core::Json::array({"2024-01", "2024-02", "2024-03"}));
  EXPECT_EQ(reply["unit"], "money");
  EXPECT_EQ(reply["from"], "2024-01-15");
  EXPECT_EQ(reply["to"], "2024-03-01");
  // Rows come in order of their key text, so the group without a customer is first. Baraka's 30.00
  // is 1000 + 2000 cents from c-2 and c-3.
  EXPECT_EQ(rows_of(reply),
            ": 0.00 0.00 0.00 = 0.00; Baraka: 0.00 30.00 0.00 = 30.00; "
            "Wanjiru Ltd: 1250.50 0.00 -0.50 = 1250.00");
  // One sum per month, then the grand total: 1250.50 + 30.00 - 0.50 = 1280.00.
  EXPECT_EQ(reply["totals"], core::Json::array({"1250.50", "30.00", "-0.50", "1280.00"}));

  // A caller who may not list contacts sees every customer as one group.
  sign_in({"ext.use", "x.fleet.view"});
  // t-5 stays in the empty group, because a trip with no link never asks for a name; just the
  // trips that do have a customer merge.
  EXPECT_EQ(rows_of(report("cost_by_customer", "2024-01-15", "2024-03-01")),
            ": 0.00 0.00 0.00 = 0.00; A customer: 1250.50 30.00 -0.50 = 1280.00");
}

TEST_F(XrReportTest, CountsByStateAndChoiceLabelWithoutMonths) {
  // "local" and "near" are two values that share the label Town. Grouping goes by label, so t-1
  // and t-2 end up in one row.
  add_record("t-1", "2024-01-02T08:00:00.000Z", {{"kind", "local"}});
  add_record("t-2", "2024-01-03T08:00:00.000Z", {{"kind", "near"}});
  add_record("t-3", "2024-01-04T08:00:00.000Z", {{"kind", "long"}});
  add_record("t-4", "2024-01-05T08:00:00.000Z", core::Json::object());
  // Moves t-3 alone out of draft, which gives the second stage its single row.
  add_transition("t-3", "draft", "send", "in_review");
  // The days given mean nothing to a report without months.
  const core::Json reply = report("by_stage", "2030-01-01", "2020-01-01");
  EXPECT_EQ(reply["groups"], core::Json::array({"Stage", "Kind"}));
  EXPECT_EQ(reply["months"], core::Json::array());
  EXPECT_EQ(reply["unit"], "count");
  // Even the reversed days passed above are not refused, and the reply gives null for both.
  EXPECT_EQ(reply["from"], nullptr);
  EXPECT_EQ(reply["to"], nullptr);
  EXPECT_EQ(rows_of(reply), "Draft/: 1 = 1; Draft/Town: 2 = 2; In review/Long haul: 1 = 1");
  // Without months a row has one value, so the totals are that column's sum and the same figure
  // again as the grand total.
  EXPECT_EQ(reply["totals"], core::Json::array({"4", "4"}));
}

TEST_F(XrReportTest, SumsQuantitiesByCreatedDayAndNamesLinkedRecords) {
  // The last argument is the record's number, the text a vehicle falls back to when its plate
  // can't be shown.
  add_record("v-1", "2024-01-01T08:00:00.000Z", {{"plate", "KDA 123A"}}, "x.fleet.vehicle", "V-1");
  add_record("v-2", "2024-01-01T09:00:00.000Z", core::Json::object(), "x.fleet.vehicle", "V-2");
  // The last instant of the last day counts; the next day does not.
  add_record("t-1", "2024-03-01T23:59:59.999Z", {{"vehicle", "v-1"}, {"fuel", 12500}});
  // Fuel is held in thousandths: 12500 reads "12.5", and this trip's 1000 would make it 13.5 if it
  // slipped into the one-day report.
  add_record("t-2", "2024-03-02T00:00:00.000Z", {{"vehicle", "v-1"}, {"fuel", 1000}});
  add_record("t-3", "2024-02-29T10:00:00.000Z", {{"vehicle", "v-2"}, {"fuel", 500}});
  const core::Json reply = report("fuel_by_vehicle", "2024-03-01", "2024-03-01");
  EXPECT_EQ(reply["months"], core::Json::array({"2024-03"}));
  EXPECT_EQ(reply["unit"], "quantity");
  EXPECT_EQ(rows_of(reply), "KDA 123A: 12.5 = 12.5");
  // A vehicle without a plate goes by its number; one the caller may not see
  // goes by its number too.
  EXPECT_EQ(rows_of(report("fuel_by_vehicle", "2024-02-01", "2024-03-31")),
            "KDA 123A: 0.0 13.5 = 13.5; V-2: 0.5 0.0 = 0.5");
  sign_in({"ext.use", "x.fleet.view"});
  // The plate disappears because the linked list's own view access is checked, not just the
  // trips'. V-2 looks the same to both callers, as it has no plate to hide.
  EXPECT_EQ(rows_of(report("fuel_by_vehicle", "2024-02-01", "2024-03-31")),
            "V-1: 0.0 13.5 = 13.5; V-2: 0.5 0.0 = 0.5");
}

// Pins the period at its edges: the default start, the longest span allowed, a single day, and the
// nearest input on the wrong side of each limit.
TEST_F(XrReportTest, CoversTwelveMonthsToTodayAndAtMostTwentyFour) {
  // Today is 2024-03-01.
  const core::Json twelve = report("cost_by_customer");
  // March 2024 less eleven months is April 2023, taken from its first day.
  EXPECT_EQ(twelve["from"], "2023-04-01");
  EXPECT_EQ(twelve["to"], "2024-03-01");
  EXPECT_EQ(twelve["months"].size(), 12u);
  EXPECT_EQ(twelve["months"][0], "2023-04");
  EXPECT_EQ(twelve["rows"], core::Json::array());
  // Twelve month sums and the grand total, which sits at index 12. They are there even when no
  // record matches.
  EXPECT_EQ(twelve["totals"].size(), 13u);
  EXPECT_EQ(twelve["totals"][12], "0.00");
  // The default start counts back from the given last day, not from today: January 2025 less
  // eleven months is February 2024.
  EXPECT_EQ(report("cost_by_customer", nullptr, "2025-01-15")["from"], "2024-02-01");

  // January 2024 to December 2025 is exactly 24 months; the refused call below ends one day later
  // and touches a 25th.
  EXPECT_EQ(report("cost_by_customer", "2024-01-15", "2025-12-31")["months"].size(), 24u);
  EXPECT_EQ(report("cost_by_customer", "2024-05-05", "2024-05-05")["months"],
            core::Json::array({"2024-05"}));
  const auto refused = [this](core::Json from, core::Json to) {
    return refusal(
        "xrReport",
        {{{"ext", "x.fleet"}, {"report", "cost_by_customer"}, {"from", from}, {"to", to}}});
  };
  EXPECT_EQ(refused("2024-01-15", "2026-01-01"),
            "INVALID_INPUT: Show at most 24 months in one report");
  EXPECT_EQ(refused("2024-03-02", "2024-03-01"),
            "INVALID_INPUT: The first day must be on or before the last day");
  EXPECT_EQ(refused("2024-02-30", nullptr),
            "INVALID_DATE: Enter a valid date in YYYY-MM-DD format");
}

// Each input is valid up to the check it is meant to fail, so the message shows which check
// answered.
TEST_F(XrReportTest, RefusesReportsItCannotRun) {
  const auto refused = [this](core::Json input) { return refusal("xrReport", {std::move(input)}); };
  EXPECT_EQ(refused({{"ext", "x.fleet"}}), "INVALID_INPUT: " + std::string(core::kCheckFields));
  // A member the method does not know is refused rather than ignored.
  EXPECT_EQ(refused({{"ext", "x.fleet"}, {"report", "by_stage"}, {"sort", "id"}}),
            "INVALID_INPUT: " + std::string(core::kCheckFields));
  EXPECT_EQ(refused({{"ext", "x.none"}, {"report", "by_stage"}}),
            "NOT_FOUND: This feature is not turned on");
  EXPECT_EQ(refused({{"ext", "x.fleet"}, {"report", "by_day"}}),
            "NOT_FOUND: That report was not found");
  EXPECT_EQ(refused({{"ext", "x.fleet"}, {"report", "sums_nothing"}}),
            "INVALID_INPUT: This report sums nothing");
  EXPECT_EQ(refused({{"ext", "x.fleet"}, {"report", "sums_text"}}),
            "INVALID_INPUT: This report sums a detail that is not a number");
  sign_in({"ext.use"});
  // Compares the code and its colon, 14 characters, and leaves the wording of the message free.
  EXPECT_EQ(refused({{"ext", "x.fleet"}, {"report", "by_stage"}}).substr(0, 14), "NO_PERMISSION:");
  // Drops the caller who lacks x.fleet.view, so that the last refusal is not about permission.
  books().session_actor.reset();
  // Disabling is recorded as an install event. Afterwards the feature answers just like x.none,
  // which was never installed.
  ASSERT_TRUE(write_transaction(books(), [](BooksContext& inner) -> core::Status {
    return insert_ext_install_event(inner, {.ext_id = "x.fleet",
                                            .version = "1.0.0",
                                            .action = InstallAction::Disabled,
                                            .decision_id = std::nullopt,
                                            .detail = core::Json::object(),
                                            .note = std::nullopt});
  }));
  EXPECT_EQ(refused({{"ext", "x.fleet"}, {"report", "by_stage"}}),
            "NOT_FOUND: This feature is not turned on");
}

}  // namespace
}  // namespace tavoro::db
