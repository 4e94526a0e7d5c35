// Checklists from template to task: the default templates (kept as a client
// saved them), a hire's onboarding, starts that repeat without new tasks, used
// templates edited into a new version, tasks closed and reopened, the refusals
// in their words, and the two steps an exit takes.
#include "db/hr/checklists/checklists.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/stable_id.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

// The default assignee is the one the built-in items use, so expectations about default templates
// can leave it out.
Json item(std::string_view title, std::int32_t due_days,
          Json assignee = {{"kind", "role"}, {"id", "HR"}}) {
  return Json{{"title", title}, {"assignee", std::move(assignee)}, {"dueDays", due_days}};
}

// Leaves out the "id" key, so saving the result creates a new template. Tests that edit a stored
// one add the id themselves.
Json checklist(Json items, std::string_view kind = "onboarding",
               std::string_view name = "Joining") {
  return Json{{"kind", kind},
              {"name", name},
              {"version", 1},
              {"items", std::move(items)},
              {"archived", false}};
}

// Pulls one column out of a JSON list for comparison. A JSON null becomes the text "null"; a value
// that is neither null nor a string would throw.
std::vector<std::string> field_of(const Json& rows, std::string_view field) {
  std::vector<std::string> out;
  for (const Json& row : rows)
    out.push_back(row[field].is_null() ? "null" : row[field].get<std::string>());
  return out;
}

// Runs methods by name through the fixture, as a client would, with one employee in place. The
// start date 2025-03-01 is the base of the onboarding due dates expected below.
class ChecklistTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    put("emp-1", person("Amina Otieno", "2025-03-01"));
  }

  // Omits "sourceId" altogether when none is given, which is the case where the task seed has an
  // empty source part.
  Json start(std::string_view template_id, Json source_id = nullptr,
             std::string_view employee = "emp-1") {
    Json input{{"employeeId", employee}, {"templateId", template_id}};
    if (!source_id.is_null()) input["sourceId"] = source_id;
    return ok("startChecklist", {input});
  }

  Json complete(std::string_view id, std::string_view status, std::string_view note = "") {
    return ok("completeHrTask", {Json{{"id", id}, {"status", status}, {"note", note}}});
  }

  std::string saved_id(const Json& input) { return ok("saveChecklistTemplate", {input})["id"]; }

  // The count comes back as text, so it is compared with "2" and not with 2.
  std::string count(std::string_view sql) { return rows_text(sql); }
};

TEST_F(ChecklistTest, SeedingMakesBothDefaultsOnceAndKeepsAClientsOwnDefault) {
  // A client saved its own onboarding under the default id before seeding.
  Json own = checklist(Json::array({item("Welcome lunch", 1)}), "onboarding", "Our onboarding");
  // Saving under an id that has no row yet inserts it with that id, which puts the client's
  // template where the seeding would put its own.
  own["id"] = "hrt:onboarding-default";
  saved_id(own);
  ok("seedHrDefaults", {});
  // The second call must find both rows and add nothing; the size check below would see a
  // duplicate.
  ok("seedHrDefaults", {});
  const Json templates = ok("hrChecklistTemplates", {});
  ASSERT_EQ(templates.size(), 2U);
  // Templates are listed by kind first, and "offboarding" sorts before "onboarding", so the
  // client's own template is at index 1.
  EXPECT_EQ(templates[1]["name"], "Our onboarding");
  EXPECT_EQ(templates[1]["items"], Json::array({item("Welcome lunch", 1)}));
  EXPECT_EQ(templates[0],
            (Json{{"id", "hrt:offboarding-default"},
                  {"kind", "offboarding"},
                  {"name", "Offboarding"},
                  {"version", 1},
                  {"supersedesId", nullptr},
                  {"items", Json::array({item("Collect company property", 0, {{"kind", "manager"}}),
                                         item("Issue the certificate of service", 0),
                                         item("Set the login to read-only", 1),
                                         item("Settle final pay", 7)})},
                  {"firstUsedAt", nullptr},
                  {"archived", false}}));
}

// Covers both branches of start_hire_onboarding, then a hire whose template does not exist.
TEST_F(ChecklistTest, AHireStartsTheDefaultOnboardingOrTheOneItNames) {
  const Json contract{{"kind", "permanent"},
                      {"startDate", "2025-03-01"},
                      {"particulars", test_support::filled_particulars()}};
  const Json hire{{"employee", employee_input_to_json(person("Brian Kip", "2025-03-01"))},
                  {"contract", contract}};
  const std::string brian = ok("hireEmployee", {hire})["directory"]["id"];
  // The default offsets 0, 7, 14 and 60 from 2025-03-01 give 03-01, 03-08, 03-15 and 04-30.
  // Sorting by title settles the two ties, and '-' stands for the missing source id.
  EXPECT_EQ(rows_text("SELECT due_on||' '||title||' '||source||' '||ifnull(source_id,'-') AS a "
                      "FROM hr_tasks WHERE employee_id=? ORDER BY due_on,title",
                      {brian}),
            "2025-03-01 Give the privacy notice onboarding -; "
            "2025-03-08 Add to the WIBA cover onboarding -; "
            "2025-03-08 Check the KRA PIN onboarding -; "
            "2025-03-15 Register with NSSF onboarding -; "
            "2025-03-15 Register with SHA onboarding -; "
            "2025-04-30 Issue the written contract onboarding -");

  // A negative offset falls before the start: three days before 2025-03-01 is 2025-02-26, as 2025
  // has no 29 February.
  const std::string own = saved_id(checklist(Json::array({item("Meet the team", -3)})));
  Json named = hire;
  named["employee"] = employee_input_to_json(person("Chege", "2025-03-01"));
  named["checklistTemplateId"] = own;
  const std::string chege = ok("hireEmployee", {named})["directory"]["id"];
  EXPECT_EQ(field_of(ok("hrTasks", {Json{{"employeeId", chege}}}), "dueOn"),
            std::vector<std::string>{"2025-02-26"});

  // A template that is not there refuses the hire and leaves nobody behind.
  named["employee"] = employee_input_to_json(person("Dida", "2025-03-01"));
  named["checklistTemplateId"] = "no-such";
  EXPECT_EQ(refusal("hireEmployee", {named}), "NOT_FOUND: Checklist not found");
  // Amina from SetUp, Brian and Chege make three. Dida is absent because the missing template
  // undid the whole hire.
  EXPECT_EQ(count("SELECT count(*) FROM employees"), "3");
}

// Pins the promise that task ids are derived: a repeat returns the existing rows with their
// present status.
TEST_F(ChecklistTest, StartingTwiceGivesTheSameTasksAsTheyNowStand) {
  const std::string id = saved_id(checklist(Json::array({item("Badge", 0), item("Laptop", 2)})));
  const Json first = start(id);
  // Spells out the seed by hand, with the two bars in a row where the source id is empty. A change
  // to task_seed fails here, which matters because stored tasks already carry ids made this way.
  EXPECT_EQ(first[0]["id"], core::stable_id("hr_task|" + id + "|emp-1||0"));
  // Closing one task between the starts shows that the second start neither resets it nor adds a
  // fresh copy.
  complete(first[0]["id"].get<std::string>(), "done");
  const Json again = start(id);
  EXPECT_EQ(field_of(again, "id"), field_of(first, "id"));
  EXPECT_EQ(field_of(again, "status"), (std::vector<std::string>{"done", "open"}));
  EXPECT_EQ(count("SELECT count(*) FROM hr_tasks"), "2");
  // Another source id, or another person, is a separate set.
  put("emp-2", person("Brian Kip"));
  const std::vector<std::string> other = field_of(start(id, "exit-9"), "id");
  const std::vector<std::string> second = field_of(start(id, nullptr, "emp-2"), "id");
  EXPECT_NE(other, field_of(first, "id"));
  EXPECT_NE(second, field_of(first, "id"));
  EXPECT_NE(second, other);
  // Three separate sets of two tasks make 6. The start was called four times, and each call leaves
  // an audit event, including the repeat that made no tasks.
  EXPECT_EQ(count("SELECT count(*) FROM hr_tasks"), "6");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.checklist.started'"), "4");
}

// The base date depends on the template's kind, so the clock is set more than a year after the
// employee's start date to keep the two apart.
TEST_F(ChecklistTest, OffboardingCountsFromTodayAndOnboardingFromTheStartDate) {
  host->now = "2026-06-10T08:00:00.000Z";
  const std::string leaving =
      saved_id(checklist(Json::array({item("Return keys", 0)}), "offboarding", "Leaving"));
  EXPECT_EQ(start(leaving)[0]["dueOn"], "2026-06-10");
  // 365 days after 2025-03-01 is 2026-03-01, since no 29 February lies between them. Counting from
  // the clock would have given a date in 2027.
  const std::string joining = saved_id(checklist(Json::array({item("Badge", 365)})));
  EXPECT_EQ(start(joining)[0]["dueOn"], "2026-03-01");
}

// Follows one template through both ways of saving: changed in place before its first start,
// replaced by a successor after it.
TEST_F(ChecklistTest, AUsedTemplateEditedBecomesItsNextVersionAndTheOldOneIsArchived) {
  Json draft = checklist(Json::array({item("Badge", 0)}));
  const std::string id = saved_id(draft);
  draft["id"] = id;
  draft["name"] = "  Joining the shop ";
  // Nothing has been started yet, so the id and version stay and only the trimmed name changes.
  const Json in_place = ok("saveChecklistTemplate", {draft});
  EXPECT_EQ(in_place["id"], id);
  EXPECT_EQ(in_place["name"], "Joining the shop");
  EXPECT_EQ(in_place["version"], 1);

  // This start stamps firstUsedAt, and that stamp alone is what turns the next save into a new
  // version.
  start(id);
  EXPECT_NE(ok("hrChecklistTemplates", {})[0]["firstUsedAt"], nullptr);
  draft["items"].push_back(item("Laptop", 3, {{"kind", "employee"}}));
  // Asks for an archived template on purpose: the successor must still come back unarchived, while
  // the old row is the one put away.
  draft["archived"] = true;
  const Json next = ok("saveChecklistTemplate", {draft});
  EXPECT_NE(next["id"], id);
  EXPECT_EQ(next["version"], 2);
  EXPECT_EQ(next["supersedesId"], id);
  EXPECT_EQ(next["archived"], false);
  EXPECT_EQ(next["items"].size(), 2U);
  EXPECT_EQ(rows_text("SELECT version||' '||archived AS a FROM hr_checklist_templates ORDER BY "
                      "version"),
            "1 1; 2 0");
  // Tasks of the old version remain, but no new start may use it; the client has to name the
  // successor's id.
  EXPECT_EQ(refusal("startChecklist", {Json{{"employeeId", "emp-1"}, {"templateId", id}}}),
            "INVALID_INPUT: This checklist is archived");
  // The row itself holds: only archived may change on a used version.
  EXPECT_FALSE(
      sql_execute(db(), "UPDATE hr_checklist_templates SET name='x' WHERE id=?", {SqlValue(id)}));
  EXPECT_FALSE(sql_execute(db(), "DELETE FROM hr_checklist_templates WHERE id=?", {SqlValue(id)}));
  EXPECT_TRUE(
      sql_execute(db(), "UPDATE hr_checklist_templates SET archived=0 WHERE id=?", {SqlValue(id)}));
}

// Walks one task through done, skipped and open, checking which fields each step sets or clears.
TEST_F(ChecklistTest, ATaskIsDoneSkippedWithANoteAndReopened) {
  const std::string id = saved_id(checklist(Json::array({item("Badge", 0)})));
  const std::string task = start(id)[0]["id"];
  const Json done = complete(task, "done");
  EXPECT_EQ(done["doneBy"], "device-owner");
  EXPECT_NE(done["doneAt"], nullptr);
  // A note of blanks counts as none. The refused call leaves the task done, and the next one moves
  // it from done to skipped without reopening it first.
  EXPECT_EQ(refusal("completeHrTask", {Json{{"id", task}, {"status", "skipped"}, {"note", "  "}}}),
            "NOTE_REQUIRED: Add a note saying why this is skipped.");
  EXPECT_EQ(complete(task, "skipped", "Works remotely")["status"], "skipped");
  EXPECT_EQ(ok("hrTasks", {Json{{"status", "open"}}}), Json::array());
  const Json reopened = complete(task, "open", "Back in the office");
  // Compares the whole object, so it proves that reopening clears doneBy and doneAt but keeps the
  // new note, and that the title and due date are untouched.
  EXPECT_EQ(reopened, (Json{{"id", task},
                            {"employeeId", "emp-1"},
                            {"source", "onboarding"},
                            {"sourceId", nullptr},
                            {"title", "Badge"},
                            {"assignee", {{"kind", "role"}, {"id", "HR"}}},
                            {"dueOn", "2025-03-01"},
                            {"status", "open"},
                            {"note", "Back in the office"},
                            {"doneBy", nullptr},
                            {"doneAt", nullptr}}));
  EXPECT_EQ(ok("hrTasks", {}), Json::array({reopened}));
  // The newest event holds just the task id and status; the note's text must not reach the audit
  // log. The comparison is on raw text, so the order of the keys counts too.
  EXPECT_EQ(rows_text("SELECT detail AS a FROM audit_log WHERE action='hr.task.updated' ORDER BY "
                      "id DESC LIMIT 1"),
            R"({"taskId":")" + task + R"(","status":"open"})");
}

// Each case breaks one rule and expects the exact code and message. Some break two at once to fix
// which check comes first.
TEST_F(ChecklistTest, RefusalsComeInTheirWordsAndWriteNothing) {
  // The sizes lie just outside what is accepted: 101 items where 100 pass, and a 129-byte id
  // against kMostTemplateIdBytes, which is 128.
  const std::string long_name(121, 'a');
  const Json many = Json(std::vector<Json>(101, item("x", 0)));
  Json long_id = checklist(Json::array({item("x", 0)}));
  long_id["id"] = std::string(129, 'i');
  struct Case {
    std::string method;
    Json argument;
    std::string refusal;
  };
  // The general answer to a malformed shape, such as a manager with an id, a role without one or a
  // missing "note" key. Well-formed values that break a rule get a message of their own.
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  // Order shows in two cases: with both the employee and the template unknown, the employee is
  // reported, and a status of "closed" is refused before the unknown task "t" is looked up.
  const std::vector<Case> cases{
      {"saveChecklistTemplate", checklist(Json::array({item("x", 0)}), "exit"),
       "INVALID_INPUT: Choose onboarding or offboarding"},
      {"saveChecklistTemplate", checklist(Json::array({item("x", 0)}), "onboarding", "  "),
       "INVALID_INPUT: Name the checklist"},
      {"saveChecklistTemplate", checklist(Json::array({item("x", 0)}), "onboarding", long_name),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"saveChecklistTemplate", checklist(Json::array()),
       "INVALID_INPUT: A checklist has 1 to 100 items"},
      {"saveChecklistTemplate", checklist(many), "INVALID_INPUT: A checklist has 1 to 100 items"},
      {"saveChecklistTemplate", checklist(Json::array({item(" ", 0)})),
       "INVALID_INPUT: Give every item a title"},
      {"saveChecklistTemplate", checklist(Json::array({item("x", 366)})),
       "INVALID_INPUT: Due days must be within a year"},
      {"saveChecklistTemplate",
       checklist(Json::array({item("x", 0, {{"kind", "person"}, {"id", ""}})})),
       "INVALID_INPUT: Choose who each item is for"},
      {"saveChecklistTemplate",
       checklist(Json::array({item("x", 0, {{"kind", "manager"}, {"id", "m-1"}})})), fields},
      {"saveChecklistTemplate", checklist(Json::array({item("x", 0, {{"kind", "role"}})})), fields},
      {"startChecklist", Json{{"employeeId", "emp-1"}, {"templateId", "none"}},
       "NOT_FOUND: Checklist not found"},
      {"startChecklist", Json{{"employeeId", "nobody"}, {"templateId", "none"}},
       "NOT_FOUND: Employee not found"},
      {"completeHrTask", Json{{"id", "t"}, {"status", "closed"}, {"note", ""}},
       "INVALID_INPUT: Choose done, skipped or open"},
      {"completeHrTask", Json{{"id", "t"}, {"status", "done"}, {"note", ""}},
       "NOT_FOUND: Task not found"},
      {"completeHrTask", Json{{"id", "t"}, {"status", "done"}}, fields},
      {"completeHrTask", Json{{"id", "t"}, {"status", "done"}, {"note", std::string(1'001, 'n')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"saveChecklistTemplate", long_id,
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(refusal(one.method, {one.argument}), one.refusal) << one.argument.dump();
  }
  // Checked before the valid saves below, so that one row left behind by a refused save would
  // show.
  EXPECT_EQ(count("SELECT count(*) FROM hr_checklist_templates"), "0");
  // The edges that pass: 100 items, a year either way, an array of the values.
  Json edges = checklist(Json(std::vector<Json>(100, item("x", -365))));
  // The last item takes the other limit, +365, and gives its assignee as [kind, id]. The reply has
  // it as an object, whichever form came in.
  edges["items"][99] = item("y", 365, Json::array({"person", "m-1"}));
  EXPECT_EQ(ok("saveChecklistTemplate", {edges})["items"][99]["assignee"],
            (Json{{"kind", "person"}, {"id", "m-1"}}));
  // The eight values stand in the order of ChecklistTemplate's fields: id, kind, name, version,
  // supersedes id, items, first use, archived.
  const Json as_values = Json::array(
      {nullptr, "offboarding", "Out", 1, nullptr, Json::array({item("x", 0)}), nullptr, false});
  EXPECT_EQ(ok("saveChecklistTemplate", {as_values})["name"], "Out");
}

// Calls the two exit steps directly, as an exit's own write would, and checks that cancelling
// touches only open tasks of the right source.
TEST_F(ChecklistTest, AnExitStartsTheDefaultOffboardingAndItsCancellationSkipsWhatIsOpen) {
  host->now = "2026-06-10T08:00:00.000Z";
  const std::string onboarding = saved_id(checklist(Json::array({item("Badge", 0)})));
  // Gives an onboarding task the same source id as the exit. It must stay open after the
  // cancellation, which holds only if the update filters on source as well.
  start(onboarding, "exit-1");
  std::vector<HrTask> offboarding;
  // The step opens no transaction of its own, so the test supplies one. The callback returns only
  // a status, hence the tasks are carried out through a captured variable.
  const auto begun = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
    offboarding = TAVORO_TRY(start_exit_offboarding(books, "emp-1", "exit-1", "2026-06-30"));
    return {};
  });
  ASSERT_TRUE(begun) << begun.error().message;
  ASSERT_EQ(offboarding.size(), 4U);
  // The fourth default item is due 7 days after the date passed in: 2026-06-30 gives 2026-07-07.
  // The clock's 2026-06-10 plays no part.
  EXPECT_EQ(offboarding[3].due_on, "2026-07-07");
  complete(offboarding[0].id, "done");
  std::int64_t skipped = 0;
  const auto cancelled = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
    skipped = TAVORO_TRY(skip_exit_tasks(books, "exit-1", "Stays on"));
    return {};
  });
  ASSERT_TRUE(cancelled) << cancelled.error().message;
  // Four tasks less the one already done.
  EXPECT_EQ(skipped, 3);
  // The done task keeps its empty note, which leaves the blank before the semicolon, and the
  // onboarding task ends the same way.
  EXPECT_EQ(rows_text("SELECT source||' '||status||' '||note AS a FROM hr_tasks ORDER BY "
                      "source,status"),
            "offboarding done ; offboarding skipped Stays on; offboarding skipped Stays on; "
            "offboarding skipped Stays on; onboarding open ");
}

}  // namespace
}  // namespace tavoro::db
