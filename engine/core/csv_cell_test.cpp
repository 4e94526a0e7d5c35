/*
 * Checks csv_safe_cell against a table of exact outputs, then on both sides of its size limit.
 */
#include "core/csv_cell.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::core {
namespace {

TEST(CsvCell, GuardsFormulasAndQuotesWhenNeeded) {
  struct Case {
    std::string_view text;
    bool numbers_pass;
    std::string_view expected;
  };
  // numbers_pass matters only to text in the plain number form: "-12.50" is kept with it and
  // guarded without it. "+1" and "-12." are guarded even with it, because a plus sign or a bare
  // point falls outside that form.
  const Case cases[] = {
      {"plain", false, "plain"},
      {"", false, ""},
      {"=SUM(A1:A2)", false, "'=SUM(A1:A2)"},
      {"+1", true, "'+1"},
      {"@cmd", false, "'@cmd"},
      {"-12.50", true, "-12.50"},
      {"-12.50", false, "'-12.50"},
      {"12", true, "12"},
      {"-12.", true, "'-12."},
      {"1e5", true, "1e5"},
      {"-", true, "'-"},
      {"a,b", false, "\"a,b\""},
      {" lead", false, "\" lead\""},
      {"trail ", false, "\"trail \""},
      {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {"line\nbreak", false, "\"line\nbreak\""},
      {"\tx", false, "'\tx"},      // the apostrophe now leads, so no space at the start
      {"\rx", false, "\"'\rx\""},  // still holds a carriage return
      {"=a,b", false, "\"'=a,b\""},
      {"x\xC2\xA0", false, "\"x\xC2\xA0\""},  // trailing no-break space
      {"caf\xC3\xA9", false, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*csv_safe_cell(c.text, c.numbers_pass), c.expected) << c.text;
  }
}

TEST(CsvCell, RefusesCellsOverOneMebibyte) {
  // The limit is inclusive: 1'048'576 bytes pass and one more is refused. No guard or quotes are
  // added here, so input and output lengths agree.
  EXPECT_TRUE(csv_safe_cell(std::string(1'048'576, 'a'), false));
  EXPECT_EQ(
      csv_safe_cell(std::string(1'048'577, 'a'), false).error(),
      (EngineError{"INVALID_INPUT", "This input is too large. Split it into smaller parts."}));
}

}  // namespace
}  // namespace tavoro::core
