/*
 * Checks the CSV reader: accepted layouts, removal of the formula guard, refusals at each limit,
 * and the column search. The helpers read and refusal turn a parse result into plain values that
 * the cases can compare.
 */
#include "core/csv_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::core {
namespace {

using Rows = CsvTable;

Rows read(std::string_view text) {
  auto table = parse_csv(text);
  EXPECT_TRUE(table) << text << ": " << table.error().message;
  // A failed parse gives no rows after its failure is recorded, so the remaining cases still run.
  return table ? *table : Rows{};
}

// Gives "read" for accepted text, otherwise the code and message joined by a space, so one
// comparison covers both outcomes.
std::string refusal(std::string_view text) {
  const auto table = parse_csv(text);
  return table ? "read" : table.error().code + " " + table.error().message;
}

TEST(CsvTable, ReadsRowsCellsAndQuotes) {
  struct Case {
    const char* name;
    std::string_view text;
    Rows rows;
  };
  // An empty line reads as a row with one empty cell, not as no row, while empty text has no rows
  // at all.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"byte-order marks only", "\xEF\xBB\xBF\xEF\xBB\xBF", {}},
      {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"LF", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"lone CR", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"two CRs end two rows", "a\r\rb", {{"a"}, {""}, {"b"}}},
      {"an empty line", "a\n\nb", {{"a"}, {""}, {"b"}}},
      {"a trailing comma", "a,", {{"a", ""}}},
      {"a quoted empty cell at the end", "\"\"", {{""}}},
      {"an inner quote", "\"a\"\"b\",c", {{"a\"b", "c"}}},
      {"commas and line ends inside quotes", "\"x,\r\ny\",z", {{"x,\r\ny", "z"}}},
      {"short and long rows kept", "a,b,c\nd", {{"a", "b", "c"}, {"d"}}},
      {"spaces kept", " a , b ", {{" a ", " b "}}},
      {"a BOM before the header", "\xEF\xBB\xBFName\nx", {{"Name"}, {"x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.rows) << c.name;
}

TEST(CsvTable, UndoesTheFormulaGuardOnce) {
  struct Case {
    std::string_view cell;
    std::string_view kept;
  };
  static constexpr Case kCases[] = {
      {"'=SUM(A1)", "=SUM(A1)"}, {"'-5", "-5"},    {"''x", "'x"}, {"'+1", "+1"}, {"'@a", "@a"},
      {"'\tt", "\tt"},           {"'abc", "'abc"}, {"'", "'"},
  };
  // "'abc" and a lone "'" stay whole, since no guarded character follows the apostrophe.
  for (const Case& c : kCases) EXPECT_EQ(finish_csv_cell(std::string(c.cell)), c.kept) << c.cell;
  // Quoted cells and header cells alike.
  EXPECT_EQ(read("\"'=1\",'@h\n"), (Rows{{"=1", "@h"}}));
}

TEST(CsvTable, RefusesBadQuotingAndTextBeyondItsLimits) {
  const std::string quoting = "INVALID_INPUT " + std::string(kInvalidCsvQuoting);
  const std::string limits = "INVALID_INPUT " + std::string(kCsvBeyondLimits);
  EXPECT_EQ(refusal("a\"b"), quoting);
  EXPECT_EQ(refusal("\"a\"b,c"), quoting);
  // White space outside the marks is refused on both sides: before the opening mark it has already
  // filled the cell, and after the closing mark nothing but a separator may come.
  EXPECT_EQ(refusal(" \"a\""), quoting);
  EXPECT_EQ(refusal("\"a\" "), quoting);
  EXPECT_EQ(refusal("x,\"open"), "INVALID_INPUT " + std::string(kUnclosedCsvQuote));

  EXPECT_EQ(refusal(std::string(kMaxCsvReadCellBytes, 'c')), "read");
  EXPECT_EQ(refusal(std::string(kMaxCsvReadCellBytes + 1, 'c')), limits);
  // 63 commas separate 64 cells, exactly the limit; one more comma makes 65.
  std::string cells(kMaxCsvCells - 1, ',');
  EXPECT_EQ(refusal(cells), "read");
  EXPECT_EQ(refusal(cells + ","), limits);
  std::string rows;
  // Each row ends with a line break, so exactly 10'000 rows are read and no further row is left
  // open at the end.
  for (std::size_t i = 0; i < kMaxCsvRows; ++i) rows += "r\n";
  EXPECT_EQ(refusal(rows), "read");
  // Without a line break the extra row is refused when the end of the text closes it; with one, it
  // is refused inside the loop.
  EXPECT_EQ(refusal(rows + "r"), limits);
  EXPECT_EQ(refusal(rows + "r\n"), limits);

  std::string whole(kMaxCsvTextBytes, 'a');
  // A break every 1000 bytes gives 4195 rows of at most 1000 bytes. This stays below the row and
  // cell limits, so the text length alone decides the next two results.
  for (std::size_t i = 1000; i < whole.size(); i += 1000) whole[i] = '\n';
  EXPECT_EQ(refusal(whole), "read");
  EXPECT_EQ(refusal(whole + "a"), "INVALID_INPUT " + std::string(kTextTooLong));
}

TEST(CsvTable, FindsTheLeftmostColumnByItsNormalName) {
  static constexpr std::string_view kNames[] = {"leave_type", "type"};
  const std::vector<std::string> spaced = {"Staff", " Leave-Type \t"};
  EXPECT_EQ(find_csv_column(spaced, kNames), 1u);
  const std::vector<std::string> both = {"Type", "Leave Type"};
  // Header order wins over the order of names: "Type" comes first in the header although
  // "leave_type" is listed first.
  EXPECT_EQ(find_csv_column(both, kNames), 0u);
  const std::vector<std::string> none = {"Kind", "Leave  Type"};
  // The two spaces become "leave__type", which matches neither name.
  EXPECT_EQ(find_csv_column(none, kNames), std::nullopt);
  // The no-break space is trimmed and the accented capital is lowered, so neither step is limited
  // to ASCII.
  EXPECT_EQ(normalise_csv_header("\xC2\xA0\xC3\x89tat Civil"), "\xC3\xA9tat_civil");
  EXPECT_EQ(normalise_csv_header("a\tb  c"), "a\tb__c");
}

}  // namespace
}  // namespace tavoro::core
