/*
 * Checks repeating invoices by sending named methods through the dispatcher to the fixture's
 * books, then reading the outcome back from the list method or with SQL. A typical test saves a
 * template, runs it up to a date and compares the dates the run reports with the invoice rows and
 * the template's stored position. That position, next_index, counts dates from the start date
 * beginning at 0, so a run, a resume or a new start date can each move it. Some tests change rows
 * directly to set up states that saving would refuse.
 */
#include "db/sales/recurring/recurring_invoices.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr_links/testing/employee_rows.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Helpers that return a value record a test failure when the engine refuses, while save and
// save_error leave the refusal to the caller. A test that expects a refusal therefore uses those
// two or calls dispatch itself.
class RecurringTest : public test_support::SalesTest {
 public:
  // A monthly template for Example Traders, one line of 1,000 at 16%.
  static Json template_input(std::string_view name, std::string_view start,
                             std::string_view frequency = "monthly") {
    return {{"name", name},           {"customerName", "Example Traders"},
            {"lines", {line(1'000)}}, {"frequency", frequency},
            {"startDate", start},     {"dueDays", 7},
            {"autoIssue", false}};
  }

  core::Result<Json> save(const Json& input) {
    const std::vector<Json> args = {input};
    return dispatch(books(), "saveRecurring", args);
  }

  // A refused save marks the test failed and yields a null Json, so the checks after it still run.
  // The message is streamed only on failure, so error() is not read from a successful answer.
  Json saved(const Json& input) {
    const auto answer = save(input);
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? *answer : Json();
  }

  // Success becomes the text "saved", so a save that should have been refused shows up as a plain
  // mismatch against the expected message.
  std::string save_error(const Json& input) {
    const auto answer = save(input);
    return answer ? "saved" : answer.error().message;
  }

  // The date stands for today: template dates up to and including it are due. The tests pass it
  // in, so no result here hangs on the real clock.
  Json run(std::string_view date) {
    const std::vector<Json> args = {date};
    const auto answer = dispatch(books(), "runRecurring", args);
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? *answer : Json();
  }

  // Searches the whole list for the id and gives a null Json when it is not there. It needs every
  // stored template to be readable, because one damaged row makes the list method fail.
  Json get(std::string_view id) {
    const auto list = call("listRecurring");
    EXPECT_TRUE(list);
    for (const Json& one : *list) {
      if (one["id"] == id) return one;
    }
    return Json();
  }

  Json set_paused(std::string_view id, bool paused, std::string_view today) {
    const std::vector<Json> args = {id, paused, today};
    const auto answer = dispatch(books(), "setRecurringPaused", args);
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? *answer : Json();
  }

  // Reads the column itself, as the tests take the position from the table and not from a reply. A
  // missing row or a value that is not an integer gives -1, which cannot be mistaken for a
  // position, since those start at 0.
  std::int64_t next_index(std::string_view id) {
    const auto value = query_scalar(db(), "SELECT next_index FROM recurring_invoices WHERE id=?",
                                    {std::string(id)});
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : -1;
  }

  // "<recurring_date> <status>" of the template's invoices, in date order.
  std::string made(std::string_view id) {
    // Columns are joined by a space and rows by "; ", so two drafts read "2025-01-20 draft;
    // 2025-02-20 draft", and a template with no invoices gives an empty string.
    return rows_text(
        "SELECT recurring_date AS a,status AS b FROM invoices WHERE recurring_id=? "
        "ORDER BY recurring_date",
        {std::string(id)});
  }

  // Keeps the order of the run's reply, so comparing the result checks the order of creation as
  // well as the dates.
  static std::vector<std::string> dates_of(const Json& created) {
    std::vector<std::string> dates;
    for (const Json& item : created) dates.push_back(item["date"]);
    return dates;
  }
};

// The name is saved with its outer spaces trimmed. One line of 1,000 at 16% gives 160 of tax and a
// total of 1,160, and before any run the next date is the start date itself.
TEST_F(RecurringTest, SavingReadsTheTemplateBackWithItsCustomerTotalsAndNextDate) {
  Json input = template_input("  Rent, Unit 4 ", "2025-01-31");
  input["notes"] = "Monthly rent";
  const Json one = saved(input);
  EXPECT_EQ(one["name"], "Rent, Unit 4");
  EXPECT_EQ(one["customerName"], "Example Traders");
  EXPECT_EQ(one["subtotal"], 1'000);
  EXPECT_EQ(one["tax"], 160);
  EXPECT_EQ(one["total"], 1'160);
  EXPECT_EQ(one["nextDate"], "2025-01-31");
  EXPECT_EQ(one["state"], "active");
  EXPECT_EQ(one["createdCount"], 0);
  EXPECT_EQ(one["lastDate"], nullptr);
  EXPECT_EQ(one["maxCount"], nullptr);
  // The full key list is compared in order, so adding, dropping or moving a member of the reply
  // fails here until this list is changed too.
  const std::vector<std::string> keys = {
      "dims",         "id",         "name",      "contactId", "customerName", "lines",
      "notes",        "frequency",  "startDate", "endDate",   "maxCount",     "dueDays",
      "autoIssue",    "salesRepId", "paused",    "subtotal",  "tax",          "total",
      "createdCount", "lastDate",   "nextDate",  "state",     "createdAt",    "updatedAt"};
  std::vector<std::string> order;
  for (const auto& [key, value] : one.items()) order.push_back(key);
  EXPECT_EQ(order, keys);
  // The customer named is found, not made twice.
  saved(template_input("Water", "2025-01-01"));
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM contacts"), "1");
}

// Each case spoils one member of an otherwise good template, so the message can only come from
// that member.
TEST_F(RecurringTest, EveryCheckRefusesBeforeAnythingIsWritten) {
  struct Case {
    std::string_view what;
    std::string_view key;
    Json value;
    std::string_view message;
  };
  const std::string fields(core::kCheckFields);
  // The numbers sit just outside their ranges: 0 and 1,001 around 1 to 1,000 invoices, 366 past
  // 365 days, and an end date one day before the start of 2025-01-31. A wrong type, an unknown key
  // or an unknown frequency gets the general message about fields instead of one of its own.
  const Case cases[] = {
      {"no line", "lines", Json::array(), "A repeating invoice needs at least one line"},
      {"long name", "name", std::string(257, 'x'), core::kTextTooLong},
      {"blank name", "name", "   ", "Give the repeating invoice a name, like Rent, Unit 4"},
      {"end first", "endDate", "2025-01-30", "The end date cannot be before the first invoice"},
      {"count 0", "maxCount", 0, "Enter how many invoices, from 1 to 1000"},
      {"count 1001", "maxCount", 1'001, "Enter how many invoices, from 1 to 1000"},
      {"terms 366", "dueDays", 366, "Payment terms must be 0 to 365 days"},
      {"no customer", "customerName", nullptr, "Enter the customer's name"},
      {"salesperson", "salesRepId", "emp-1", "Choose the salesperson from your people list"},
      {"fortnightly", "frequency", "fortnightly", fields},
      // The shared input check words a date that is not a day itself.
      {"bad date", "startDate", "2025-02-30", "Enter a valid date in YYYY-MM-DD format"},
      {"short date", "startDate", "2025-2-01", "Enter a valid date in YYYY-MM-DD format"},
      {"unknown key", "total", 1'160, fields},
      {"count text", "maxCount", "3", fields},
      {"unknown id", "id", "no-such", "Repeating invoice not found"},
  };
  for (const Case& c : cases) {
    Json input = template_input("Rent", "2025-01-31");
    input[std::string(c.key)] = c.value;
    EXPECT_EQ(save_error(input), c.message) << c.what;
  }
  // These three have no default: leaving one out is refused with the general message.
  for (std::string_view required : {"dueDays", "autoIssue", "startDate"}) {
    Json input = template_input("Rent", "2025-01-31");
    input.erase(std::string(required));
    EXPECT_EQ(save_error(input), fields) << required;
  }
  // A good save would also create the contact Example Traders, so both tables are counted: a
  // refused save must not leave the customer behind.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM recurring_invoices"), "0");
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM contacts"), "0");
  // The end date may be the start date; null and absent mean the same.
  Json same_day = template_input("Rent", "2025-01-31");
  same_day["endDate"] = "2025-01-31";
  same_day["id"] = nullptr;
  EXPECT_EQ(save_error(same_day), "saved");
}

// Alpha and alpha are equal once case is ignored, so they keep the order they were saved in, while
// beta is saved first and listed last.
TEST_F(RecurringTest, ListingSortsByNameWithoutCaseThenAsSaved) {
  for (std::string_view name : {"beta", "Alpha", "alpha"})
    saved(template_input(name, "2025-01-01"));
  const auto list = call("listRecurring");
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (const Json& one : *list) names.push_back(one["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
}

// Each date is reckoned from the start and not from the date before it. From 31 January, one month
// on is cut to 28 February, yet two months on is 31 March again; stepping from February would have
// stuck at the 28th.
TEST_F(RecurringTest, ARunMakesEachDueDateOnceCountedFromTheStart) {
  const std::string id = saved(template_input("Rent", "2025-01-31"))["id"];
  const Json first = run("2025-04-30");
  EXPECT_EQ(dates_of(first["created"]),
            (std::vector<std::string>{"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"}));
  EXPECT_EQ(first["failed"], Json::array());
  const Json item = first["created"][0];
  EXPECT_EQ(item["scheduleId"], id);
  EXPECT_EQ(item["scheduleName"], "Rent");
  EXPECT_EQ(item["issued"], false);
  EXPECT_EQ(item["total"], 1'160);
  EXPECT_EQ(item["number"], "INV-0001");
  // Seven days after 28 February 2025 is 7 March. The dash is an empty entry_id: a draft has
  // posted nothing.
  EXPECT_EQ(rows_text("SELECT due_date AS a,status AS b,entry_id AS c FROM invoices WHERE "
                      "recurring_date='2025-02-28'"),
            "2025-03-07 draft -");
  // A second run on the same day makes nothing more.
  EXPECT_EQ(run("2025-04-30")["created"], Json::array());
  EXPECT_EQ(get(id)["nextDate"], "2025-05-31");
  EXPECT_EQ(get(id)["lastDate"], "2025-04-30");
  EXPECT_EQ(get(id)["createdCount"], 4);
}

// The 10th of January, February, March and April are all due by 15 April, so one run makes four
// invoices and leaves position 4, which is 10 May.
TEST_F(RecurringTest, ARunCatchesUpAndLeavesTheNextDate) {
  const std::string id = saved(template_input("Rent", "2025-01-10"))["id"];
  EXPECT_EQ(run("2025-04-15")["created"].size(), 4U);
  EXPECT_EQ(get(id)["nextDate"], "2025-05-10");
  EXPECT_EQ(next_index(id), 4);
}

TEST_F(RecurringTest, AnExistingDateIsSkippedAndPassed) {
  const std::string id = saved(template_input("Rent", "2025-01-10"))["id"];
  run("2025-02-10");
  // Rewind the position as a restored copy might: the dates made stay single.
  exec("UPDATE recurring_invoices SET next_index=0");
  // Positions 0 and 1 already have invoices, so the run passes them without reporting them, makes
  // position 2 and stops at 3.
  const Json again = run("2025-03-10");
  EXPECT_EQ(dates_of(again["created"]), (std::vector<std::string>{"2025-03-10"}));
  EXPECT_EQ(next_index(id), 3);
}

// The weekly dates are 6, 13 and 20 January, so a count of 3 ends the schedule. Raising it to 5
// under the same id makes it active again at position 3, which is 27 January.
TEST_F(RecurringTest, TheCountAndTheEndDateEndASchedule) {
  Json weekly = template_input("Cleaning", "2025-01-06", "weekly");
  weekly["maxCount"] = 3;
  const Json stored = saved(weekly);
  const std::string id = stored["id"];
  run("2025-03-01");
  Json ended = get(id);
  EXPECT_EQ(ended["state"], "ended");
  EXPECT_EQ(ended["nextDate"], nullptr);
  EXPECT_EQ(ended["createdCount"], 3);
  weekly["id"] = id;
  weekly["maxCount"] = 5;
  const Json raised = saved(weekly);
  EXPECT_EQ(raised["state"], "active");
  EXPECT_EQ(raised["nextDate"], "2025-01-27");

  // The end date counts as a due date, so 10 March is still made although the run goes on to
  // December.
  Json monthly = template_input("Rent", "2025-01-10");
  monthly["endDate"] = "2025-03-10";
  const std::string rent = saved(monthly)["id"];
  run("2025-12-31");
  EXPECT_EQ(made(rent), "2025-01-10 draft; 2025-02-10 draft; 2025-03-10 draft");
  EXPECT_EQ(get(rent)["state"], "ended");
}

// After two invoices the position is 2, which is 15 March. Resuming on 15 June passes March, April
// and May and stops at position 5, because a date equal to today is still to be made.
TEST_F(RecurringTest, ResumingSkipsTheDatesMissedWhilePausedAndNeverGoesBack) {
  const std::string id = saved(template_input("Rent", "2025-01-15"))["id"];
  run("2025-02-15");
  const Json paused = set_paused(id, true, "2025-03-01");
  EXPECT_EQ(paused["state"], "paused");
  EXPECT_EQ(paused["nextDate"], "2025-03-15");
  EXPECT_EQ(run("2025-05-31")["created"], Json::array());
  const Json resumed = set_paused(id, false, "2025-06-15");
  EXPECT_EQ(next_index(id), 5);
  EXPECT_EQ(resumed["nextDate"], "2025-06-15");
  EXPECT_EQ(resumed["state"], "active");
  EXPECT_EQ(dates_of(run("2025-06-15")["created"]), (std::vector<std::string>{"2025-06-15"}));
  // Resuming with an early date would point back to position 0, but the position stays at 6.
  set_paused(id, false, "2025-01-01");
  EXPECT_EQ(next_index(id), 6);
  const std::vector<Json> args = {"no-such", true, "2025-01-01"};
  EXPECT_EQ(dispatch(books(), "setRecurringPaused", args).error().message,
            "Repeating invoice not found");
  const std::vector<Json> no_date = {id, true};
  EXPECT_EQ(dispatch(books(), "setRecurringPaused", no_date).error().message, core::kCheckFields);
}

// November to May makes seven invoices, the last on 1 May 2025. Saving with an unchanged start
// keeps position 7; a new start moves to its first date after 1 May. From 1 January that is 1 June
// at position 5, and from 10 January it is 10 May at position 4.
TEST_F(RecurringTest, ANewStartGoesOnAfterTheLastInvoiceMade) {
  Json input = template_input("Rent", "2024-11-01");
  const std::string id = saved(input)["id"];
  run("2025-05-01");
  ASSERT_EQ(get(id)["lastDate"], "2025-05-01");
  input["id"] = id;
  input["name"] = "Rent, Unit 4";
  saved(input);
  EXPECT_EQ(next_index(id), 7);
  input["startDate"] = "2025-01-01";
  EXPECT_EQ(saved(input)["nextDate"], "2025-06-01");
  EXPECT_EQ(next_index(id), 5);
  input["startDate"] = "2025-01-10";
  EXPECT_EQ(saved(input)["nextDate"], "2025-05-10");
  EXPECT_EQ(next_index(id), 4);
}

// The lock date itself is locked. The invoice of 31 March is still made, but stays a draft and is
// not reported as failed, while the one of 1 April is issued and holds the only entry.
TEST_F(RecurringTest, AutoIssueDraftsInsideTheLockAndIssuesAfterIt) {
  ASSERT_TRUE(call("setLockDate", R"(["2025-03-31"])"));
  Json march = template_input("March", "2025-03-31");
  march["autoIssue"] = true;
  const std::string in_lock = saved(march)["id"];
  Json april = template_input("April", "2025-04-01");
  april["autoIssue"] = true;
  const std::string after = saved(april)["id"];
  const Json result = run("2025-04-01");
  ASSERT_EQ(result["created"].size(), 2U);
  EXPECT_EQ(result["created"][0]["issued"], false);
  EXPECT_EQ(result["created"][1]["issued"], true);
  EXPECT_EQ(made(in_lock), "2025-03-31 draft");
  EXPECT_EQ(made(after), "2025-04-01 issued");
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM invoices WHERE entry_id IS NOT NULL"), "1");
}

// The limit covers the whole run and not each template: A takes 150 and B the 50 that remain. B's
// position stays at 50, so the same date run again makes its other 50.
TEST_F(RecurringTest, ARunStopsAtTwoHundredInvoicesAndTheNextGoesOn) {
  // 150 weekly dates due on one template and 100 on another.
  const std::string first = saved(template_input("A", "2022-01-17", "weekly"))["id"];
  const std::string second = saved(template_input("B", "2023-01-02", "weekly"))["id"];
  const Json one = run("2024-11-25");
  EXPECT_EQ(one["created"].size(), 200U);
  EXPECT_EQ(next_index(first), 150);
  EXPECT_EQ(next_index(second), 50);
  const Json two = run("2024-11-25");
  EXPECT_EQ(two["created"].size(), 50U);
  EXPECT_EQ(next_index(second), 100);
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM invoices"), "250");
}

// Broken has two dates due by 28 February but is reported once, since its first failure stops that
// template for the run. Its position stays at 0, so clearing the salesperson lets the next run
// make both dates.
TEST_F(RecurringTest, AFailingDateIsReportedKeepsItsPlaceAndTheOthersGoOn) {
  const std::string broken = saved(template_input("Broken", "2025-01-10"))["id"];
  const std::string fine = saved(template_input("Fine", "2025-01-20"))["id"];
  // A salesperson no longer on the people list.
  exec("UPDATE recurring_invoices SET sales_rep_id='emp-9' WHERE name='Broken'");
  const Json result = run("2025-02-28");
  ASSERT_EQ(result["failed"].size(), 1U);
  EXPECT_EQ(result["failed"][0], (Json{{"scheduleId", broken},
                                       {"scheduleName", "Broken"},
                                       {"error", "Choose the salesperson from your people list"}}));
  EXPECT_EQ(next_index(broken), 0);
  EXPECT_EQ(made(broken), "");
  EXPECT_EQ(made(fine), "2025-01-20 draft; 2025-02-20 draft");
  exec("UPDATE recurring_invoices SET sales_rep_id=NULL");
  EXPECT_EQ(run("2025-02-28")["created"].size(), 2U);
}

TEST_F(RecurringTest, DeletingDetachesTheInvoicesMade) {
  const std::string id = saved(template_input("Rent", "2025-01-10"))["id"];
  run("2025-02-10");
  const std::vector<Json> args = {id};
  const auto deleted = dispatch(books(), "deleteRecurring", args);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, nullptr);
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM recurring_invoices"), "0");
  // The second count takes only rows whose recurring_id is not null, so "2 0" means both invoices
  // remain and neither points to the deleted template.
  EXPECT_EQ(rows_text("SELECT count(*) AS a,count(recurring_id) AS b FROM invoices"), "2 0");
  EXPECT_EQ(dispatch(books(), "deleteRecurring", args).error().message,
            "Repeating invoice not found");
}

// DISTINCT folds the two invoices into one row, so a single id proves that both carry the branch.
TEST_F(RecurringTest, TheTemplatesBranchGoesOnEveryInvoiceMade) {
  const std::string nairobi = branch("NBO");
  Json input = template_input("Rent", "2025-01-10");
  input["dims"] = {{"branch", nairobi}};
  const Json stored = saved(input);
  EXPECT_EQ(stored["dims"]["branch"], nairobi);
  run("2025-02-10");
  EXPECT_EQ(rows_text("SELECT DISTINCT branch_id AS a FROM invoices"), nairobi);
  input["dims"] = {{"branch", "no-such-branch"}};
  EXPECT_EQ(save_error(input), "Choose each branch, department and project from its own list");
}

TEST_F(RecurringTest, TheTemplatesSalespersonGoesOnEveryInvoiceMade) {
  // The employee must exist before the save, which refuses a salesperson who is not on the people
  // list.
  test_support::insert_employee_row(db(), "emp-1", "Amina Otieno");
  Json input = template_input("Rent", "2025-01-10");
  input["salesRepId"] = "emp-1";
  EXPECT_EQ(saved(input)["salesRepId"], "emp-1");
  run("2025-02-10");
  EXPECT_EQ(rows_text("SELECT DISTINCT sales_rep_id AS a FROM invoices"), "emp-1");
}

// One unreadable template makes the whole list fail, whereas a run reports it by name and carries
// on. The other template is therefore checked through its invoice rows, as get() would need the
// list.
TEST_F(RecurringTest, ADamagedTemplateFailsItsReadAndOnlyItsOwnRun) {
  saved(template_input("Damaged", "2025-01-10"));
  const std::string fine = saved(template_input("Fine", "2025-01-20"))["id"];
  exec("UPDATE recurring_invoices SET lines_json='not a list' WHERE name='Damaged'");
  const auto list = call("listRecurring");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().code, "INVALID_DATABASE");
  const Json result = run("2025-01-31");
  ASSERT_EQ(result["failed"].size(), 1U);
  EXPECT_EQ(result["failed"][0]["scheduleName"], "Damaged");
  EXPECT_EQ(made(fine), "2025-01-20 draft");
}

}  // namespace
}  // namespace tavoro::db
