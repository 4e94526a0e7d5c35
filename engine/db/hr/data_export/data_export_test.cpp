// The personal data export: its fourteen sections in key order, rows turned
// into objects (stored structures as structures, other texts as texts), and an
// audit event for every export, the PDF form's too.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Two employees, of whom only emp-1 is linked to a member. emp-2 is there so that a test can give
// someone else a row and see that it stays out of the export.
class DataExportTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    put("emp-1", test_support::person("Amina Otieno"));
    put("emp-2", test_support::person("Baraka Mwangi"));
    exec("UPDATE employees SET user_id='m-1' WHERE id='emp-1'");
  }

  // The file's text, as the employee exports it.
  std::string exported(std::string_view method = "myDataExport") {
    // The member session lasts for this one call. The export finds emp-1 through it, by the
    // user_id that SetUp wrote.
    books().session_actor = test_support::member_actor({});
    const Json file = ok(method, {});
    books().session_actor.reset();
    // Name and type are joined by a space, so a test checks both with one comparison.
    file_name = file["name"].get<std::string>() + " " + file["mime"].get<std::string>();
    const std::vector<std::uint8_t> bytes = file["bytes"];
    return std::string(bytes.begin(), bytes.end());
  }

  std::string file_name;

  // The arguments are spliced into the SQL text as they stand, so they must hold no single quote;
  // the double quotes of JSON are fine.
  void event(std::string_view id, std::string_view employee, std::string_view data,
             std::string_view note) {
    exec(
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,note,actor_id,"
        "actor_name,created_at) VALUES('" +
        std::string(id) + "','" + std::string(employee) + "','job','2024-02-01','" +
        std::string(data) + "','" + std::string(note) + "','m-9','HR','2024-02-01T08:00:00Z')");
  }
};

TEST_F(DataExportTest, AnEmployeeWithNoHistoryGetsAllFourteenSectionsInKeyOrder) {
  const std::string text = exported();
  const Json document = core::parse_json(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"attendance", "caseSteps", "contracts", "documents",
                                            "employee", "events", "leave", "leaveLedger",
                                            "payslips", "policyAcknowledgements", "profileChanges",
                                            "requests", "shiftSwaps", "shifts"}));
  EXPECT_EQ(document["employee"]["name"], "Amina Otieno");
  // These two checks pin the written form and not just the content: a two-space indent, an empty
  // section as [] on its own line, and no newline after the last brace.
  EXPECT_TRUE(text.starts_with("{\n  \"attendance\": [],\n  \"caseSteps\": [],\n"));
  EXPECT_TRUE(text.ends_with("\n  \"shifts\": []\n}"));
}

TEST_F(DataExportTest, RowsKeepStoredStructuresInKeyOrderAndOtherTextsAsText) {
  // The keys go in unsorted at both depths, b before a and d before c, so the dump below shows
  // that nested objects are sorted too. The note "12" would parse as a number and must come back
  // as a string.
  event("ev-1", "emp-1", R"({"b":1,"a":{"d":true,"c":null}})", "12");
  event("ev-2", "emp-2", "{}", "not mine");
  const std::string text = exported();
  const Json events = core::parse_json(text)["events"];
  ASSERT_EQ(events.size(), 1U);
  // The row has six columns: the employee's id and the actor's id and name, which the insert also
  // fills, are not part of the section.
  EXPECT_EQ(events[0].dump(),
            R"({"created_at":"2024-02-01T08:00:00Z","data_json":{"a":{"c":null,"d":true},"b":1},)"
            R"("effective_date":"2024-02-01","id":"ev-1","kind":"job","note":"12"})");
}

TEST_F(DataExportTest, EveryExportLeavesOneAuditEventAndThePdfPrintsTheSameText) {
  const std::string json = exported();
  EXPECT_EQ(file_name, "my-data.json application/json");
  // The text is dropped here; this call counts only as the second of the three audit events
  // expected below.
  exported();
  const std::string pdf = exported("myDataExportPdf");
  EXPECT_EQ(file_name, "my-data.pdf application/pdf");
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.employeeId') AS d FROM audit_log WHERE "
                      "action='hr.self.data_export'"),
            "emp-1; emp-1; emp-1");
  EXPECT_TRUE(pdf.starts_with("%PDF"));
  EXPECT_NE(pdf.find("My employment records"), std::string::npos);
  // The search runs over the raw PDF bytes, so it relies on the text being stored there
  // uncompressed. Finding the first section ahead of the last shows that the order was kept.
  const std::size_t attendance = pdf.find("\"attendance\": [],");
  ASSERT_NE(attendance, std::string::npos);
  EXPECT_LT(attendance, pdf.find("\"shifts\": []"));
  EXPECT_NE(json.find("\"attendance\": [],"), std::string::npos);
}

}  // namespace
}  // namespace tavoro::db
