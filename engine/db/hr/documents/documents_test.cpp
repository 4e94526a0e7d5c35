/*
 * Runs the people-file and document methods against a payroll fixture with two employees, mostly
 * through the bound methods as a caller would reach them. Tests typically upload a file, save a
 * document around it, then swap the session actor's grants and compare answers, refusal codes and
 * audit rows. The files are uploaded and saved before the grants are narrowed, because the
 * fixture's starting actor may do both. Audit and table counts are read directly from the
 * database, so a refusal is also shown to have left nothing behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/entry/bound_methods.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::member_actor;

// Two stored employees, so a test can set one person's documents against another's.
class EmployeeDocuments : public test_support::PayrollTest {
 public:
  void SetUp() override {
    PayrollTest::SetUp();
    store_employee("e-1", test_support::pay_record("Wanjiru", 10'000'000));
    store_employee("e-2", test_support::pay_record("Otieno", 9'000'000));
  }

  // An empty list means a signed-in member with no grants, while nullopt means no session actor at
  // all.
  void act_as(std::optional<std::vector<std::string>> grants) {
    if (grants) {
      ctx->session_actor = member_actor(*grants);
    } else {
      ctx->session_actor.reset();
    }
  }

  // Goes through addHrAttachment, so the result counts as a people file that a document may refer
  // to. Gives an empty id if the reply carries none.
  std::string upload(std::vector<std::uint8_t> bytes = {37, 80, 68, 70}) {
    const core::Json reply =
        ok("addHrAttachment", {core::Json{{"mime", "application/pdf"}, {"bytes", bytes}}});
    return reply.value("id", "");
  }

  // Builds the object form of the input without an id, so saving it creates a new document unless
  // the test adds one.
  static core::Json document(std::string_view employee, std::string_view kind,
                             std::string_view title, std::string_view attachment,
                             std::string_view field_class = "general") {
    return core::Json{{"employeeId", employee},
                      {"kind", kind},
                      {"title", title},
                      {"attachmentId", attachment},
                      {"fieldClass", field_class},
                      {"employeeVisible", false}};
  }

  std::string saved_id(const core::Json& input) {
    return ok("saveEmployeeDocument", {input}).value("id", "");
  }

  // Counts over the whole test, so a table of cases must state running totals, not the number each
  // row adds.
  std::int64_t reveals() {
    return count("SELECT count(*) FROM audit_log WHERE action='hr.field.revealed'");
  }
};

// One general and one identity document, opened and listed under each grant set.
TEST_F(EmployeeDocuments, EachGrantSetSeesAndOpensItsOwnClasses) {
  const std::string general = saved_id(document("e-1", "letter", "Offer", upload()));
  const std::string identity = saved_id(document("e-1", "national_id", "ID card", upload()));
  struct Case {
    const char* name;
    std::vector<std::string> grants;
    const char* listed;  // the kinds listed, in order
    const char* general_file;
    const char* identity_file;
    // A running total: the second row opens the identity file and makes it 1, and the later
    // refused rows leave it at 1.
    std::int64_t reveals_after;
  };
  // The last row pins exact matching of grants: neither a different case nor a longer word that
  // starts with hr.view counts as hr.view.
  const Case cases[] = {
      {"hr.view", {"hr.view"}, "letter", "answered", "HR_FORBIDDEN", 0},
      {"hr.view and hr.sensitive",
       {"hr.view", "hr.sensitive"},
       "letter national_id",
       "answered",
       "answered",
       1},
      {"payroll.view", {"payroll.view"}, "HR_FORBIDDEN", "HR_FORBIDDEN", "HR_FORBIDDEN", 1},
      {"HR.VIEW in capitals",
       {"HR.VIEW", "hr.viewer"},
       "HR_FORBIDDEN",
       "HR_FORBIDDEN",
       "HR_FORBIDDEN",
       1},
  };
  // Reduces a reply to one word, so answered and refused calls compare against the same column.
  const auto code_of = [this](std::string_view method, const std::string& id) {
    const auto reply = run(method, {core::Json(id)});
    return reply ? std::string("answered") : reply.error().code;
  };
  for (const Case& row : cases) {
    act_as(row.grants);
    const auto listed = run("employeeDocuments", {core::Json("e-1")});
    // A refused listing puts its error code here, which keeps it distinct from an answered but
    // shorter list.
    std::string kinds;
    if (listed) {
      for (const core::Json& item : *listed) {
        kinds += (kinds.empty() ? "" : " ") + item["input"]["kind"].get<std::string>();
      }
    } else {
      kinds = listed.error().code;
    }
    EXPECT_EQ(kinds, row.listed) << row.name;
    EXPECT_EQ(code_of("employeeDocumentFile", general), row.general_file) << row.name;
    EXPECT_EQ(code_of("employeeDocumentFile", identity), row.identity_file) << row.name;
    EXPECT_EQ(reveals(), row.reveals_after) << row.name;
  }
  // Position 1 is right after the opening brace, so this asks that the detail begins with the
  // field name. With no reveal logged, find would give npos and fail.
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log WHERE action='hr.field.revealed'")
                .find(R"("field":"attachment")"),
            1U);
}

// The book's own file methods answer to the document's class too.
TEST_F(EmployeeDocuments, TheBooksFileMethodsKeepADocumentsClass) {
  // The same attachment id is used twice: as the document's file here and as the direct argument
  // of the book's methods below.
  const std::string file = upload();
  saved_id(document("e-1", "medical", "Scan", file));
  struct Case {
    std::vector<std::string> grants;
    const char* method;
    const char* outcome;
  };
  // A medical document is kept as health, which needs hr.sensitive. The first row lacks that
  // grant, the second has it but lacks hr.view, and the last holds all three.
  const Case cases[] = {
      {{"money.view", "hr.view"}, "getAttachment", "HR_FORBIDDEN"},
      {{"money.view", "hr.sensitive"}, "getAttachment", "HR_FORBIDDEN"},
      {{"money.edit", "hr.edit"}, "deleteAttachment", "HR_FORBIDDEN"},
      {{"money.view", "hr.view", "hr.sensitive"}, "getAttachment", "answered"},
  };
  for (const Case& row : cases) {
    act_as(row.grants);
    const auto reply = run(row.method, {core::Json(file)});
    EXPECT_EQ(reply ? std::string("answered") : reply.error().code, row.outcome)
        << row.method << " " << row.grants.size();
  }
  // One row in all: the three refusals log no reveal. The middle column is SQLite's 1 for a true
  // comparison, which avoids writing the generated id into the expected text.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.field') AS a,"
                      "json_extract(detail,'$.attachmentId')=? AS b,"
                      "json_extract(detail,'$.employeeId') AS c FROM audit_log "
                      "WHERE action='hr.field.revealed'",
                      {file}),
            "attachment 1 e-1");
  // The refused deleteAttachment has left the file in place.
  EXPECT_EQ(count("SELECT count(*) FROM attachments"), 1);
}

// The bodies behind the self-service gate, called as the linked employee.
TEST_F(EmployeeDocuments, AnEmployeeSeesOnlyTheirOwnVisibleDocumentsInSelfService) {
  // Links the employee to the acting member, which is how self-service finds whose documents to
  // show.
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  // Each document is medical, hence of class health, so the test also shows that visibility and
  // not the class grant decides in self-service.
  const auto save = [this](std::string_view employee, std::string_view title, bool visible) {
    core::Json input = document(employee, "medical", title, upload());
    input["employeeVisible"] = visible;
    return saved_id(input);
  };
  const std::string mine = save("e-1", "Mine", true);
  const std::string hidden = save("e-1", "Hidden", false);
  const std::string archived = save("e-1", "Archived", true);
  const std::string theirs = save("e-2", "Theirs", true);
  ok("archiveEmployeeDocument", {core::Json(archived)});
  // No grants at all: what is answered below rests on the link to the employee alone.
  act_as(std::vector<std::string>{});
  // Calls the method's body directly instead of through run, so the checks in front of the body
  // play no part.
  const auto self = [this](std::string_view method, std::vector<core::Json> args) {
    return bound_body(method)(*ctx, method, args);
  };
  const auto listed = self("myDocuments", {});
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 1U);
  EXPECT_EQ((*listed)[0]["id"], mine);
  const auto file = self("myDocumentFile", {core::Json(mine)});
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ((*file)["name"], "Mine");
  // Opening one's own health document is not logged as a reveal, unlike a grant holder opening
  // someone else's.
  EXPECT_EQ(reveals(), 0);
  // Hidden, archived, another person's and nonexistent ids must give the same code and message, so
  // the reply doesn't tell the employee which of them exist.
  for (const std::string& other : {hidden, archived, theirs, std::string("no-such")}) {
    const auto refused = self("myDocumentFile", {core::Json(other)});
    ASSERT_FALSE(refused) << other;
    EXPECT_EQ(refused.error().code + ": " + refused.error().message,
              "NOT_FOUND: Document not found");
  }
  // A file of their own is not theirs to delete.
  EXPECT_EQ(
      self("deleteAttachment", {core::Json((*listed)[0]["input"]["attachmentId"])}).error().code,
      "HR_FORBIDDEN");
  // No employee row carries this user id, so the same call now fails on the link instead of
  // returning an empty list.
  ctx->session_actor->id = "m-2";
  const auto unlinked = self("myDocuments", {});
  ASSERT_FALSE(unlinked);
  EXPECT_EQ(unlinked.error().code, "NOT_LINKED");
}

TEST_F(EmployeeDocuments, SavingChecksKindClassTitleFileAndOwner) {
  const std::string file = upload();
  // Stored through the book's own addAttachment, so it exists but isn't a people file. A document
  // must refuse it just as it refuses an unknown id.
  const std::string money_file =
      ok("addAttachment", {core::Json{{"mime", "application/pdf"}, {"bytes", {37, 80}}}})
          .value("id", "");
  const std::string others = saved_id(document("e-2", "letter", "Theirs", file));
  // Each letter takes two bytes in UTF-8, so 120 of them make 240 bytes, over the limit of 120
  // that the save counts in bytes.
  std::string long_title;
  for (int i = 0; i < 120; ++i) long_title += "\u00e9";
  // Names e-1 as owner but carries the id of e-2's document, which would otherwise be an ordinary
  // update.
  core::Json of_other = document("e-1", "letter", "Mine", file);
  of_other["id"] = others;
  struct Case {
    core::Json input;
    const char* outcome;
  };
  // Each row breaks one rule and keeps the rest valid, so the message shows which check answered.
  // The class "pay" is a known word that may not be chosen for a contract, while "secret" already
  // fails when the input is read.
  const Case cases[] = {
      {document("e-9", "letter", "T", file), "NOT_FOUND: Employee not found"},
      {document("e-1", "diary", "T", file), "INVALID_INPUT: Choose a document kind"},
      {document("e-1", "letter", long_title, file),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {document("e-1", "letter", "  ", file),
       "INVALID_INPUT: Enter a title of up to 120 characters"},
      {document("e-1", "contract", "T", file, "pay"),
       "INVALID_INPUT: Choose general, sensitive personal, identity, health or cases"},
      {document("e-1", "letter", "T", money_file), "INVALID_INPUT: Upload the file first"},
      {document("e-1", "letter", "T", "no-such-file"), "INVALID_INPUT: Upload the file first"},
      {document("e-1", "letter", "T", file, "secret"),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {of_other, "INVALID_INPUT: This document belongs to someone else"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(refusal("saveEmployeeDocument", {row.input}), row.outcome) << row.input.dump();
  }
  // The one row is the document saved before the cases: no refusal inserted a row, and the attempt
  // with e-2's id changed neither its owner nor its title.
  EXPECT_EQ(rows_text("SELECT employee_id,title FROM employee_documents"), "e-2 Theirs");

  // The kind imposes its class; the stored title is trimmed.
  const core::Json medical =
      ok("saveEmployeeDocument", {document("e-1", "medical", "  Scan  ", file, "pay")});
  EXPECT_EQ(medical["input"]["fieldClass"], "health");
  EXPECT_EQ(medical["input"]["title"], "Scan");
}

TEST_F(EmployeeDocuments, ASensitiveDocumentNeedsTheSensitiveGrantToSaveChangeOrArchive) {
  const std::string file = upload();
  const core::Json passport =
      ok("saveEmployeeDocument", {document("e-1", "passport", "Passport", file)});
  EXPECT_EQ(passport["input"]["fieldClass"], "identity");
  const std::string id = passport["id"];
  // May edit people records but lacks hr.sensitive, the grant an identity document needs.
  act_as(std::vector<std::string>{"hr.view", "hr.edit"});
  // The new input asks for class general, which needs no extra grant, so a refusal can come only
  // from the class already stored.
  core::Json made_general = document("e-1", "letter", "Now a letter", file);
  made_general["id"] = id;
  EXPECT_EQ(refusal("saveEmployeeDocument", {document("e-1", "passport", "P", file)}),
            std::string("HR_FORBIDDEN: ") +
                "You don't have access to this. Ask the owner for the "
                "right role.");
  // Twelve characters is the length of the code HR_FORBIDDEN, which leaves the message out of the
  // comparison.
  EXPECT_EQ(refusal("saveEmployeeDocument", {made_general}).substr(0, 12), "HR_FORBIDDEN");
  EXPECT_EQ(refusal("archiveEmployeeDocument", {core::Json(id)}).substr(0, 12), "HR_FORBIDDEN");
  const std::string letter = saved_id(document("e-1", "letter", "Letter", file));
  EXPECT_EQ(refusal("archiveEmployeeDocument", {core::Json(letter)}), "answered");
  // Archiving again is answered like the first time and logs a second event, which the count of 2
  // below relies on.
  EXPECT_EQ(refusal("archiveEmployeeDocument", {core::Json(letter)}), "answered");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.document.archived'"), 2);
  EXPECT_EQ(rows_text("SELECT title AS a,archived AS b FROM employee_documents ORDER BY title"),
            "Letter 1; Passport 0");
}

// An offer letter states the pay: whatever class it is given, it is kept as pay
// and opens only for a caller who may see pay, through every way to its file.
TEST_F(EmployeeDocuments, AnOfferLetterIsKeptAsPayAndOpensOnlyWithPayRights) {
  const std::string file = upload();
  const core::Json saved =
      ok("saveEmployeeDocument", {document("e-1", "offer_letter", "Offer", file, "general")});
  EXPECT_EQ(saved["input"]["fieldClass"], "pay");
  const std::string id = saved["id"];
  struct Case {
    std::vector<std::string> grants;
    const char* listed;
    const char* document_file;
    const char* attachment;
  };
  // The second row shows that hr.sensitive doesn't stand in for payroll.view. The listing is
  // answered in each row: a pay document is left out of it, not refused.
  const Case cases[] = {
      {{"hr.view", "money.view"}, "", "HR_FORBIDDEN", "HR_FORBIDDEN"},
      {{"hr.view", "hr.sensitive", "money.view"}, "", "HR_FORBIDDEN", "HR_FORBIDDEN"},
      {{"hr.view", "payroll.view", "money.view"}, "offer_letter", "answered", "answered"},
  };
  const auto code_of = [this](std::string_view method, const std::string& argument) {
    const auto reply = run(method, {core::Json(argument)});
    return reply ? std::string("answered") : reply.error().code;
  };
  for (const Case& row : cases) {
    act_as(row.grants);
    std::string kinds;
    for (const core::Json& item : ok("employeeDocuments", {core::Json("e-1")})) {
      kinds += item["input"]["kind"].get<std::string>();
    }
    // The second grant differs in each row, so it serves as the label of a failing case.
    EXPECT_EQ(kinds, row.listed) << row.grants[1];
    EXPECT_EQ(code_of("employeeDocumentFile", id), row.document_file) << row.grants[1];
    EXPECT_EQ(code_of("getAttachment", file), row.attachment) << row.grants[1];
  }
  // Everything but payroll.view: changing and filing an offer letter is held back just like
  // opening it.
  act_as(std::vector<std::string>{"hr.view", "hr.edit", "hr.sensitive"});
  EXPECT_EQ(refusal("archiveEmployeeDocument", {core::Json(id)}).substr(0, 12), "HR_FORBIDDEN");
  EXPECT_EQ(refusal("saveEmployeeDocument", {document("e-1", "offer_letter", "Offer", file)})
                .substr(0, 12),
            "HR_FORBIDDEN");
  EXPECT_EQ(reveals(), 0) << "pay is no sensitive personal file";
}

TEST_F(EmployeeDocuments, AFileIsNamedByItsTitleCleanedOfPathsAndKeepsItsBytesAndType) {
  // The title mixes both kinds of slash with double dots, and the two bytes show that the content
  // is returned as uploaded.
  const std::string id = saved_id(document("e-1", "letter", "../..\\secret/..pdf", upload({1, 2})));
  const core::Json file = ok("employeeDocumentFile", {core::Json(id)});
  // Compares the dumped text, so the order of the keys is pinned too. The extension comes from the
  // title, not from the type.
  EXPECT_EQ(file.dump(), R"({"name":"-.-secret-.pdf","mime":"application/pdf","bytes":[1,2]})");
}

TEST(SafeFileName, NoNameClimbsOutOfAFolderOrHidesItself) {
  // Slashes and control characters become dashes, runs of dots shrink to one and leading dots go:
  // "../../etc/passwd" ends as "-.-etc-passwd". A title with nothing left over falls back to
  // "document".
  const std::pair<const char*, const char*> cases[] = {
      {"Offer letter 2024.pdf", "Offer letter 2024.pdf"},
      {"../../etc/passwd", "-.-etc-passwd"},
      {"..\\..\\boot.ini", "-.-boot.ini"},
      {".hidden", "hidden"},
      {"a\nb\tc", "a-b-c"},
      {" ... ", "document"},
      {"", "document"},
  };
  for (const auto& [title, name] : cases) {
    const std::string cleaned = safe_file_name(title);
    EXPECT_EQ(cleaned, name) << title;
    // Checked apart from the expected names, so a row added later with a careless expectation
    // still fails.
    EXPECT_EQ(cleaned.find(".."), std::string::npos) << title;
    EXPECT_EQ(cleaned.find_first_of("/\\"), std::string::npos) << title;
  }
}

TEST_F(EmployeeDocuments, APeopleFileNeedsBytesADeclaredTypeAndTheEditGrant) {
  EXPECT_EQ(refusal("addHrAttachment",
                    {core::Json{{"mime", "application/pdf"}, {"bytes", core::Json::array()}}}),
            "INVALID_INPUT: The file is empty");
  // The array form gives the type and the bytes by position instead of by name.
  EXPECT_EQ(refusal("addHrAttachment", {core::Json::array({"not a type", {1}})}),
            "INVALID_INPUT: Unknown file type");
  act_as(std::vector<std::string>{"hr.view"});
  EXPECT_EQ(refusal("addHrAttachment", {core::Json::array({"image/png", {1}})}).substr(0, 12),
            "HR_FORBIDDEN");
  // Neither the invalid uploads nor the one without the edit grant stored anything.
  EXPECT_EQ(count("SELECT count(*) FROM attachments"), 0);
}

}  // namespace
}  // namespace tavoro::db
