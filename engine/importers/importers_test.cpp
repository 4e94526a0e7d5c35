// The readers' own pieces: dates, amounts, CSV, mapping checks, the balance check
// and the limits. Whole files are the shared fixtures' cases (engine/wasm).
#include "importers/importers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>

#include "core/testing/source_dir.hpp"
#include "importers/reading.hpp"
#include "importers/zip_archive.hpp"

namespace tavoro::importers {
namespace {

TEST(StatementDates, ReadInTheOrdersStatementsPrintThem) {
  struct Case {
    const char* text;
    DateOrder order;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"2026-03-01", DateOrder::DayMonthYear, "2026-03-01"},
      {"2026-03-01 14:22:10", DateOrder::DayMonthYear, "2026-03-01"},
      {"2026-03-01T09:00:00Z", DateOrder::DayMonthYear, "2026-03-01"},
      {"20260301", DateOrder::DayMonthYear, "2026-03-01"},
      {"01/03/2026", DateOrder::DayMonthYear, "2026-03-01"},
      {"01/03/2026", DateOrder::MonthDayYear, "2026-01-03"},
      {"03/14/2026", DateOrder::DayMonthYear, "2026-03-14"},  // 14 cannot be a month
      {"14/03/2026", DateOrder::MonthDayYear, "2026-03-14"},
      {"1-3-26", DateOrder::DayMonthYear, "2026-03-01"},
      {"01.03.2026", DateOrder::DayMonthYear, "2026-03-01"},
      {"01 Mar 2026", DateOrder::DayMonthYear, "2026-03-01"},
      {"01Mar2025", DateOrder::DayMonthYear, "2025-03-01"},
      {"01-Mar-26", DateOrder::DayMonthYear, "2026-03-01"},
      {"1 September 2026", DateOrder::DayMonthYear, "2026-09-01"},
      {"March 1, 2026", DateOrder::DayMonthYear, "2026-03-01"},
      {"1st Mar 2026", DateOrder::DayMonthYear, "2026-03-01"},
      {"22nd March, 2026", DateOrder::DayMonthYear, "2026-03-22"},
      {"March 23rd, 2026", DateOrder::DayMonthYear, "2026-03-23"},
      {"11th Mar 2026", DateOrder::DayMonthYear, "2026-03-11"},
      {"11st Mar 2026", DateOrder::DayMonthYear, std::nullopt},
      {"1 st Mar 2026", DateOrder::DayMonthYear, std::nullopt},
      {"03-01-2026 10:00", DateOrder::DayMonthYear, "2026-01-03"},
      {"29/02/2025", DateOrder::DayMonthYear, std::nullopt},
      {"31/04/2026", DateOrder::DayMonthYear, std::nullopt},
      {"2026-13-01", DateOrder::DayMonthYear, std::nullopt},
      {"1,234.56", DateOrder::DayMonthYear, std::nullopt},
      {"Opening balance", DateOrder::DayMonthYear, std::nullopt},
      {"01 Mxx 2026", DateOrder::DayMonthYear, std::nullopt},
      {"", DateOrder::DayMonthYear, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_date(c.text, c.order), c.expected) << c.text;
  EXPECT_EQ(date_from_serial(46082, false), "2026-03-01");
  EXPECT_EQ(date_from_serial(46082.75, false), "2026-03-01");
  EXPECT_EQ(date_from_serial(44620, true), "2026-03-01");
  EXPECT_EQ(date_from_serial(59, false), "1900-02-28");
  EXPECT_EQ(date_from_serial(61, false), "1900-03-01");
  EXPECT_EQ(date_from_serial(60, false), std::nullopt);  // the 29 February 1900 that never was
  EXPECT_EQ(date_from_serial(-1, false), std::nullopt);
}

TEST(StatementAmounts, SignsSeparatorsAndCurrencies) {
  struct Case {
    const char* text;
    int exponent;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"1,234.56", 2, 123456},
      {"-1,234.56", 2, -123456},
      {"1 234,56", 2, 123456},
      {"1.234,56", 2, 123456},
      {"1'234.50", 2, 123450},
      {"1,234", 2, 123400},
      {"12,5", 2, 1250},
      {"(50.00)", 2, -5000},
      {"50.00-", 2, -5000},
      {"+50", 2, 5000},
      {"KES 1,000", 2, 100000},
      {"Ksh-250.00", 2, -25000},
      {"-R12.50", 2, -1250},
      {"R -12.50", 2, -1250},
      {"1,000.00 Dr", 2, -100000},
      {"1,000.00Cr", 2, 100000},
      {"KES 1,000.00 DR", 2, -100000},
      {"1,000.00 KES", 2, 100000},
      {"1234.5600000000001", 2, 123456},  // a spreadsheet's float
      {"0.005", 2, 1},
      {"-0.005", 2, -1},
      {"100", 0, 100},
      {"1.5", 3, 1500},
      {"9007199254740991", 0, 9007199254740991},
      {"9007199254740992", 0, std::nullopt},
      {"", 2, std::nullopt},
      {"-", 2, std::nullopt},
      {"abc", 2, std::nullopt},
      {"12abc", 2, std::nullopt},
      {"1.2.3", 2, std::nullopt},
      {"(-5)", 2, std::nullopt},
      {"USD 5 EUR", 2, std::nullopt},
      // An account abroad prints its own currency, whatever the book's is.
      {"\xe2\x82\xac"
       "12,50",
       2, 1250},
      {"1.250,00 \xe2\x82\xac", 2, 125000},
      {"\xe2\x88\x92"
       "48,30 \xe2\x82\xac",
       2, -4830},  // the minus sign U+2212
      {"1\xe2\x80\xaf"
       "500,00 \xe2\x82\xac",
       2, 150000},  // a narrow space between thousands
      {"-$3.20", 2, -320},
      {"US$ 1,000.00", 2, 100000},
      {"\xc2\xa3"
       "7.99",
       2, 799},
      {"CHF 12.00", 2, 1200},
      {"12 XYZ", 2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_amount(c.text, c.exponent), c.expected) << c.text;
}

TEST(StatementDates, AFileIsReadInTheOneOrderItsDatesSettle) {
  struct Case {
    std::vector<std::string> dates;
    DateOrder fallback;
    DateOrder order;
    bool settled;
  };
  const Case cases[] = {
      {{"01/05/2026", "01/09/2026", "01/20/2026"},
       DateOrder::DayMonthYear,
       DateOrder::MonthDayYear,
       true},
      {{"05/01/2026", "20/01/2026"}, DateOrder::MonthDayYear, DateOrder::DayMonthYear, true},
      {{"01/02/2026", "03/04/2026"}, DateOrder::DayMonthYear, DateOrder::DayMonthYear, false},
      {{"01/02/2026", "03/04/2026"}, DateOrder::MonthDayYear, DateOrder::MonthDayYear, false},
      // Both orders in one column: no order is settled and the fallback reads them.
      {{"13/01/2026", "01/13/2026"}, DateOrder::DayMonthYear, DateOrder::DayMonthYear, false},
  };
  for (const Case& c : cases) {
    DateOrderVote vote;
    for (const std::string& date : c.dates) vote.add(date);
    ReaderResult result;
    vote.note(result, vote.order(c.fallback));
    EXPECT_EQ(vote.order(c.fallback), c.order) << c.dates.front();
    EXPECT_EQ(result.date_order, c.order) << c.dates.front();
    EXPECT_EQ(result.date_order_settled, c.settled) << c.dates.front();
  }
  // Dates that cannot be read either way say nothing about the order.
  DateOrderVote named;
  for (const char* date : {"2026-03-01", "01 Mar 2026", "20260301"}) named.add(date);
  ReaderResult none;
  named.note(none, named.order(DateOrder::DayMonthYear));
  EXPECT_EQ(none.date_order, std::nullopt);
  // Read in the settled order, a date that does not fit it is no date.
  EXPECT_EQ(read_date_in("01/20/2026", DateOrder::MonthDayYear), "2026-01-20");
  EXPECT_EQ(read_date_in("20/01/2026", DateOrder::MonthDayYear), std::nullopt);
  EXPECT_EQ(read_date_in("01/05/2026", DateOrder::MonthDayYear), "2026-01-05");
}

TEST(StatementAmounts, DebitAndCreditIndicatorsSignTheAmount) {
  struct Case {
    const char* indicator;
    std::int64_t expected;
  };
  const Case cases[] = {{"DR", -500},
                        {"Cr", 500},
                        {"D", -500},
                        {"c", 500},
                        {"Debit", -500},
                        {"CREDIT", 500},
                        {"S", -500},
                        {"H", 500},
                        {"Soll", -500},
                        {"Haben", 500},
                        {"Cargo", -500},
                        {"Abono", 500},
                        {"D\xc3\xa9"
                         "bit",
                         -500},
                        {"", 500},
                        {"Fee", 500}};
  for (const Case& c : cases) EXPECT_EQ(signed_by(500, c.indicator), c.expected) << c.indicator;
  EXPECT_EQ(signed_by(-500, "Cr"), 500);
  EXPECT_EQ(signed_by(-500, ""), -500);
}

TEST(StatementCsv, QuotesLineEndsAndDelimiters) {
  EXPECT_EQ(parse_csv("\xEF\xBB\xBF"
                      "a,\"b,c\",\"say \"\"hi\"\"\"\r\n1,\"two\nlines\",3\r\n")
                .value(),
            (Rows{{"a", "b,c", "say \"hi\""}, {"1", "two\nlines", "3"}}));
  EXPECT_EQ(parse_csv("a;b;c\n1,5;2;3\n").value(), (Rows{{"a", "b", "c"}, {"1,5", "2", "3"}}));
  EXPECT_EQ(parse_csv("a\tb\n1\t2").value(), (Rows{{"a", "b"}, {"1", "2"}}));
  EXPECT_EQ(parse_csv("a,b\n\n1,2\n").value(), (Rows{{"a", "b"}, {""}, {"1", "2"}}));
  EXPECT_EQ(parse_csv("").value(), Rows{});
  EXPECT_EQ(parse_csv_with("a|b", "|").value(), (Rows{{"a", "b"}}));
  for (const std::string_view bad : {"", "||", "\""}) {
    EXPECT_EQ(parse_csv_with("a|b", bad).error().message, kInvalidDelimiter) << bad;
  }
}

TEST(StatementMapping, RefusesMappingsThatCannotBeRead) {
  const Rows rows = {{"Date", "Description", "Amount", "In", "Out"},
                     {"01/03/2026", "Fuel", "-10.00", "", "10.00"}};
  const Currency kes;
  // A function pointer rather than `auto`: g++ 12 stops with an internal error at
  // -O1 and above on this table built through a generic lambda.
  const auto with = [](void (*change)(ColumnMapping&)) {
    ColumnMapping m;
    m.date = 0;
    m.description = 1;
    m.amount = 2;
    change(m);
    return m;
  };
  const ColumnMapping refused[] = {
      with([](ColumnMapping& m) { m.description = 0; }),  // one column, two roles
      with([](ColumnMapping& m) { m.money_in = 3; }),     // Amount with Money in
      with([](ColumnMapping& m) {
        m.amount.reset();
        m.money_in = 3;
      }),                                                // Money in alone
      with([](ColumnMapping& m) { m.amount.reset(); }),  // no amount at all
      with([](ColumnMapping& m) { m.balance = 5; }),     // past the last column
      with([](ColumnMapping& m) { m.header_row = 2; }),
  };
  for (const ColumnMapping& m : refused) {
    EXPECT_EQ(rows_to_statement(rows, m, kes, "generic.table").error().message, kInvalidMapping);
  }
  const auto read = rows_to_statement(rows, with([](ColumnMapping&) {}), kes, "generic.table");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->lines.at(0).amount, -1000);
}

TEST(StatementMapping, BalanceBreaksInEitherOrder) {
  const Currency kes;
  const ColumnMapping mapping{0, 0, 1, 2, {}, {}, 3, {}, {}, {}, {}};
  // Newest first, as mobile-money statements run: after b (100.00) c should leave
  // 95.00, so the break is reported on c's row, the later one in time.
  const Rows newest_first = {{"Date", "Details", "Amount", "Balance"},
                             {"04/03/2026", "d", "-10.00", "80.00"},
                             {"03/03/2026", "c", "-5.00", "90.00"},
                             {"02/03/2026", "b", "-5.00", "100.00"},
                             {"01/03/2026", "a", "100.00", "105.00"}};
  const auto result = rows_to_statement(newest_first, mapping, kes, "generic.table");
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->issues.size(), 1U);
  EXPECT_EQ(result->issues[0].row, 3U);
  EXPECT_NE(result->issues[0].message.find("balance doesn't add up"), std::string::npos);
}

TEST(StatementProfiles, PatternsThatDoNotCompileAreRefused) {
  const core::Json profile = core::parse_json(R"({
    "id": "x.bank", "label": "X", "words": [],
    "tables": [{"name": "t", "header": [{"role": "date", "pattern": {"source": "(", "flags": "i"}}]}]
  })");
  ReaderInput input;
  input.rows = {{"Date"}};
  EXPECT_EQ(detect_bank(input, profile, {}).error().message, kInvalidPattern);
  const core::Json bad_flag = core::parse_json(R"({
    "id": "x.bank", "label": "X", "words": [],
    "tables": [{"name": "t", "header": [{"role": "date", "pattern": {"source": "date", "flags": "g"}}]}]
  })");
  EXPECT_EQ(find_layout(input, bad_flag).error().message, kInvalidPattern);
}

// Every reader holds a file to one budget of cells, an empty cell or row counting as
// one: a CSV's empty cells as a workbook's.
TEST(StatementWorkbooks, OneCellBudgetForEveryReader) {
  // A line of empty cells, and a file of empty lines, one past the budget.
  EXPECT_EQ(parse_csv(std::string(kMaxFileCells, ',')).error().message, kTooLargeToRead);
  const std::vector<std::uint8_t> lines(kMaxFileCells + 1, '\n');
  EXPECT_EQ(read_spreadsheet(lines).error().message, kTooLargeToRead);
}

// A part of a workbook: its bytes stored as they are, or, with `inflated`, a DEFLATE
// stream that inflates to that many bytes (the reader checks no CRC).
struct ZipPart {
  std::string name;
  std::string data;
  std::size_t inflated = 0;
};

std::vector<std::uint8_t> zip_of(const std::vector<ZipPart>& parts) {
  std::string out;
  std::string directory;
  const auto put16 = [](std::string& to, std::size_t v) {
    to += static_cast<char>(v & 0xFFU);
    to += static_cast<char>((v >> 8U) & 0xFFU);
  };
  const auto put32 = [&](std::string& to, std::size_t v) {
    put16(to, v & 0xFFFFU);
    put16(to, (v >> 16U) & 0xFFFFU);
  };
  for (const auto& [name, data, inflated] : parts) {
    const std::size_t offset = out.size();
    const std::size_t method = inflated > 0 ? 8 : 0;
    const std::size_t size = inflated > 0 ? inflated : data.size();
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, method);
    put32(out, 0);
    put32(out, 0);
    put32(out, data.size());
    put32(out, size);
    put16(out, name.size());
    put16(out, 0);
    out += name;
    out += data;
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, method);
    put32(directory, 0);
    put32(directory, 0);
    put32(directory, data.size());
    put32(directory, size);
    put16(directory, name.size());
    for (int i = 0; i < 4; ++i) put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  const std::size_t at = out.size();
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, parts.size());
  put16(out, parts.size());
  put32(out, directory.size());
  put32(out, at);
  put16(out, 0);
  return {out.begin(), out.end()};
}

std::vector<std::uint8_t> stored_zip(
    const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<ZipPart> stored;
  for (const auto& [name, data] : parts) stored.push_back(ZipPart{name, data});
  return zip_of(stored);
}

// DEFLATE with the fixed codes: `head` and `tail` as literals, and between them
// `unit` repeated `times` times, written once and then copied back in matches of
// 258 bytes, so hundreds of megabytes of rows take a few megabytes.
class FixedDeflate {
 public:
  std::string stream(std::string_view head, std::string_view unit, std::size_t times,
                     std::string_view tail) {
    bits(1, 1);  // the last block
    bits(1, 2);  // of fixed codes
    for (const char c : head) literal(static_cast<unsigned char>(c));
    for (const char c : unit) literal(static_cast<unsigned char>(c));
    std::size_t copied = 0;
    const std::size_t repeats = unit.size() * (times - 1);
    for (; copied + 258 <= repeats; copied += 258) match258(unit.size());
    for (; copied < repeats; ++copied) {
      literal(static_cast<unsigned char>(unit[copied % unit.size()]));
    }
    for (const char c : tail) literal(static_cast<unsigned char>(c));
    code(0, 7);  // the end of the block
    if (used_ > 0) out_ += static_cast<char>(byte_);
    return out_;
  }

 private:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) put_bit((value >> i) & 1U);
  }
  // A Huffman code goes most significant bit first.
  void code(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) put_bit((value >> i) & 1U);
  }
  void put_bit(std::uint32_t bit) {
    byte_ |= bit << used_;
    if (++used_ == 8) {
      out_ += static_cast<char>(byte_);
      byte_ = 0;
      used_ = 0;
    }
  }
  void literal(std::uint32_t c) {
    if (c < 144) {
      code(0x30 + c, 8);
    } else {
      code(0x190 + c - 144, 9);
    }
  }
  void match258(std::size_t distance) {
    code(0xC0 + 285 - 280, 8);
    const std::uint32_t v = static_cast<std::uint32_t>(distance - 1);
    if (v < 4) {
      code(v, 5);
      return;
    }
    const int n = static_cast<int>(std::bit_width(v)) - 1;
    code(static_cast<std::uint32_t>(2 * n) + ((v >> (n - 1)) & 1U), 5);
    bits(v & ((1U << (n - 1)) - 1U), n - 1);
  }
  std::string out_;
  std::uint32_t byte_ = 0;
  int used_ = 0;
};

// A one-tab workbook whose sheet data is `rows`.
std::vector<std::uint8_t> workbook_of(std::string rows) {
  return stored_zip({
      {"xl/workbook.xml",
       R"(<workbook><sheets><sheet name="Cash" r:id="r1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<Relationships><Relationship Id="r1" Target="worksheets/sheet1.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
  });
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The budget counts a workbook's cells as a CSV's: a held row costs its cells and
// no more (an empty one a cell), so 2,000 rows of 2,000 cells read from either,
// and one cell more is refused from either.
TEST(StatementWorkbooks, TheBudgetCountsAWorkbooksRowsAsACsvsLines) {
  const std::string full_row = "<row>" + repeated("<c/>", 2000) + "</row>";
  const std::string csv_line = std::string(1999, ',') + "\n";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool read;
  };
  const auto text_bytes = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const Case cases[] = {
      {"a workbook of 4,000,000 cells", workbook_of(repeated(full_row, 2000)), true},
      {"a CSV of 4,000,000 cells", text_bytes(repeated(csv_line, 2000)), true},
      {"a workbook of a cell more", workbook_of(repeated(full_row, 2000) + "<row><c/></row>"),
       false},
      {"a CSV of a cell more", text_bytes(repeated(csv_line, 2000) + "x"), false},
      {"a workbook of 1,000 such rows and 2,000,000 empty ones",
       workbook_of(repeated(full_row, 1000) + repeated("<row/>", 2'000'000)), true},
      {"a workbook of a row more, none closed", workbook_of(repeated("<row>", kMaxFileCells + 1)),
       false},
  };
  for (const Case& c : cases) {
    const auto sheets = read_spreadsheet(c.bytes);
    if (c.read) {
      ASSERT_TRUE(sheets) << c.name << ": " << sheets.error().message;
      std::size_t cells = 0;
      for (const Row& row : sheets->front().rows) cells += std::max<std::size_t>(row.size(), 1);
      EXPECT_EQ(cells, kMaxFileCells) << c.name;
    } else {
      EXPECT_EQ(sheets.error().message, kTooLargeToRead) << c.name;
    }
  }
}

// A tab costs its rows, and an empty one a cell, as an empty row does: a workbook of
// a tab a day is read, and the budget, not a count of tabs, bounds a workbook of
// many. Beside a tab of 3,998,000 cells, 2,000 empty tabs are the budget to the cell.
TEST(StatementWorkbooks, AnEmptyTabCostsACellOfTheBudget) {
  const auto workbook = [](std::size_t empty_tabs, std::size_t days) {
    std::string listed;
    if (empty_tabs > 0) listed += R"(<sheet name="Cash" r:id="full"/>)";
    for (std::size_t i = 0; i < empty_tabs; ++i) listed += R"(<sheet name="Blank" r:id="none"/>)";
    for (std::size_t i = 0; i < days; ++i) {
      listed += R"(<sheet name="Day )" + std::to_string(i + 1) + R"(" r:id="day"/>)";
    }
    const std::string full_row = "<row>" + repeated("<c/>", 1999) + "</row>";
    return stored_zip({
        {"xl/workbook.xml", "<workbook><sheets>" + listed + "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="full" Target="worksheets/full.xml"/>)"
         R"(<Relationship Id="none" Target="worksheets/none.xml"/>)"
         R"(<Relationship Id="day" Target="worksheets/day.xml"/></Relationships>)"},
        {"xl/worksheets/full.xml",
         "<worksheet><sheetData>" + repeated(full_row, 2000) + "</sheetData></worksheet>"},
        {"xl/worksheets/none.xml", "<worksheet><sheetData/></worksheet>"},
        {"xl/worksheets/day.xml",
         R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>Sales</t></is></c><c><v>100</v></c></row></sheetData></worksheet>)"},
    });
  };
  const auto year = read_spreadsheet(workbook(0, 365));
  ASSERT_TRUE(year) << year.error().message;
  ASSERT_EQ(year->size(), 365U);
  EXPECT_EQ(year->back().name, "Day 365");
  EXPECT_EQ(year->back().rows, (Rows{{"Sales", "100"}}));
  const auto at_budget = read_spreadsheet(workbook(2000, 0));
  ASSERT_TRUE(at_budget) << at_budget.error().message;
  EXPECT_EQ(at_budget->size(), 2001U);
  EXPECT_EQ(read_spreadsheet(workbook(2001, 0)).error().message, kTooLargeToRead);
}

// Tabs without cells cost a cell each, so their markup is bounded across the whole
// workbook: tabs of 8,000,000 bytes of markup and no cell are read while their markup
// together is within what the budget's cells may take, and refused past it.
TEST(StatementWorkbooks, TheMarkupOfTabsWithoutCellsIsBoundedAcrossTheWorkbook) {
  const std::string markup(8'000'000, ' ');
  const auto workbook = [&](std::size_t tabs) {
    std::string listed;
    for (std::size_t i = 0; i < tabs; ++i) listed += R"(<sheet name="Blank" r:id="none"/>)";
    return stored_zip({
        {"xl/workbook.xml", "<workbook><sheets>" + listed + "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="none" Target="worksheets/none.xml"/></Relationships>)"},
        {"xl/worksheets/none.xml", "<worksheet><sheetData>" + markup + "</sheetData></worksheet>"},
    });
  };
  const auto within = read_spreadsheet(workbook(31));
  ASSERT_TRUE(within) << within.error().message;
  EXPECT_EQ(within->size(), 31U);
  EXPECT_EQ(read_spreadsheet(workbook(33)).error().message, kTooLargeToRead);
}

// A sheet leaves its empty rows out of its file, and the reader leaves them out too:
// a sheet whose one line is its last row holds two rows, each with its number.
TEST(StatementWorkbooks, RowsLeftOutOfTheFileCostNothing) {
  std::ifstream in(
      std::string(test_paths::source_dir()) + "/tests/fixtures/statements/hostile-sparse.xlsx",
      std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto sheets = read_spreadsheet(bytes);
  ASSERT_TRUE(sheets) << sheets.error().message;
  ASSERT_EQ(sheets->size(), 2U);
  EXPECT_TRUE(sheets->at(0).row_numbers.empty());
  const Sheet& statement = sheets->at(1);
  ASSERT_EQ(statement.rows.size(), 2U);
  EXPECT_EQ(statement.row_numbers, (std::vector<std::size_t>{1, 1'048'576}));
  EXPECT_EQ(statement.rows[1], (Row{"2026-03-02", "Fuel", "-800.5"}));
  // Put back where a reader needs every row at its place.
  const Rows numbered = numbered_rows(statement);
  ASSERT_EQ(numbered.size(), 1'048'576U);
  EXPECT_EQ(numbered.back(), statement.rows[1]);
  EXPECT_TRUE(numbered[1].empty());
}

TEST(StatementWorkbooks, RefusedBeforeReadingWhenTooLargeOrUnknown) {
  const std::vector<std::uint8_t> too_large(kMaxFileBytes + 1, 'P');
  EXPECT_EQ(read_spreadsheet(too_large).error().message, kFileTooLarge);
  const std::vector<std::uint8_t> truncated = {'P', 'K', 3, 4, 0, 0};
  EXPECT_EQ(read_spreadsheet(truncated).error().message, kUnreadableSpreadsheet);
  const std::vector<std::uint8_t> header_only = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  EXPECT_EQ(read_spreadsheet(header_only).error().message, kUnreadableSpreadsheet);
  EXPECT_EQ(read_spreadsheet({}).error().message, kUnreadableSpreadsheet);
}

// The cell budget counts a workbook's work: 500,000 narrow rows of four cells, as a
// spreadsheet program writes them (a reference, style and type on every cell,
// 78 MB of markup), read as their CSV does. The inflated limit bounds only what the
// budget cannot: a sheet of markup and no cells, and the parts that hold no cells.
TEST(StatementWorkbooks, TheCellBudgetBoundsASheetsMarkup) {
  const std::string workbook =
      R"(<workbook><sheets><sheet name="Cash" r:id="r1"/></sheets></workbook>)";
  const std::string relations =
      R"(<Relationships><Relationship Id="r1" Target="worksheets/sheet1.xml"/></Relationships>)";
  const auto with_sheet = [&](std::string_view unit, std::size_t times, std::string shared = "") {
    const std::string head = "<worksheet><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    std::vector<ZipPart> parts = {{"xl/workbook.xml", workbook},
                                  {"xl/_rels/workbook.xml.rels", relations}};
    parts.push_back({"xl/worksheets/sheet1.xml", FixedDeflate().stream(head, unit, times, tail),
                     head.size() + unit.size() * times + tail.size()});
    if (!shared.empty()) parts.push_back({"xl/sharedStrings.xml", shared});
    return zip_of(parts);
  };
  const std::string row =
      R"(<row spans="1:4"><c s="1" t="n"><v>45658</v></c><c s="0" t="s"><v>0</v></c>)"
      R"(<c s="2" t="n"><v>-1250.5</v></c><c s="2" t="n"><v>98750</v></c></row>)";
  const auto narrow = read_spreadsheet(with_sheet(row, 500'000));
  ASSERT_TRUE(narrow) << narrow.error().message;
  ASSERT_EQ(narrow->front().rows.size(), 500'000U);
  EXPECT_EQ(narrow->front().rows.back(), (Row{"45658", "", "-1250.5", "98750"}));

  const std::string markup(1'024, ' ');
  const std::size_t past_budget = kMaxSheetBytesPerCell * kMaxFileCells / markup.size() + 1;
  EXPECT_EQ(read_spreadsheet(with_sheet(markup, past_budget)).error().message, kTooLargeToRead);
  const std::vector<std::uint8_t> strings =
      zip_of({{"xl/workbook.xml", workbook},
              {"xl/sharedStrings.xml",
               FixedDeflate().stream("<sst>", markup, kMaxInflatedBytes / 1024, "</sst>"),
               kMaxInflatedBytes + 11}});
  EXPECT_EQ(read_spreadsheet(strings).error().message, kTooLargeToRead);

  // One shared string of a mebibyte in 200,000 cells: the text the cells hold is
  // bounded, not only their count and markup, and the file is refused in a sentence.
  const std::string long_string = "<sst><si><t>" + std::string(1'048'576, 'a') + "</t></si></sst>";
  const auto shared_everywhere =
      read_spreadsheet(with_sheet(R"(<row><c t="s"><v>0</v></c></row>)", 200'000, long_string));
  ASSERT_FALSE(shared_everywhere);
  EXPECT_EQ(shared_everywhere.error().message, kTooLargeToRead);
  // A few of them read.
  const auto shared_a_few =
      read_spreadsheet(with_sheet(R"(<row><c t="s"><v>0</v></c></row>)", 3, long_string));
  ASSERT_TRUE(shared_a_few) << shared_a_few.error().message;
  EXPECT_EQ(shared_a_few->front().rows.size(), 3U);
}

}  // namespace
}  // namespace tavoro::importers
