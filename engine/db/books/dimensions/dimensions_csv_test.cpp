/*
 * Checks the dimensions file from both sides: first the reader, header check and writer as plain
 * functions on text, then export and import as calls on a book. The first group pins the exact
 * text, the size limits and the refusal words, and needs no database. The second group saves
 * dimensions, sends a file through the import and compares the listing, the export and the count
 * of audit entries before and after. Together they hold two promises: an exported file imports
 * without changing the list, and a file with one bad row leaves nothing behind.
 */
#include "db/books/dimensions/dimensions_csv.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::DispatchTest;

// The records as "[a|b]" each, or the refusal's message.
std::string records_of(std::string_view text) {
  const auto records = read_dimensions_csv(text);
  // Giving the message in place of the records lets one table of expected strings cover both
  // results and refusals.
  if (!records) return records.error().message;
  std::string shown;
  for (const CsvRecord& record : *records) {
    shown += '[';
    for (std::size_t i = 0; i < record.size(); ++i) shown += (i ? "|" : "") + record[i];
    shown += ']';
  }
  return shown;
}

// The limits are tested in pairs on either side of the edge. A cell of 65'536 bytes passes and one
// of 65'537 doesn't; 63 commas make 64 cells, which pass, and 64 commas make 65, which don't. The
// last case is one byte over the file limit and is refused for its size before its blank lines are
// looked at.
TEST(DimensionsCsvReader, RecordsCellsAndRefusals) {
  const std::string too_big = "The file is too big. Split it into smaller files";
  const std::string quotes = "Check CSV quotes and separators";
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"a,b\r\nc,d\r\n", "[a|b][c|d]"},
      {"a,b\nc,d", "[a|b][c|d]"},  // no final line break keeps the last record
      {"a\rb\r\n\r\n\nc", "[a][b][c]"},
      {"a,b\n\n,,,,,\n\"\",\nc,d\n", "[a|b][c|d]"},  // blank records are skipped
      {"\xEF\xBB\xBFid,kind", "[id|kind]"},
      {"\"a,b\",\"say \"\"hi\"\"\",\"x\ny\"\n", "[a,b|say \"hi\"|x\ny]"},
      {" a , b ", "[ a | b ]"},  // cells are not trimmed
      {"a,\"\"\n", "[a|]"},
      {"", ""},
      {"a\"b,c", quotes},
      {"\"a\"b,c", quotes},
      {"\"a\" ,c", quotes},
      {"a,\"b", "CSV has an unclosed quoted field"},
      {std::string(65'536, 'x'), "[" + std::string(65'536, 'x') + "]"},
      {std::string(65'537, 'x'), too_big},
      {std::string(63, ',') + "x", "[" + std::string(63, '|') + "x]"},
      {std::string(64, ',') + "x", too_big},
      {std::string(1'048'577, '\n'), "The file must be under 1 MB"},
  };
  for (const auto& c : cases) {
    // Only the first 40 bytes are shown on failure, as some of the texts are very long.
    EXPECT_EQ(records_of(c.text), c.shown) << c.text.substr(0, 40);
  }

  // 10'000 records are accepted, and the same text with two blank lines and one more record is
  // refused.
  std::string rows;
  for (int i = 0; i < 10'000; ++i) rows += "r\n";
  EXPECT_EQ(read_dimensions_csv(rows)->size(), 10'000U);
  EXPECT_EQ(records_of(rows + "\n\nlast"), too_big);
}

// Quotes around a name are gone once the text is parsed, so the quoted header passes. Other letter
// case, a missing column or a space after a comma each make the joined text differ. The empty text
// and the one of line breaks alone leave no record to compare and get the same refusal.
TEST(DimensionsCsvReader, HeaderMustBeTheTemplateExactly) {
  const auto header_of = [](std::string_view text) {
    const auto records = read_dimensions_csv(text);
    if (!records) return records.error().message;
    const auto checked = check_dimensions_csv_header(*records);
    return checked ? std::string("ok") : checked.error().message;
  };
  EXPECT_EQ(header_of("id,kind,code,name,archived,isDefault\r\n"), "ok");
  EXPECT_EQ(header_of("\"id\",kind,code,name,archived,isDefault"), "ok");
  for (std::string_view bad : {"ID,KIND,CODE,NAME,ARCHIVED,ISDEFAULT", "id,kind,code,name,archived",
                               "id, kind,code,name,archived,isDefault", "", "\n\n",
                               "id,kind,code,name,archived,isdefault"}) {
    EXPECT_EQ(header_of(bad), "Use the template headers") << bad;
  }
}

// Each name is checked both ways: the exact cell that is written, then the same text after reading
// it back.
TEST(DimensionsCsvWriter, GuardsEveryFormulaStartAndTheImportUndoesIt) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"Town", "Town"},       {"=SUM(A1)", "'=SUM(A1)"},
      {"-5", "'-5"},  // no exemption for numbers
      {"+254", "'+254"},      {"@home", "'@home"},
      {"\tTab", "'\tTab"},    {"'quoted", "''quoted"},
      {"''", "'''"},          {"'=x", "''=x"},
      {"a,b", "\"a,b\""},     {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" edge", "\" edge\""}, {"two\nlines", "\"two\nlines\""},
  };
  for (const auto& c : cases) {
    // The text under test is the name, the fourth column, which is why it is looked up below at
    // cell 3 of record 1; record 0 is the header.
    const Dimension dimension{"d-1", DimensionKind::Project, "P", std::string(c.text), true, false};
    const auto text = write_dimensions_csv(std::span(&dimension, 1));
    ASSERT_TRUE(text) << c.text;
    EXPECT_EQ(*text, "id,kind,code,name,archived,isDefault\r\nd-1,project,P," +
                         std::string(c.written) + ",true,false\r\n")
        << c.text;
    const auto records = read_dimensions_csv(*text);
    ASSERT_TRUE(records) << c.text;
    EXPECT_EQ((*records)[1][3], c.text);
  }
  // With no dimensions the file is still a usable template: the header and its line end.
  EXPECT_EQ(*write_dimensions_csv({}), "id,kind,code,name,archived,isDefault\r\n");
  // A cell the export did not guard stays as it is.
  for (std::string_view kept : {"'", "'a", "' =", "=x"}) {
    const auto records = read_dimensions_csv("a," + std::string(kept) + "\n");
    ASSERT_TRUE(records) << kept;
    EXPECT_EQ((*records)[0][1], kept);
  }
}

// The module is switched on for every test because departments and projects can't be saved without
// it.
class DimensionsCsvTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    set_module("dimensions", true);
  }

  void save(std::string_view dimension) {
    const auto saved = call("saveDimension", "[" + std::string(dimension) + "]");
    ASSERT_TRUE(saved) << saved.error().message;
  }

  // The text travels as one JSON string in the argument list, and dump() escapes its quotes and
  // line breaks.
  core::Result<Json> import(std::string_view text) {
    return call("importDimensionsCsv", Json::array({std::string(text)}).dump());
  }

  // The default empty argument list exports every dimension; a filter object narrows it by kind
  // and archived state.
  std::string exported(std::string_view query = "[]") {
    const auto text = call("exportDimensionsCsv", query);
    if (!text) return text.error().message;
    return text->get<std::string>();
  }

  // The whole reply is taken as text, so comparing it before and after covers every field and the
  // order too.
  std::string listed() {
    const auto reply = call("listDimensions");
    return reply ? reply->dump() : reply.error().message;
  }

  // Each successful save writes one such entry, so the difference between two counts is the number
  // of saves that were kept.
  std::int64_t audits() {
    return count("SELECT count(*) FROM audit_log WHERE action='dimension.save'");
  }
};

// The four dimensions put a hard case in different columns: a formula, a leading apostrophe with a
// comma, a line break, double quotes with a non-ASCII letter, and formula starts in two codes and
// an id.
TEST_F(DimensionsCsvTest, AnExportedFileImportsBackUnchanged) {
  save(R"j({"id":"b-1","kind":"branch","code":"HQ","name":"=HYPERLINK(\"x\")"})j");
  save(R"({"id":"b-2","kind":"branch","code":"-5","name":"'Quoted, with a comma"})");
  save(R"({"id":"d-1","kind":"department","code":"@OPS","name":"Ops\nfloor","archived":true})");
  save(R"({"id":"+p","kind":"project","code":"P1","name":"Caf\u00e9 \"Roof\""})");
  const std::string text = exported();
  // Branches come first and by code, so -5 stands before HQ although it was saved later. HQ shows
  // true in the last column because the first branch of a book becomes the default without being
  // asked.
  EXPECT_EQ(text,
            "id,kind,code,name,archived,isDefault\r\n"
            "b-2,branch,'-5,\"''Quoted, with a comma\",false,false\r\n"
            "b-1,branch,HQ,\"'=HYPERLINK(\"\"x\"\")\",false,true\r\n"
            "d-1,department,'@OPS,\"Ops\nfloor\",true,false\r\n"
            "'+p,project,P1,\"Caf\xC3\xA9 \"\"Roof\"\"\",false,false\r\n");
  const std::string before = listed();
  const std::int64_t audits_before = audits();

  const auto imported = import(text);
  ASSERT_TRUE(imported) << imported.error().message;
  ASSERT_EQ(imported->size(), 4U);
  // The id comes back without the apostrophe that guards it in the file; otherwise the import
  // would have made a second project.
  EXPECT_EQ((*imported)[3]["id"], "+p");
  EXPECT_EQ(listed(), before);
  EXPECT_EQ(exported(), text);
  // Unchanged records are saved like any others, so the four of them add four audit entries while
  // the list stays the same.
  EXPECT_EQ(audits(), audits_before + 4);

  EXPECT_EQ(exported(R"([{"kind":"branch","archived":false}])"),
            "id,kind,code,name,archived,isDefault\r\n"
            "b-2,branch,'-5,\"''Quoted, with a comma\",false,false\r\n"
            "b-1,branch,HQ,\"'=HYPERLINK(\"\"x\"\")\",false,true\r\n");
  // The only department is archived, so the filter leaves the header alone.
  EXPECT_EQ(exported(R"([{"kind":"department","archived":false}])"),
            "id,kind,code,name,archived,isDefault\r\n");
}

TEST_F(DimensionsCsvTest, RowsFindTheirDimensionByIdOrByKindAndCode) {
  save(R"({"id":"b-1","kind":"branch","code":"HQ","name":"Head office"})");
  // Sets the id the next new dimension gets. Of the rows below only WEST needs one: HQ is found by
  // its code, and the last two bring their own.
  host->next_id_override = "b-new";
  // The rows take different ways to an id: " HQ " is trimmed and finds b-1, WEST is new, x-9 is
  // unknown to the book and created under that id, and '-d loses its guard and is saved as -d. The
  // blank line and the line of commas give no dimension.
  const auto imported = import(
      "id,kind,code,name,archived,isDefault\n"
      ",branch, HQ ,Head office renamed,false,true\n"
      ",branch,WEST,West,0,0\n"
      "x-9,project,P9,Roof,false,0\n"
      "\n"
      ",,,,,\n"
      "'-d,department,OPS,Operations,1,false");
  ASSERT_TRUE(imported) << imported.error().message;
  std::string ids;
  for (const Json& row : *imported) ids += row["id"].get<std::string>() + " ";
  EXPECT_EQ(ids, "b-1 b-new x-9 -d ");
  EXPECT_EQ((*imported)[0]["name"], "Head office renamed");
  EXPECT_EQ((*imported)[3]["archived"], true);

  // Two rows marking a default: the later keeps it.
  const auto defaults = import(
      "id,kind,code,name,archived,isDefault\r\n"
      "b-1,branch,HQ,Head office,false,true\r\n"
      "b-new,branch,WEST,West,false,true\r\n");
  ASSERT_TRUE(defaults) << defaults.error().message;
  // The save of b-new clears the mark b-1 got one row earlier.
  EXPECT_EQ(count("SELECT count(*) FROM dimensions WHERE is_default=1 AND id='b-new'"), 1);
}

// Every bad row about the dimensions comes after two good ones, so the unchanged list at the end
// shows that rows already saved were undone as well.
TEST_F(DimensionsCsvTest, ABadRowSavesNothingOfTheFile) {
  save(R"({"id":"b-1","kind":"branch","code":"HQ","name":"Head office"})");
  const std::string header = "id,kind,code,name,archived,isDefault\n";
  const std::string good = ",branch,A,A,false,false\n,project,P,P,false,false\n";
  // The code is 65 characters long, over the limit for a code.
  const std::string too_long = ",branch," + std::string(65, 'C') + ",C,false,false\n";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {header + good + ",region,R,R,false,false\n", "Choose branch, department or project"},
      {header + good + ",Branch,R,R,false,false\n", "Choose branch, department or project"},
      {header + good + ",branch,R,R,yes,false\n", "Use true or false for archived and isDefault"},
      {header + good + ",branch,R,R,false,\n", "Use true or false for archived and isDefault"},
      {header + good + ",branch,R,R,false\n", "Each row needs six columns"},
      {header + good + ",branch,R,R,false,false,\n", "Each row needs six columns"},
      {header + good + "b-9,branch,HQ,Again,false,false\n", "This code is already used"},
      {header + good + "b-1,project,X,X,false,false\n",
       "Branches, departments and projects can't change into each other. Add a new one instead"},
      {header + good + ",project,X,X,false,true\n", "Only a branch can be the default"},
      {header + good + ",branch, ,X,false,false\n", "Enter a dimension code"},
      {header + good + too_long, "This text is too long. Shorten it and try again."},
      {header + good + "\x01,branch,X,X,false,false\n",
       "Identifier must contain 1 to 256 printable characters"},
      {"ID,KIND,CODE,NAME,ARCHIVED,ISDEFAULT\n" + good, "Use the template headers"},
      {header + good + ",branch,\"X,X,false,false\n", "CSV has an unclosed quoted field"},
  };
  // Taken once before the loop: anything a single case left behind would show in the comparison
  // after it.
  const std::string before = listed();
  const std::int64_t audits_before = audits();
  for (const auto& c : cases) {
    const auto reply = import(c.text);
    ASSERT_FALSE(reply) << c.text;
    EXPECT_EQ(reply.error().code, "INVALID_INPUT") << c.text;
    EXPECT_EQ(reply.error().message, c.error) << c.text;
  }
  EXPECT_EQ(listed(), before);
  EXPECT_EQ(audits(), audits_before);

  // An argument that is an object and not a text is refused before any CSV is read.
  const auto not_text = call("importDimensionsCsv", R"([{"text":"id"}])");
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error().message, "Enter a text value");

  // A branch can be saved without the module and a department can't, so this file pairs one of
  // each. The count of 1 is b-1 alone: the branch B wasn't kept either.
  set_module("dimensions", false);
  const auto module_off = import(header + ",branch,B,B,false,false\n,department,D,D,false,false\n");
  ASSERT_FALSE(module_off);
  EXPECT_EQ(module_off.error().code, "MODULE_OFF");
  EXPECT_EQ(count("SELECT count(*) FROM dimensions"), 1);
}

}  // namespace
}  // namespace tavoro::db
