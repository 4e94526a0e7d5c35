// The employee import: a file as a spreadsheet saves it, rows laid over the
// people they match, and a refused row listed by its line while the others
// are saved.
#include "db/hr/people_import/employee_import.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/source_dir.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A fixture that cannot be opened gives empty text here, and the failure then shows up in the
// import as a missing header row.
std::string fixture(std::string_view name) {
  std::ifstream file(std::string(test_paths::source_dir()) + "/tests/fixtures/people/" +
                     std::string(name));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class EmployeeImportTest : public test_support::HrTest {
 public:
  // The call itself has to succeed, but single rows may still be refused: those stand in the
  // reply's errors, which a test must look at itself.
  Json imported(std::string_view csv) { return ok("importEmployeesCsv", {Json(csv)}); }

  // One entry a person, as name, address and phone, ordered by name. A missing address or phone
  // shows as a dash, so a value that was lost or never set is visible in the compared text.
  std::string saved_people() {
    return rows_text(
        "SELECT json_extract(data_json,'$.name') AS a,"
        "COALESCE(json_extract(data_json,'$.address'),'-') AS b,"
        "COALESCE(json_extract(data_json,'$.phone'),'-') AS c FROM employees ORDER BY a");
  }
};

// Saved from a spreadsheet by LibreOffice: LF line ends, no byte-order mark,
// only the cells that need it quoted, an empty last cell.
TEST_F(EmployeeImportTest, AFileAsLibreOfficeSavesItMakesEachPersonWithTheDefaults) {
  const Json reply = imported(fixture("employees-libreoffice.csv"));
  EXPECT_EQ(reply["errors"], Json::array());
  ASSERT_EQ(reply["employees"].size(), 2U);
  const Json& wanjiru = reply["employees"][0]["data"];
  EXPECT_EQ(wanjiru["name"], "Wanjiru Kamau");
  // Amounts in the reply are cents: this is 25,000.50 shillings.
  EXPECT_EQ(wanjiru["basicPay"], 2'500'050);
  EXPECT_EQ(wanjiru["address"], "Box 12\nNakuru");
  // A new person is laid over an empty EmployeeInput, so a member that the file gives no value for
  // keeps the default from there.
  EXPECT_EQ(wanjiru["paymentMethod"], Json({{"kind", "cash"}}));
  EXPECT_EQ(wanjiru["frequency"], "monthly");
  EXPECT_EQ(wanjiru["employmentType"], "permanent");
  EXPECT_EQ(wanjiru["resident"], true);
  EXPECT_EQ(wanjiru["active"], true);
  const Json& brian = reply["employees"][1]["data"];
  EXPECT_EQ(brian["name"], "Otieno, Brian");
  EXPECT_EQ(brian["jobTitle"], "Shop \"lead\"");
  EXPECT_EQ(brian["basicPay"], 1'800'000);
  // The id stands both beside the data and inside it, and the two have to agree.
  EXPECT_EQ(reply["employees"][1]["id"], brian["id"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='hr.employee.saved'"), 2);
}

TEST_F(EmployeeImportTest, RowsAreLaidOverThePersonOfTheirIdOrStaffNumber) {
  const Json first = imported(
      "name,staffNumber,startDate,phone\n"
      "Amina,,2024-01-02,0700000000\n"
      "Baraka,S-7,2024-01-02,0700000001\n");
  const std::string amina = first["employees"][0]["id"];
  const std::string baraka = first["employees"][1]["id"];
  // The first row names Amina by id alone and the second Baraka by staff number alone. Their name
  // and start date cells are empty, so both must come from the stored records. Nobody holds S-8,
  // so the third row makes a new person.
  const Json reply = imported("id,staffNumber,name,startDate,phone,address\r\n" + amina +
                              ",,,,,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
                              ",S-7,,,0711111111,\r\n"
                              ",S-8,Chebet,2024-03-01,,'Kamau's\r\n");
  EXPECT_EQ(reply["errors"], Json::array());
  EXPECT_EQ(reply["employees"][0]["id"], amina);
  EXPECT_EQ(reply["employees"][1]["id"], baraka);
  // Amina's address loses its apostrophe because an equals sign follows it, while 'Kamau's keeps
  // its own because a letter follows. Her phone is still the one from the first file, as her cell
  // was empty in the second.
  EXPECT_EQ(saved_people(),
            "Amina =HYPERLINK(\"x\") 0700000000; Baraka - 0711111111; Chebet 'Kamau's -");
  EXPECT_EQ(rows_text("SELECT staff_number AS a FROM employees WHERE id=?", {baraka}), "S-7");
}

TEST_F(EmployeeImportTest, ARefusedRowIsListedByItsLineAndTheOthersAreSaved) {
  // Amina is stored by an earlier import, so the checks below can show that the refused rows leave
  // her as she was. The text has no line end after her row, which is still read.
  imported("name,startDate\nAmina,2024-01-02");
  // The bad lines fail at different steps: the cell count, the lookup by id, the amount, the JSON,
  // and last a step after the cells were read.
  const std::string csv =
      "id,name,startDate,basicPay,paymentMethod\n"
      ",Wanjiru,2024-01-15,25000,\n"              // line 2: saved
      ",Otieno,2024-01-15\n"                      // line 3: one cell short
      "e-nobody,Chebet,2024-01-15,,\n"            // line 4
      ",Daudi,2024-01-15,25000.,\n"               // line 5
      ",Esther,2024-01-15,,\"{\"\"kind\"\":\"\n"  // line 6
      ",Faith,2024-01-15,-100,\n"                 // line 7: left to the save
      ",Gathoni,2024-01-16,,\n";                  // line 8: saved after the refusals
  const Json reply = imported(csv);
  ASSERT_EQ(reply["employees"].size(), 2U) << reply.dump();
  EXPECT_EQ(reply["employees"][0]["data"]["name"], "Wanjiru");
  EXPECT_EQ(reply["employees"][1]["data"]["name"], "Gathoni");
  std::vector<std::string> errors;
  for (const Json& error : reply["errors"]) {
    errors.push_back(error["row"].dump() + " " + error["code"].get<std::string>() + " " +
                     error["message"].get<std::string>());
  }
  // The count must hold before the first four entries and errors[4] are reached, or the test would
  // read past the end.
  ASSERT_EQ(errors.size(), 5U) << reply.dump();
  EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 4),
            (std::vector<std::string>{
                "3 INVALID_INPUT Column count does not match the header",
                "4 NOT_FOUND Employee not found",
                "5 INVALID_INPUT Enter amounts in shillings, like 25000 or 25000.50",
                "6 INVALID_INPUT Check JSON, booleans and numbers"}));
  // Minus 100 shillings is a readable amount, -10,000 cents, so the refusal comes later. The line
  // number is pinned here, but not the code or the wording.
  EXPECT_TRUE(errors[4].starts_with("7 ")) << errors[4];
  EXPECT_EQ(saved_people(), "Amina - -; Gathoni - -; Wanjiru - -");
  // The three are Amina from the first import, then Wanjiru and Gathoni; a refused row leaves
  // neither an event nor an audit entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_events"), 3) << "a hire for each saved person";
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'hr.employee.%'"), 3);
}

TEST_F(EmployeeImportTest, ARefusalNamesTheRowAsTheSpreadsheetShowsIt) {
  struct Case {
    const char* what;
    std::string csv;
  };
  // Each file's refused row is the spreadsheet's row 6.
  const std::vector<Case> cases = {
      {"blank lines", "name,startDate\n\nAmina,2024-01-02\n\n\nBaraka,2024-02-30\n"},
      {"lines of commas", "name,startDate\r\n,\r\nAmina,2024-01-02\r\n,\r\n,\r\nBaraka,x\r\n"},
      {"a cell over two lines",
       "name,address,startDate\n\"Amina\",\"1 Moi\nAvenue\",2024-01-02\n\n,,\n\n"
       "Baraka,,x\n"},
  };
  // In the third file Amina's quoted cell covers two lines of text but counts as one row. Baraka
  // therefore stands on the seventh line of text and in row 6, after the dropped rows 3 to 5.
  for (const Case& c : cases) {
    const Json reply = imported(c.csv);
    ASSERT_EQ(reply["errors"].size(), 1U) << c.what << " " << reply.dump();
    EXPECT_EQ(reply["errors"][0]["row"], 6) << c.what;
  }
}

TEST_F(EmployeeImportTest, TheFileItselfIsRefusedBeforeAnyRowIsRead) {
  struct Case {
    const char* what;
    // Kept as JSON and not as a string, so that a number can be passed where text is expected.
    Json argument;
    std::string refusal;
  };
  const std::string headers = "INVALID_INPUT: Use unique employee field headers, including name";
  const std::vector<Case> cases = {
      {"not text", Json(12), "INVALID_INPUT: Enter a text value"},
      {"nothing", Json(""), "INVALID_INPUT: CSV needs a header row"},
      {"blank lines only", Json("\n,,\n"), "INVALID_INPUT: CSV needs a header row"},
      {"Name for name", Json("Name,startDate\nAmina,2024-01-01"), headers},
      {"a column twice", Json("name,name\nAmina,Amina"), headers},
      {"an open quote", Json("name\n\"Amina"), "INVALID_INPUT: CSV has an unclosed quoted field"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("importEmployeesCsv", {c.argument}), c.refusal) << c.what;
  }
  // An unknown column does not refuse the file. It is set on the record, and the row is refused
  // when the record is converted.
  EXPECT_EQ(imported("name,startDate,shoeSize\nAmina,2024-01-01,9")["errors"],
            Json::array({{{"row", 2},
                          {"code", "INVALID_INPUT"},
                          {"message", "Check employee fields, amounts and dates"}}}));
  EXPECT_EQ(imported("name,startDate\n"),
            Json({{"employees", Json::array()}, {"errors", Json::array()}}));
  // The actor is swapped last, since the imports above need the right to edit. With hr.view alone
  // the call is refused before the file is looked at.
  ctx->session_actor = test_support::member_actor({"hr.view"});
  EXPECT_EQ(refusal("importEmployeesCsv", {Json("name\nAmina")}).substr(0, 12), "HR_FORBIDDEN");
  // Nobody was stored by the whole test: the files were refused, their one row was refused, or
  // they had no rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), 0);
}

}  // namespace
}  // namespace tavoro::db
