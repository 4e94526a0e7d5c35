/*
 * Checks what different callers see of employees through the profile, the directory, the org chart
 * and the event list. The tests store employees in the fixture's database, choose the caller by
 * setting ctx->session_actor, and compare replies flattened to short strings. Some call
 * employee_view directly and so see the masking alone; others go by method name through run, ok or
 * refusal, which brings in the method's own grant check. The caller chosen by act_as stays in
 * force until the next act_as, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/hr/events/employee_events.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr/views/employee_profile.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

// Includes the trailing space, so a masked phone is written as kBullets + "678".
const std::string kBullets = "\u2022\u2022\u2022 ";

// Holds the helpers for changing the caller, the linked login and the event history. Directory
// derives from it and adds a small company.
class EmployeeViews : public test_support::PayrollTest {
 public:
  // No value and an empty list are different callers. std::nullopt removes the actor, which stands
  // for the device owner and passes the grant checks; an empty list signs in a member who holds no
  // grants.
  void act_as(std::optional<std::vector<std::string>> grants) {
    if (grants) {
      ctx->session_actor = test_support::member_actor(*grants);
    } else {
      ctx->session_actor.reset();
    }
  }

  // Writes the column directly and replaces an earlier link. The employee must be stored first,
  // since an UPDATE that matches no row changes nothing and reports no error.
  void link(std::string_view employee, std::string_view user) {
    exec("UPDATE employees SET user_id='" + std::string(user) + "' WHERE id='" +
         std::string(employee) + "'");
  }

  void record_event(std::string_view employee, EventKind kind, std::string_view date,
                    core::Json data, std::string_view note = "") {
    const auto done = insert_employee_event(*ctx,
                                            EmployeeEventInput{.employee_id = std::string(employee),
                                                               .kind = kind,
                                                               .effective_date = std::string(date),
                                                               .data = std::move(data),
                                                               .note = std::string(note)},
                                            std::nullopt, std::nullopt);
    // A failed ASSERT leaves only this helper, so the calling test runs on and may report further
    // failures that follow from this one.
    ASSERT_TRUE(done) << done.error().message;
  }

  // "<kind>" or "<kind> <value>" of each named field of the profile.
  std::string seen(const std::vector<std::string>& keys) {
    // No date is passed, so the profile is the one on the books' today. A refusal is returned as
    // its code and shows up in the comparison.
    const auto profile = employee_view(*ctx, "e-1");
    if (!profile) return profile.error().code;
    const core::Json json = employee_profile_to_json(*profile);
    std::string text;
    for (const std::string& key : keys) {
      // json is const, and the const operator[] of nlohmann::json needs the key to exist, so
      // callers may name only keys that the record's JSON contains. An unset field such as kraPin
      // still qualifies, because it is present as null.
      const core::Json& masked = json["fields"][key];
      std::string cell = masked["kind"].get<std::string>();
      if (masked.contains("value")) {
        // Strings are added raw and other values as JSON, so pay reads "value 10000000". Blanks
        // survive: a nationality of two spaces gives "value", the joining space, the two blanks
        // and then the space of the separator, four spaces before the bar.
        cell += " " + (masked["value"].is_string() ? masked["value"].get<std::string>()
                                                   : masked["value"].dump());
      }
      text += (text.empty() ? "" : " | ") + cell;
    }
    return text + " | warnings " + std::to_string(json["warnings"].size()) + " | user " +
           json["userId"].dump();
  }
};

// Each grant set's view of one record, field by field.
TEST_F(EmployeeViews, TheProfileMasksEachClassByTheCallersGrants) {
  EmployeeInput record = test_support::pay_record("Wanjiru", 10'000'000);
  // Leaves one statutory number missing, hence "warnings 1" for callers allowed to see warnings.
  // Being null, the field reads "value null" in every row, while the filled nssfNumber is hidden
  // from all but the employee.
  record.kra_pin.reset();
  // The outer spaces tell the two paths apart: the full view keeps them, and the partial view
  // trims first and ends in 678.
  record.personal_phone = " 0712345678 ";
  record.phone = "0722000111";
  record.date_of_birth = "1990-01-01";
  record.work_email = "w@work.example";
  record.sex = "female";
  record.surname = "Kamau";
  // A blank personal field, shown even to the caller without grants.
  record.nationality = "  ";
  store_employee("e-1", record);
  link("e-1", "m-1");
  const std::vector<std::string> keys = {"name",          "workEmail", "personalPhone", "phone",
                                         "dateOfBirth",   "sex",       "nssfNumber",    "basicPay",
                                         "paymentMethod", "surname",   "nationality",   "kraPin"};
  // The link decides whether the record is the caller's own: a signed-in member here has the id
  // m-1, so a record linked to m-2 belongs to somebody else.
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> grants;
    const char* user;  // who the record is linked to
    std::string expected;
  };
  const std::string account = "partial " + kBullets + "789";
  const std::string full_phone = "value  0712345678 ";
  // The first and last rows are both linked to m-1, yet only the last is an own view. The device
  // owner has no actor to match, so nssfNumber stays hidden and the account partly masked. The "no
  // grant" and own-record rows hold the same empty grants and differ by the link alone. With
  // hr.sensitive and payroll.view the phones stay partial and surname hidden, because those need
  // hr.view.
  const Case cases[] = {
      {"the device owner", std::nullopt, "m-1",
       "value Wanjiru | value w@work.example | " + full_phone +
           " | value 0722000111 | value 1990-01-01 | value female | hidden | value 10000000 | " +
           account + " | value Kamau | value    | value null | warnings 1 | user \"m-1\""},
      {"hr.view only", std::vector<std::string>{"hr.view"}, "m-2",
       "value Wanjiru | value w@work.example | " + full_phone +
           " | value 0722000111 | value 1990-01-01 | hidden | hidden | hidden | hidden | value "
           "Kamau | value    | value null | warnings 0 | user \"m-2\""},
      {"no grant", std::vector<std::string>{}, "m-2",
       "value Wanjiru | value w@work.example | partial " + kBullets + "678 | partial " + kBullets +
           "111 | hidden | hidden | hidden | hidden | hidden | hidden | value    | value null | "
           "warnings 0 | user null"},
      {"hr.sensitive and payroll.view", std::vector<std::string>{"hr.sensitive", "payroll.view"},
       "m-2",
       "value Wanjiru | value w@work.example | partial " + kBullets + "678 | partial " + kBullets +
           "111 | hidden | value female | hidden | value 10000000 | " + account +
           " | hidden | value    | value null | warnings 1 | user null"},
      {"the employee's own record", std::vector<std::string>{}, "m-1",
       "value Wanjiru | value w@work.example | " + full_phone +
           " | value 0722000111 | value 1990-01-01 | value female | value NS-1 | value 10000000 | "
           "value {\"kind\":\"bank\",\"bank\":\"01\",\"branch\":\"001\",\"account\":\"0123456789\","
           "\"accountName\":null} | value Kamau | value    | value null | warnings 1 | user "
           "\"m-1\""},
  };
  for (const Case& row : cases) {
    link("e-1", row.user);
    act_as(row.grants);
    EXPECT_EQ(seen(keys), row.expected) << row.name;
  }
}

// Text of three characters or fewer is shown whole after the bullets, as " ab " is. The last case
// shows that characters are counted, not bytes: the three kept take 2 + 3 + 3 = 8 bytes in UTF-8,
// so a cut by bytes would lose two of them.
TEST(PartlyMasked, TheLastThreeCharactersOfTheTrimmedTextFollowTheBullets) {
  const std::pair<const char*, std::string> cases[] = {
      {"0712345678", kBullets + "678"},
      {" ab ", kBullets + "ab"},
      {"KE-\u00e9\u6f22\u5b57", kBullets + "\u00e9\u6f22\u5b57"},
  };
  for (const auto& [text, masked] : cases) {
    EXPECT_EQ(partly_masked(text), (Masked{.kind = MaskKind::Partial, .value = masked})) << text;
  }
}

// Each payment method as the owner sees it, with the statutory warnings of a
// record that has no numbers.
TEST_F(EmployeeViews, PaymentDetailsArePartlyMaskedByKindAndMissingNumbersWarned) {
  // Cash holds no number to mask and comes back in full. For the other two the reply is one masked
  // string in place of the method's object.
  const std::pair<PayrollPaymentMethod, std::string> cases[] = {
      {CashPayment{}, R"({"kind":"value","value":{"kind":"cash"}})"},
      {MpesaPayment{.number = "0712345678"},
       R"({"kind":"partial","value":")" + kBullets + "678\"}"},
      {BankPayment{.bank = "01", .branch = "1", .account = "99-1234", .account_name = "W"},
       R"({"kind":"partial","value":")" + kBullets + "234\"}"},
  };
  EmployeeInput record = test_support::pay_record("Wanjiru", 1);
  record.kra_pin.reset();
  // A number made of white space counts as missing, just like the two that are reset, so three
  // warnings are expected.
  record.nssf_number = " ";
  record.sha_number.reset();
  store_employee("e-1", record);
  for (const auto& [method, shown] : cases) {
    record.payment_method = method;
    // Has no WHERE clause, which is harmless only because e-1 is the one employee stored in this
    // test. The profile must be read again after each update.
    exec("UPDATE employees SET data_json='" + employee_input_to_json(record).dump() + "'");
    const auto profile = employee_view(*ctx, "e-1");
    ASSERT_TRUE(profile);
    const core::Json json = employee_profile_to_json(*profile);
    EXPECT_EQ(json["fields"]["paymentMethod"].dump(), shown);
    std::string texts;
    for (const core::Json& warning : json["warnings"]) {
      texts += warning["text"].get<std::string>() + "; ";
      EXPECT_EQ(warning["code"], "missing_statutory_number");
      EXPECT_EQ(warning["overridable"], true);
    }
    // Joined in reply order, so this also fixes the sequence KRA, NSSF, SHA.
    EXPECT_EQ(texts, "Missing KRA PIN; Missing NSSF number; Missing SHA number; ");
  }
}

TEST_F(EmployeeViews, TheProfileMethodNeedsHrViewAndShowsTheStateOnTheDate) {
  store_employee("e-1", test_support::pay_record("Wanjiru", 10'000'000, "2024-01-01"));
  record_event("e-1", EventKind::Pay, "2024-02-01", core::Json{{"basicPay", 12'000'000}});
  act_as(std::vector<std::string>{"payroll.view"});
  // The refusal comes from the named method, since employee_view itself gives a caller without
  // hr.view a masked profile. The first 12 characters are exactly the code, which leaves the
  // message text free.
  EXPECT_EQ(refusal("employeeProfile", {core::Json("e-1")}).substr(0, 12), "HR_FORBIDDEN");
  act_as(std::nullopt);
  // The raise takes effect on 2024-02-01, so 15 January still has the starting pay of 10,000,000.
  // Without a date the books' today applies, which in the fixture falls after the raise and gives
  // 12,000,000.
  const core::Json before = ok("employeeProfile", {core::Json("e-1"), core::Json("2024-01-15")});
  EXPECT_EQ(before["fields"]["basicPay"]["value"], 10'000'000);
  EXPECT_EQ(before["state"]["asOf"], "2024-01-15");
  const core::Json today = ok("employeeProfile", {core::Json("e-1")});
  EXPECT_EQ(today["fields"]["basicPay"]["value"], 12'000'000);
  EXPECT_EQ(today["warnings"].size(), 0U);
  EXPECT_EQ(refusal("employeeProfile", {core::Json("e-9")}), "NOT_FOUND: Employee not found");
  EXPECT_EQ(refusal("employeeProfile", {core::Json(7)}), "INVALID_INPUT: Enter a text value");
  // Collects the members as the reply lists them, so a change in their order fails the test.
  std::vector<std::string> order;
  for (const auto& member : today.items()) order.push_back(member.key());
  EXPECT_EQ(order, (std::vector<std::string>{"directory", "state", "fields", "userId",
                                             "invitedEmail", "warnings"}));
}

// Four employees, each there for a filter or a place in the reporting line, and a helper that
// reduces a reply to their short names.
class Directory : public EmployeeViews {
 public:
  void SetUp() override {
    // The base set-up must run first, because the employees below are stored through the fixture.
    EmployeeViews::SetUp();
    EmployeeInput boss = test_support::pay_record("Amina Boss", 1);
    boss.dims = core::Dims{.branch = "b-1", .department = "d-1", .project = std::nullopt};
    boss.staff_number = "S-01";
    boss.kra_pin = "P051234567Q";
    boss.work_phone = "0200";
    // Only the boss allows the work phone in the directory. The clerk has one too, without this
    // flag, and the row is expected to show null.
    boss.work_phone_in_directory = true;
    store_employee("e-boss", boss);
    EmployeeInput clerk = test_support::pay_record("brian clerk", 1);
    clerk.manager_id = "e-boss";
    clerk.dims = core::Dims{.branch = "b-2", .department = "d-1", .project = std::nullopt};
    clerk.job_title = "Senior CLERK";
    clerk.personal_phone = "0711222333";
    clerk.work_phone = "0201";
    // Later than the fixture's today, so the clerk is on probation and still counts as active.
    clerk.probation_end = "2024-06-01";
    store_employee("e-clerk", clerk);
    EmployeeInput left = test_support::pay_record("Chao Left", 1);
    // Already past on the fixture's today but not on 2024-01-15, which lets one employee serve
    // both the exited filter and the asAt case.
    left.end_date = "2024-01-31";
    left.manager_id = "e-boss";
    store_employee("e-left", left);
    EmployeeInput away = test_support::pay_record("Dede Away", 1);
    // Reports to the leaver, so this employee becomes a root of the org chart once leavers are
    // filtered out.
    away.manager_id = "e-left";
    store_employee("e-away", away);
    record_event("e-away", EventKind::StatusChange, "2024-02-01",
                 core::Json{{"status", "suspended"}});
  }

  // Joins the ids in reply order without their "e-", so "e-boss" becomes "boss". An empty string
  // means nobody was listed, and a refusal gives its code, so one expected string covers all
  // outcomes.
  std::string ids(std::string_view method, const core::Json& query) {
    const auto reply = run(method, {query});
    if (!reply) return reply.error().code;
    std::string text;
    for (const core::Json& row : *reply) {
      text += (text.empty() ? "" : " ") + row["id"].get<std::string>().substr(2);
    }
    return text;
  }
};

TEST_F(Directory, FiltersByStatusDimensionsAndASearchWithinTheCallersGrants) {
  struct Case {
    std::optional<std::vector<std::string>> grants;
    core::Json query;
    const char* listed;
  };
  // "active" takes in the suspended and the probation employee. A status in the wrong case lists
  // nobody, whereas an unknown query key is refused. Search ignores case and outer blanks and
  // finds parts of a name or staff number. A personal phone needs hr.view and the whole number:
  // 071122 finds nobody. The KRA PIN needs hr.sensitive. Without the grant the search simply comes
  // back empty, so the reply does not tell that a match exists.
  const Case cases[] = {
      {std::nullopt, nullptr, "boss clerk left away"},
      {std::nullopt, core::Json::object(), "boss clerk left away"},
      {std::nullopt, core::Json{{"status", "all"}}, "boss clerk left away"},
      {std::nullopt, core::Json{{"status", "active"}}, "boss clerk away"},
      {std::nullopt, core::Json{{"status", "Active"}}, ""},
      {std::nullopt, core::Json{{"status", "probation"}}, "clerk"},
      {std::nullopt, core::Json{{"status", "suspended"}}, "away"},
      {std::nullopt, core::Json{{"status", "exited"}}, "left"},
      {std::nullopt, core::Json{{"asAt", "2024-01-15"}, {"status", "exited"}}, ""},
      {std::nullopt, core::Json{{"dims", {{"department", "d-1"}}}}, "boss clerk"},
      {std::nullopt, core::Json{{"dims", {{"branch", "b-2"}, {"department", "d-1"}}}}, "clerk"},
      {std::nullopt, core::Json{{"search", " BRIAN "}}, "clerk"},
      {std::nullopt, core::Json{{"search", "clerk"}}, "clerk"},
      {std::nullopt, core::Json{{"search", "s-0"}}, "boss"},
      {std::vector<std::string>{}, core::Json{{"search", "0711222333"}}, ""},
      {std::vector<std::string>{"hr.view"}, core::Json{{"search", "0711222333"}}, "clerk"},
      {std::vector<std::string>{"hr.view"}, core::Json{{"search", "071122"}}, ""},
      {std::vector<std::string>{"hr.view"}, core::Json{{"search", "p051234567q"}}, ""},
      {std::vector<std::string>{"hr.sensitive"}, core::Json{{"search", "p051234567q"}}, "boss"},
      {std::nullopt, core::Json{{"colour", "red"}}, "INVALID_INPUT"},
  };
  for (const Case& row : cases) {
    act_as(row.grants);
    EXPECT_EQ(ids("employeeDirectory", row.query), row.listed) << row.query.dump();
  }
  // The loop leaves its last caller in place, so the owner is set again before the rows are read.
  act_as(std::nullopt);
  const core::Json rows = ok("employeeDirectory", {});
  // Compares the whole row, which fixes the member order too. An unset job title is sent as null,
  // while the unset project is left out of dims.
  EXPECT_EQ(rows[0].dump(),
            R"({"id":"e-boss","name":"Amina Boss","staffNumber":"S-01","jobTitle":null,)"
            R"("dims":{"branch":"b-1","department":"d-1"},"managerId":null,"active":true,)"
            R"("workEmail":null,"workPhone":"0200","startDate":"2024-01-01"})");
  EXPECT_EQ(rows[1]["workPhone"], nullptr);
  EXPECT_EQ(rows[2]["active"], false);
}

// Pages of any size, asked for one after another, list what the whole list
// does, filters and all; the last says there is no more.
TEST_F(Directory, PagesJoinToTheWholeListWhateverTheirSize) {
  const core::Json queries[] = {core::Json::object(), core::Json{{"status", "active"}},
                                core::Json{{"dims", {{"department", "d-1"}}}},
                                core::Json{{"search", "clerk"}}};
  for (const core::Json& query : queries) {
    // Runs from one person a page to the largest page allowed, so the four employees are split in
    // several ways and also fit on a single page.
    for (const std::uint64_t limit : {1U, 2U, 3U, 200U}) {
      std::string joined;
      core::Json next = 0;
      int pages = 0;
      // A null nextOffset ends the walk. The page count stops a reply that would never end it: at
      // most nine pages are read, more than four people need even one at a time.
      while (!next.is_null() && ++pages < 10) {
        const auto page = run("employeeDirectory", {query, {{"offset", next}, {"limit", limit}}});
        ASSERT_TRUE(page) << page.error().message;
        EXPECT_LE((*page)["rows"].size(), limit);
        for (const core::Json& row : (*page)["rows"]) {
          joined += (joined.empty() ? "" : " ") + row["id"].get<std::string>().substr(2);
        }
        next = (*page)["nextOffset"];
      }
      EXPECT_EQ(joined, ids("employeeDirectory", query)) << query.dump() << " by " << limit;
    }
  }
  // The values just outside the allowed range, 0 and 201; the loop above has shown that 1 and 200
  // are accepted.
  for (const std::uint64_t limit : {0U, 201U}) {
    const auto refused =
        run("employeeDirectory", {core::Json::object(), {{"offset", 0}, {"limit", limit}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Ask for 1 to 200 people at a time");
  }
  // An offset beyond the four employees is not an error but an empty last page.
  const auto past = run("employeeDirectory", {core::Json::object(), {{"offset", 9}, {"limit", 5}}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->dump(), R"({"rows":[],"nextOffset":null})");
}

// The walk starts at those whose manager is not in the list and goes down through their reports:
// boss, then clerk and left, then away under left.
TEST_F(Directory, TheOrgChartWalksFromTheListedRootsAndLeavesOutManagerLoops) {
  EXPECT_EQ(ids("orgChart", core::Json{{"status", "all"}}), "boss clerk left away");
  // With the leaver filtered out, the one who reported to them is a root.
  EXPECT_EQ(ids("orgChart", core::Json{{"status", "active"}}), "boss clerk away");
  // Closes a loop: left now reports to away, who already reports to left. Neither is a root or can
  // be reached from one, so both drop out of the chart.
  exec(
      "UPDATE employees SET data_json=json_set(data_json,'$.managerId','e-away') "
      "WHERE id='e-left'");
  EXPECT_EQ(ids("orgChart", core::Json{{"status", "all"}}), "boss clerk");
  act_as(std::vector<std::string>{});
  EXPECT_EQ(ids("orgChart", nullptr), "HR_FORBIDDEN");
  // The directory does not follow managers, so it still lists the two in the loop, and it is open
  // to a member without the grant that the chart needs.
  EXPECT_EQ(ids("employeeDirectory", nullptr), "boss clerk left away");
}

TEST_F(Directory, EventsLosePayDetailsForACallerWithoutPayrollView) {
  record_event("e-clerk", EventKind::Pay, "2024-02-01",
               core::Json{{"basicPay", 5}, {"frequency", "weekly"}}, "Annual raise");
  record_event("e-clerk", EventKind::Job, "2024-02-02", core::Json{{"jobTitle", "Lead"}},
               "Promoted");
  // Sets the caller as well as reading the events, so the actor of the last call stays in force
  // after it.
  const auto notes = [this](std::optional<std::vector<std::string>> grants) {
    act_as(std::move(grants));
    const auto reply = run("employeeEvents", {core::Json("e-clerk")});
    if (!reply) return reply.error().code;
    std::string text;
    for (const core::Json& event : *reply) {
      text += (text.empty() ? "" : "; ") + event["input"]["kind"].get<std::string>() + " " +
              event["input"]["data"].dump() + " " + event["input"]["note"].get<std::string>();
    }
    return text;
  };
  EXPECT_EQ(notes(std::vector<std::string>{"hr.view", "payroll.view"}),
            R"(pay {"basicPay":5,"frequency":"weekly"} Annual raise; )"
            R"(job {"jobTitle":"Lead"} Promoted)");
  // The pay event stays in the list with its kind, but its data is emptied and its note blanked,
  // which accounts for the space before the semicolon. The job event keeps both.
  EXPECT_EQ(notes(std::vector<std::string>{"hr.view"}),
            R"(pay {} ; job {"jobTitle":"Lead"} Promoted)");
  EXPECT_EQ(notes(std::vector<std::string>{"payroll.view"}), "HR_FORBIDDEN");
  // Back to the owner, since the member with payroll.view alone is refused the list and this line
  // is about an unknown employee.
  act_as(std::nullopt);
  EXPECT_EQ(refusal("employeeEvents", {core::Json("e-9")}), "NOT_FOUND: Employee not found");
}

}  // namespace
}  // namespace tavoro::db
