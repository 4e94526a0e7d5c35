/*
 * Tests the row writer directly, below the saveEmployee command: which keys get stamps, what a
 * refresh leaves alone, and which records are refused. The fixture's put lays down a starting row,
 * a write transaction then makes the change, and the tests read the columns back. Refusals are
 * taken from the returned status, and the comparison of keys is tested on records alone, without a
 * database.
 */
#include "db/hr/employees/employee_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::person;

class EmployeeStoreTest : public test_support::HrTest {
 protected:
  core::Json stamps(std::string_view id) { return core::parse_json(column(id, "data_clock_json")); }

  // Loads the stored record first and passes it as `previous`, so the changed keys are those that
  // differ from the row as it stands. The id must already have a row.
  core::Status update(std::string_view id, const EmployeeInput& next, bool stamp = true) {
    const auto before = load_employee(*ctx, id);
    EXPECT_TRUE(before);
    return write_transaction(*ctx, [&](BooksContext& books) {
      return db::store_employee(books, id, &before->data, next, stamp);
    });
  }
};

TEST_F(EmployeeStoreTest, NewRowStampsEveryWrittenKeyButTheEventDerivedOnes) {
  EmployeeInput input = person("Wanjiru");
  input.sex = "F";
  put("e-1", input);
  const core::Json clock = stamps("e-1");
  std::vector<std::string> expected;
  const core::Json written = employee_input_to_json(input);
  for (const auto& [key, value] : written.items()) {
    if (!is_event_derived_key(key)) expected.push_back(key);
  }
  std::vector<std::string> stamped;
  for (const auto& [key, value] : clock.items()) stamped.push_back(key);
  // The record's keys come in the order of its written form, the stamps in byte order. Only the
  // expected list is sorted, so the test also holds the stored stamps to that order.
  std::ranges::sort(expected);
  EXPECT_EQ(stamped, expected);
  EXPECT_TRUE(clock.contains("sex"));
  // An address that was never set is not written, so it has no stamp either.
  EXPECT_FALSE(clock.contains("address"));
  EXPECT_FALSE(clock.contains("jobTitle"));
  // The instant takes 24 characters and the bar one; the id after them is left out of the
  // comparison.
  EXPECT_EQ(clock["name"].get<std::string>().substr(0, 25), "2024-03-01T09:30:00.000Z|");
}

TEST_F(EmployeeStoreTest, AnEditStampsOnlyTheKeysItChanges) {
  put("e-1", person("Wanjiru"));
  core::Json before = stamps("e-1");
  // A later clock tells the new stamp from those of the first write.
  host->now = "2024-03-02T10:00:00.000Z";
  EmployeeInput next = person("Wanjiru");
  next.id = "e-1";
  next.phone = "0712345678";
  // Changed as well, but event-derived, so it must not appear among the stamps.
  next.job_title = "Cook";
  ASSERT_TRUE(update("e-1", next));
  core::Json after = stamps("e-1");
  EXPECT_TRUE(after["phone"].get<std::string>().starts_with("2024-03-02T10:00:00.000Z|"));
  EXPECT_FALSE(after.contains("jobTitle"));
  // The phone stamp is dropped from both sides; the rest must match to the letter, ids included.
  after.erase("phone");
  before.erase("phone");
  EXPECT_EQ(after.dump(), before.dump());
}

TEST_F(EmployeeStoreTest, ARefreshLeavesTheStampsAsTheyAre) {
  put("e-1", person("Wanjiru"));
  const std::string before = column("e-1", "data_clock_json");
  record_event("e-1", EventKind::Hire, "2024-01-01", R"({"jobTitle":"Cook","basicPay":50000})");
  ASSERT_TRUE(write_transaction(
      *ctx, [](BooksContext& books) { return refresh_employee_record(books, "e-1"); }));
  // The job and pay did change, so equal stamps below mean they were carried over, not that
  // nothing was written.
  EXPECT_EQ(stored("e-1")["jobTitle"], "Cook");
  EXPECT_EQ(stored("e-1")["basicPay"], 50000);
  EXPECT_EQ(column("e-1", "data_clock_json"), before);
}

TEST_F(EmployeeStoreTest, StaffNumbersAreUniqueButAPersonKeepsTheirOwn) {
  EmployeeInput first = person("Wanjiru");
  first.staff_number = "S-7";
  put("e-1", first);
  first.id = "e-1";
  // The same number again, on the row that already holds it.
  EXPECT_TRUE(update("e-1", first));
  EXPECT_EQ(column("e-1", "staff_number"), "S-7");

  EmployeeInput second = person("Otieno");
  second.staff_number = "S-7";
  const auto refused = write_transaction(*ctx, [&](BooksContext& books) {
    return db::store_employee(books, "e-2", nullptr, second, true);
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Staff number S-7 is already used by another employee");
  // The refusal came before the insert, so the first person is still the only one.
  EXPECT_EQ(count("SELECT count(*) FROM employees"), 1);
}

TEST_F(EmployeeStoreTest, AManagerMustBeOneOfThePeople) {
  put("e-1", person("Wanjiru"));
  EmployeeInput report = person("Otieno");
  report.manager_id = "nobody";
  const auto refused = write_transaction(*ctx, [&](BooksContext& books) {
    return db::store_employee(books, "e-2", nullptr, report, true);
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Choose a manager from your people list");
  // The same record passes once its manager is someone with a row.
  report.manager_id = "e-1";
  put("e-2", report);
  EXPECT_EQ(column("e-2", "manager_id"), "e-1");
}

TEST(ChangedEmployeeKeys, ListsDifferingKeysInByteOrderAndOneSidedOnes) {
  EmployeeInput before = person("Wanjiru");
  EmployeeInput after = before;
  // Set in another order than the result's, which is sorted. The last check picks basicPay,
  // although jobTitle is event-derived too, because it comes first.
  after.sex = "F";
  after.basic_pay = 100;
  after.job_title = "Cook";
  const std::vector<std::string> changed = changed_employee_keys(before, after);
  EXPECT_EQ(changed, (std::vector<std::string>{"basicPay", "jobTitle", "sex"}));
  EXPECT_EQ(event_derived_key(changed), "basicPay");
}

}  // namespace
}  // namespace tavoro::db
