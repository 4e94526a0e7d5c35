// The people-data CSV reader: quoting, line ends, blank lines, the byte-order
// mark and each limit at its edge; a cell by its header; amounts in shillings.
#include "db/hr/people_import/people_csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::db {
namespace {

// The rows, or the refusal's sentence.
std::string read_text(std::string_view text) {
  // Writes rows as [a],[b] | [c], so that an empty cell or one of spaces can be seen in the
  // compared text. Text without rows gives an empty string.
  const auto rows = read_import_csv(text);
  if (!rows) return rows.error().code + ": " + rows.error().message;
  std::string out;
  for (const ImportLine& line : *rows) {
    if (!out.empty()) out += " | ";
    const ImportRow& row = line.cells;
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + ("[" + row[i] + "]");
  }
  return out;
}

std::string lines_of(std::size_t count, std::string_view line, std::string_view end) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::string(line) + std::string(end);
  return text;
}

// The first cell is written before the loop, so 65 cells have 64 commas, and a count of 0 would
// still give one cell.
std::string cells_of(std::size_t count) {
  std::string line = "c";
  for (std::size_t i = 1; i < count; ++i) line += ",c";
  return line;
}

TEST(PeopleCsv, ReadsQuotesLineEndsAndBlankLines) {
  struct Case {
    std::string text;
    std::string read;
  };
  // The row of a single space is kept, because a space is text to the reader, while an empty line
  // and one of commas are dropped. A CR alone ends a line too.
  const std::vector<Case> cases = {
      {"name,pay\nAmina,100\n", "[name],[pay] | [Amina],[100]"},
      {"name,pay\r\nAmina,100\r\n", "[name],[pay] | [Amina],[100]"},
      {"name,pay\rAmina,100", "[name],[pay] | [Amina],[100]"},
      {"\xEF\xBB\xBFname,pay\nAmina,100", "[name],[pay] | [Amina],[100]"},
      {"name\n\n,,\r\n \nAmina", "[name] | [ ] | [Amina]"},
      {"\"a, \"\"b\"\"\nc\",\"\"\n", "[a, \"b\"\nc],[]"},
      {"a,\"b\"c", "INVALID_INPUT: Check CSV quotes and separators"},
      {"a,b\"c\"", "INVALID_INPUT: Check CSV quotes and separators"},
      {"a,\"b\"\"", "INVALID_INPUT: CSV has an unclosed quoted field"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(c.text), c.read) << c.text;
}

TEST(PeopleCsv, EachLimitHoldsAtItsEdge) {
  const std::string limits = "CSV exceeds the import limits";
  // 8,192 lines of 128 bytes fill 1 MB exactly.
  const std::string megabyte = lines_of(8'192, std::string(127, 'x'), "\n");
  struct Case {
    const char* what;
    std::string text;
    std::string refusal;  // empty: read
  };
  // The unended row is added after the last character, so it is caught by the test that follows
  // the loop. The byte over 1 MB has its own message because the size is tested before reading
  // starts.
  const std::vector<Case> cases = {
      {"65 cells", cells_of(65), ""},
      {"66 cells", cells_of(66), limits},
      {"a cell of 65,536 bytes", std::string(65'536, 'x'), ""},
      {"a cell of 65,537 bytes", std::string(65'537, 'x'), limits},
      {"10,000 rows", lines_of(10'000, "a", "\n"), ""},
      {"10,001 rows, the last unended", lines_of(10'000, "a", "\n") + "a", limits},
      {"10,001 rows", lines_of(10'001, "a", "\r\n"), limits},
      {"1 MB", megabyte, ""},
      {"a byte more", megabyte + "x", "CSV must be under 1 MB"},
  };
  for (const Case& c : cases) {
    const auto rows = read_import_csv(c.text);
    // A file that was read stands as an empty string here, which matches the empty refusal of its
    // case.
    EXPECT_EQ(rows ? std::string() : rows.error().message, c.refusal) << c.what;
  }
}

TEST(PeopleCsv, ACellIsFoundByItsExactHeaderAndBlankIsMissing) {
  const std::vector<std::string> header = {"Name", "jobTitle", "note"};
  const std::vector<std::string> row = {"Amina", "  Clerk ", " \t"};
  EXPECT_EQ(find_csv_value(header, row, "Name"), "Amina");
  EXPECT_EQ(find_csv_value(header, row, "name"), std::nullopt);
  // The spaces around the value are kept; trimming serves just to decide whether a cell is blank.
  EXPECT_EQ(find_csv_value(header, row, "jobTitle"), "  Clerk ");
  EXPECT_EQ(find_csv_value(header, row, "note"), std::nullopt);
  // A row with fewer cells than the header counts as having no value in the last columns, and
  // nothing past its end is read.
  EXPECT_EQ(find_csv_value(header, std::vector<std::string>{"Amina"}, "jobTitle"), std::nullopt);
}

TEST(PeopleCsv, ShillingAmountsAsPeopleTypeThem) {
  struct Case {
    const char* text;
    // None stands for text that must be refused.
    std::optional<core::Amount> cents;
  };
  // The largest amount has thirteen whole digits and the refused 12345678901234 has fourteen.
  // Commas are dropped wherever they stand, but a space inside the number is refused, and so are a
  // point without digits on both sides and a third decimal.
  const Case cases[] = {
      {"25,000", 2'500'000},
      {"25000.5", 2'500'050},
      {"-1,200.05", -120'005},
      {" 7 ", 700},
      {"0.07", 7},
      {"9999999999999.99", 999'999'999'999'999},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"1.234", std::nullopt},
      {"25 000", std::nullopt},
      {"1.2.3", std::nullopt},
      {"+5", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"12345678901234", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = parse_shilling_amount(c.text);
    if (c.cents) {
      // A refused text would show up as -1, an amount that none of the cases expects.
      EXPECT_EQ(read.value_or(-1), *c.cents) << c.text;
    } else {
      // This has to stop the test if an amount was read, because asking for the error of a result
      // that holds a value is undefined.
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().message, kShillingAmountMessage) << c.text;
    }
  }
}

}  // namespace
}  // namespace tavoro::db
