// The real statement files of tests/fixtures/statements-corpus, each read the way the
// import screen reads it for the Kenyan pack: an OFX file by the OFX reader, a table
// by the first of the pack's layouts that reads it, else by its guessed columns, and
// where the screen would stop to ask, by the columns a person gives. Each is held to
// the lines worked out by hand in expected.json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "importers/importers.hpp"
#include "importers/testing/pack_fixtures.hpp"

namespace tavoro::importers {
namespace {

const std::string kCorpus = "tests/fixtures/statements-corpus/";

core::Json corpus_json(const std::string& path) {
  return core::parse_json(repository_file(path));
}

// The mobile-money readers of the pack that take tables, in the pack's order.
constexpr std::string_view kMobileTableReaders[] = {"ke.mpesa-business", "ke.airtel-money"};

// What the screen does with a file: reads it, or asks for its columns (the guess
// it offers, or none) and why.
struct ScreenRead {
  std::optional<ReaderResult> result;
  bool asked = false;
  std::string why;
};

// The screen's questions of a read by a mapping: the dates' order, the sign, and which
// date column dates the lines.
std::string question_of(const ReaderResult& read, const ColumnMapping& mapping, bool given) {
  if (read.date_order && !read.date_order_settled && !mapping.date_order) return "date order";
  if (!read.amount_sign_settled && !mapping.amount_sign) return "sign";
  if (!given && mapping.date_choices.size() > 1) return "date column";
  if (!read.balance_rows_asked.empty() && !mapping.balance_rows_are_lines) return "balance rows";
  return "";
}

// The mapping read, and where the screen asks of the dates or the sign, read again as
// a person who confirms what the screen offers: the dates' order it read, a plus
// amount as money in, the sides and date column as guessed.
ScreenRead read_by_mapping(const Rows& rows, ColumnMapping mapping, bool given) {
  for (int answered = 0; answered < 2; ++answered) {
    auto read = rows_to_statement(rows, mapping, Currency{}, kGenericTableSource);
    if (!read) return ScreenRead{std::nullopt, true, read.error().message};
    if (read->lines.empty()) return ScreenRead{std::nullopt, true, "no lines"};
    const std::string question = question_of(*read, mapping, given);
    if (question.empty()) return ScreenRead{std::move(*read), false, ""};
    if (question == "date order") mapping.date_order = read->date_order;
    if (question == "sign") mapping.amount_sign = AmountSign::PlusIn;
    if (question == "balance rows") mapping.balance_rows_are_lines = false;
    given = true;
  }
  return ScreenRead{std::nullopt, true, "asked again"};
}

// The rows with a text cell, as the screen holds a table.
Rows non_blank_rows(const Rows& rows) {
  Rows kept;
  for (const Row& row : rows) {
    if (std::ranges::any_of(row, [](const std::string& cell) {
          return cell.find_first_not_of(" \t\r\n") != std::string::npos;
        })) {
      kept.push_back(row);
    }
  }
  return kept;
}

ScreenRead read_table(const Rows& rows) {
  static const core::Json profiles = kenyan_profiles();
  ReaderInput input;
  input.rows = rows;
  for (const std::string_view id : kMobileTableReaders) {
    if (!ke_detect(id, input)) continue;
    auto read = ke_parse(id, input, Currency{});
    if (read && !read->lines.empty()) return ScreenRead{std::move(*read), false, ""};
  }
  for (const core::Json& profile : profiles) {
    if (!detect_bank(input, profile, {}).value_or(false)) continue;
    auto read = parse_bank(input, profile, Currency{}, {});
    if (read && !read->lines.empty() && read->line_date_settled && read->amount_sign_settled &&
        read->balance_rows_asked.empty()) {
      return ScreenRead{std::move(*read), false, ""};
    }
  }
  const auto mapping = guess_mapping(rows);
  if (!mapping) return ScreenRead{std::nullopt, true, "no guess"};
  return read_by_mapping(rows, *mapping, false);
}

std::optional<std::size_t> member(const core::Json& object, const char* name) {
  if (!object.contains(name)) return std::nullopt;
  return object[name].get<std::size_t>();
}

ColumnMapping given_mapping(const core::Json& answer) {
  ColumnMapping mapping;
  mapping.header_row = answer.value("headerRow", std::size_t{0});
  mapping.date = answer["date"].get<std::size_t>();
  mapping.description = answer["description"].get<std::size_t>();
  mapping.amount = member(answer, "amount");
  mapping.money_in = member(answer, "moneyIn");
  mapping.money_out = member(answer, "moneyOut");
  mapping.balance = member(answer, "balance");
  mapping.direction = member(answer, "direction");
  return mapping;
}

Rows file_rows(const std::string& name, const std::string& bytes) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  auto sheets = read_spreadsheet(data);
  EXPECT_TRUE(sheets.has_value()) << name << ": " << sheets.error().message;
  Rows best;
  if (!sheets) return best;
  for (const Sheet& sheet : *sheets) {
    Rows rows = numbered_rows(sheet);
    if (rows.size() > best.size()) best = std::move(rows);
  }
  return best;
}

std::vector<ReaderResult> read_ofx(const std::string& bytes) {
  std::vector<ReaderResult> read;
  for (ReaderResult& statement : ofx_statements(bytes, Currency{})) {
    if (!statement.lines.empty()) read.push_back(std::move(statement));
  }
  return read;
}

void expect_figures(const ReaderResult& read, const core::Json& expected) {
  const std::vector<Line>& lines = read.lines;
  ASSERT_EQ(lines.size(), expected["count"].get<std::size_t>()) << to_json(read).dump();
  std::int64_t sum = 0;
  std::string first = lines.front().date;
  std::string last = lines.front().date;
  for (const Line& line : lines) {
    sum += line.amount;
    first = std::min(first, line.date);
    last = std::max(last, line.date);
  }
  if (expected.contains("sum")) {
    EXPECT_EQ(sum, expected["sum"].get<std::int64_t>());
  }
  if (expected.contains("dates")) {
    EXPECT_EQ(first, expected["dates"][0].get<std::string>());
    EXPECT_EQ(last, expected["dates"][1].get<std::string>());
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (expected.contains("per_line_dates")) {
      EXPECT_EQ(lines[i].date, expected["per_line_dates"][i].get<std::string>()) << i;
    }
    if (expected.contains("per_line")) {
      EXPECT_EQ(lines[i].date, expected["per_line"][i][0].get<std::string>()) << i;
      EXPECT_EQ(lines[i].amount, expected["per_line"][i][1].get<std::int64_t>()) << i;
    }
  }
  if (expected.contains("closing_balance") && !expected["closing_balance"].is_null()) {
    EXPECT_EQ(read.closing_balance, expected["closing_balance"].get<std::int64_t>());
  }
  if (expected.contains("opening_balance")) {
    EXPECT_EQ(read.opening_balance, expected["opening_balance"].get<std::int64_t>());
  }
}

TEST(StatementCorpus, EveryRealFileReadsAsWorkedOutByHandOrAsksForItsColumns) {
  const core::Json expected = corpus_json(kCorpus + "expected.json");
  const core::Json answers = corpus_json(kCorpus + "answers.json");
  ASSERT_EQ(expected["files"].size(), 39U);
  for (const core::Json& file : expected["files"]) {
    const std::string name = file["file"].get<std::string>();
    SCOPED_TRACE(name);
    const std::string bytes = repository_file(kCorpus + "files/" + name);
    ASSERT_FALSE(bytes.empty());
    if (name.ends_with(".ofx") || name.ends_with(".qfx")) {
      const std::vector<ReaderResult> statements = read_ofx(bytes);
      ASSERT_EQ(statements.size(), 1U);
      expect_figures(statements.front(), file["expected"]);
      continue;
    }
    const Rows rows = non_blank_rows(file_rows(name, bytes));
    ScreenRead read = read_table(rows);
    if (read.asked && answers.contains(name)) {
      read = read_by_mapping(rows, given_mapping(answers[name]), true);
    }
    if (read.asked) {
      EXPECT_TRUE(file["asking_for_columns_is_sound"].get<bool>()) << "asked: " << read.why;
      continue;
    }
    expect_figures(*read.result, file["expected"]);
  }
}

}  // namespace
}  // namespace tavoro::importers
