// The synthetic book the report benchmark measures: a company with a chart of
// 1,000 accounts of every type, three years of entries of 2 to 8 lines, some
// tagged with a branch, department or project, made from a fixed seed; and the
// same book as a plain-text journal that other ledger programs read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "db/base/books_context.hpp"

namespace tavoro::db {

// The book's years and the month the one-month figures are taken over.
inline constexpr std::string_view kReportBookFirstDay = "2023-01-01";
inline constexpr std::string_view kReportBookLastDay = "2025-12-31";
inline constexpr std::string_view kReportMonthFirstDay = "2025-06-01";
inline constexpr std::string_view kReportMonthLastDay = "2025-06-30";

inline constexpr std::string_view kReportBookFile = "books.sqlite3";
inline constexpr std::string_view kReportJournalFile = "book.journal";

inline constexpr std::int64_t kReportBookMinLines = 2;
inline constexpr std::int64_t kReportBookMaxLines = 50'000'000;

struct ReportBookSize {
  std::int64_t lines = 0;
  std::int64_t entries = 0;
  std::int64_t accounts = 0;
};

// Opens (or creates) a book file with a fixed clock and counted ids, so that
// the same size always gives the same book, ids included.
BooksContext open_report_book(const std::string& path);

// Sets the company up in an empty book and fills its journal with exactly
// `lines` lines (kReportBookMinLines..kReportBookMaxLines); when `journal` is
// given, writes each entry to it as well. Aborts on any failure: a benchmark's
// book is either whole or not made.
ReportBookSize generate_report_book(BooksContext& books, std::int64_t lines, std::FILE* journal);

// The path of the report book of `lines` lines kept under the build folder
// (build/bench/kept-books/<lines>/books.sqlite3), made there the first time
// and again when the schema has moved on from it. A benchmark that writes
// copies it first: the 10,000,000-line book takes minutes to make.
std::string kept_report_book(std::int64_t lines);

// The journal's name of an account: its type's top-level account, then its
// code and name ("Assets:10000 Cash 0"). Both ledger programs read such names,
// which hold no colon, semicolon, tab or double space.
std::string journal_account_name(std::string_view type_word, std::string_view code,
                                 std::string_view name);

// Minor units as the journal writes them: "-1234.56".
std::string decimal_text(std::int64_t minor_units);

}  // namespace tavoro::db
