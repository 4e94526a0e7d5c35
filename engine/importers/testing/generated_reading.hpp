// A generated statement or cash book read as the import pages read a file, and
// judged against the lines it truly holds: right (every line, its date and its
// amount, without a question), asked (a question stands: the columns, which date,
// the sign or the date order; every line still read), or wrong (a line dropped,
// added, moved to another day or turned, with nothing asked). A book mapped by hand
// is judged by its mapping: read as chosen, or asked.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "importers/cash_book.hpp"
#include "importers/importers.hpp"
#include "importers/testing/pack_fixtures.hpp"
#include "importers/testing/statement_grammar.hpp"

namespace tavoro::importers::testing {

enum class Verdict { Right, Asked, Wrong };

struct Judged {
  Verdict verdict = Verdict::Wrong;
  std::string why;
};

inline std::vector<TrueLine> true_lines_of(std::span<const Line> lines) {
  std::vector<TrueLine> out;
  for (const Line& line : lines) out.push_back({line.date, line.amount});
  return out;
}

inline std::string lines_text(const std::vector<TrueLine>& lines) {
  std::string out;
  for (const TrueLine& line : lines) out += line.date + " " + std::to_string(line.amount) + "; ";
  return out;
}

// Lines in date order, the same day's by amount: for a truth given in no file's order.
inline std::vector<TrueLine> in_date_order(std::vector<TrueLine> lines) {
  std::ranges::sort(lines, [](const TrueLine& a, const TrueLine& b) {
    return std::tie(a.date, a.amount) < std::tie(b.date, b.amount);
  });
  return lines;
}

inline Judged judged(std::vector<TrueLine> read, const std::vector<TrueLine>& truth, bool asked,
                     const std::string& question,
                     std::optional<std::int64_t> closing = std::nullopt,
                     std::optional<std::int64_t> true_closing = std::nullopt,
                     bool any_order = false) {
  if (any_order) read = in_date_order(std::move(read));
  if (read.size() != truth.size()) {
    return {Verdict::Wrong, "read " + std::to_string(read.size()) + " lines of " +
                                std::to_string(truth.size()) + ": " + lines_text(read)};
  }
  // A question offers first the reading it read the lines by: where it is not the
  // truth, the question says so.
  if (asked) return {Verdict::Asked, read == truth ? question : question + "offered turned"};
  if (read != truth) return {Verdict::Wrong, "read " + lines_text(read)};
  // The closing balance prefills the reconciliation: a balance the file shows is
  // given as money held, or not at all.
  if (closing && true_closing && *closing != *true_closing) {
    return {Verdict::Wrong, "closing balance " + std::to_string(*closing)};
  }
  return {Verdict::Right, ""};
}

// A workbook's first tab.
inline Result<Rows> workbook_rows(std::string_view bytes) {
  const auto sheets = read_spreadsheet(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!sheets) return std::unexpected(sheets.error());
  if (sheets->empty()) return Rows{};
  return sheets->front().rows;
}

// The rows the file gives: CSV text parsed, or the first tab of the workbook of the
// test's own writing.
inline Result<Rows> generated_rows(const GeneratedFile& file, bool workbook) {
  if (!workbook) return parse_csv(csv_text(file.rows));
  return workbook_rows(xlsx_bytes(file.rows));
}

// The rows of a saved file: CSV by its name, else a workbook.
inline Result<Rows> saved_rows(std::string_view name, std::string_view bytes) {
  if (name.ends_with(".csv")) return parse_csv(bytes);
  return workbook_rows(bytes);
}

// any_order: the truth is in date order (in_date_order), the read lines are set so too.
inline Judged judge_statement(const Rows& rows, const std::vector<TrueLine>& truth,
                              std::optional<std::int64_t> true_closing, bool any_order = false) {
  static const core::Json profiles = kenyan_profiles();
  ReaderInput input;
  input.rows = rows;
  // The pack's layouts first, as the page tries them; a read that leaves a question
  // goes on to the guessed columns.
  for (const core::Json& profile : profiles) {
    const auto detected = detect_bank(input, profile, {});
    if (!detected || !*detected) continue;
    const auto read = parse_bank(input, profile, Currency{}, {});
    if (!read || read->lines.empty()) continue;
    if (!read->line_date_settled || !read->amount_sign_settled ||
        !read->balance_rows_asked.empty()) {
      break;
    }
    const bool order = read->date_order && !read->date_order_settled;
    Judged by_pack = judged(true_lines_of(read->lines), truth, order,
                            profile["id"].get<std::string>() + " asks the date order",
                            read->closing_balance, true_closing, any_order);
    by_pack.why = "by " + profile["id"].get<std::string>() + ": " + by_pack.why;
    return by_pack;
  }
  const auto mapping = guess_mapping(rows);
  if (!mapping) return {Verdict::Asked, "asks for the columns"};
  const auto read = rows_to_statement(rows, *mapping, Currency{}, kGenericTableSource);
  if (!read) return {Verdict::Asked, "asks for the columns: " + read.error().message};
  std::string question;
  if (mapping->date_choices.size() > 1) question += "which date; ";
  if (!read->amount_sign_settled) question += "the sign; ";
  if (read->date_order && !read->date_order_settled) question += "the date order; ";
  if (!read->balance_rows_asked.empty()) {
    question += "the balance rows; ";
    // The rows asked about are read as balances, offered first: the user sees each.
    if (read->lines.size() + read->balance_rows_asked.size() == truth.size()) {
      return {Verdict::Asked, question + "offered turned"};
    }
  }
  return judged(true_lines_of(read->lines), truth, !question.empty(), question,
                read->closing_balance, true_closing, any_order);
}

inline std::vector<TrueLine> book_lines(const CashBook& book) {
  std::vector<TrueLine> read;
  for (const CashBookRow& row : book.rows) read.push_back({row.date, row.amount});
  return read;
}

inline Judged judge_cash_book(const Rows& rows, const std::vector<TrueLine>& truth,
                              bool any_order = false) {
  const auto mapping = guess_sheet_mapping(rows);
  if (!mapping) return {Verdict::Asked, "asks for the columns"};
  const auto book = read_cash_book({CashBookTab{"Cash", rows}}, *mapping, Currency{});
  if (!book) return {Verdict::Asked, "asks for the columns: " + book.error().message};
  return judged(book_lines(*book), truth, mapping->sides_untold || book->sides_against_balance,
                "which side", std::nullopt, std::nullopt, any_order);
}

// A book read by the columns a person chose: read as they chose them, and asked
// where the balance moves against them on every row, the chosen reading offered
// first. Read any other way unasked, it is wrong, even where that way is the truth.
inline Judged judge_mapped_cash_book(const Rows& rows, const HandMapping& hand,
                                     const std::vector<TrueLine>& truth) {
  const auto book = read_cash_book({CashBookTab{"Cash", rows}}, hand.mapping, Currency{});
  if (!book) return {Verdict::Wrong, "the mapping refused: " + book.error().message};
  const std::vector<TrueLine> read = book_lines(*book);
  if (read != hand.lines) {
    return {Verdict::Wrong, read.size() == hand.lines.size()
                                ? "not read as mapped: " + lines_text(read)
                                : "read " + std::to_string(read.size()) + " lines of " +
                                      std::to_string(hand.lines.size())};
  }
  if (book->sides_against_balance) {
    return {Verdict::Asked, hand.lines == truth ? "which side" : "which side; offered turned"};
  }
  if (hand.balance_against) return {Verdict::Wrong, "the balance runs against the mapping unasked"};
  return {Verdict::Right, ""};
}

inline Judged judge_rows(const GeneratedFile& file, const Result<Rows>& rows) {
  if (!rows) return {Verdict::Wrong, "unreadable: " + rows.error().message};
  if (file.hand) return judge_mapped_cash_book(*rows, *file.hand, file.lines);
  return file.cash_book ? judge_cash_book(*rows, file.lines)
                        : judge_statement(*rows, file.lines, file.closing);
}

inline Judged judge_generated(const GeneratedFile& file, bool workbook) {
  return judge_rows(file, generated_rows(file, workbook));
}

}  // namespace tavoro::importers::testing
