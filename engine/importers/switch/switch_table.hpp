// What the switch file readers share: the normal form of headings, finding a
// report's heading row and columns, total rows, the date and company above a
// table, amounts with their side, and the account kind and role read from type
// texts and names.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "importers/switch/switch_file.hpp"

namespace tavoro::importers::switching {

// A list of names or words: a braced list at the call, or a constant array.
class Names {
 public:
  constexpr Names(std::initializer_list<std::string_view> list)
      : items_(list.begin(), list.size()) {}
  template <std::size_t N>
  constexpr Names(const std::array<std::string_view, N>& list) : items_(list) {}
  constexpr auto begin() const { return items_.begin(); }
  constexpr auto end() const { return items_.end(); }

 private:
  std::span<const std::string_view> items_;
};

inline constexpr std::string_view kDateNotReadable = "Date not readable";
inline constexpr std::string_view kAmountNotReadable = "Amount not readable";
inline constexpr std::string_view kOpenBalanceNotReadable = "Open balance not readable";
inline constexpr std::string_view kOutstandingNotReadable = "Outstanding amount not readable";
inline constexpr std::string_view kBalanceNotReadable = "Balance not readable";
inline constexpr std::string_view kUnrecognisedDate = "Unrecognised date";

// Lower case, trimmed, inner white space collapsed.
std::string normal(std::string_view text);
bool one_of(std::string_view normal_text, Names names);
bool holds_any(std::string_view normal_text, Names words);

// A label that marks a total; `report` adds the report readers' words (net,
// balance, profit, loss).
bool is_total_label(std::string_view label, bool report);

// One table of a file: its rows, the heading row found in it, and the lines above.
struct Table {
  const Rows* rows = nullptr;
  std::size_t header = 0;
  std::vector<std::string> headings;  // normal forms of the heading row
  std::vector<std::string> titles;    // the non-blank lines above, as printed
  std::string title_text;             // the lines above and the file name, in normal form

  // The first column whose heading is one of `names`.
  std::optional<std::size_t> column(Names names) const;
  bool has(Names names) const { return column(names).has_value(); }
  // Whether any heading holds one of the words.
  bool heading_holds(Names words) const;
};

// The first of the first rows that has a column of every list in `needed`.
std::optional<Table> find_table(const Rows& rows, std::string_view file_name,
                                std::initializer_list<Names> needed);

std::string_view cell(const Row& row, std::optional<std::size_t> column);
std::optional<std::string> text_or_none(std::string_view text);

// A reading of one file's dates: the order of its day-month dates settled once
// from all of them.
class DateReader {
 public:
  DateReader(const Rows& rows, std::size_t first_row, std::optional<std::size_t> column,
             DateOrder fallback = DateOrder::DayMonthYear);
  std::optional<std::string> read(std::string_view text) const;

 private:
  DateOrder order_;
};

// An amount in minor units; a trailing cr, cr., dr or dr. gives its side (debit
// positive). `credit_column` counts a plain amount as a credit.
std::optional<std::int64_t> side_amount(std::string_view text, int exponent,
                                        bool credit_column = false);
// Debit less credit of a row's two columns; blank cells count zero. None when a
// cell is not an amount; `blank` is set when both are empty.
std::optional<std::int64_t> debit_less_credit(const Row& row, std::optional<std::size_t> debit,
                                              std::optional<std::size_t> credit, int exponent,
                                              bool& blank);

// The heading lines' company (the first line that names no date and is not the
// title) and date, after "as of", "as at", ... An unreadable date adds an issue.
void read_heading(const Table& table, std::string_view title, SwitchFile& file);

void add_issue(SwitchFile& file, std::size_t row_index, std::string_view message, const Row& row);
void add_kind(SwitchFile& file, std::string_view kind);
// The kinds the file's records show, beside those the readers added.
void settle_kinds(SwitchFile& file);

// Kind and role of an account.
struct Class {
  std::optional<std::string> kind;
  std::optional<std::string> role;
};
// By the words of a type text (asset, liability, ... and the roles' words).
Class class_of_type_words(std::string_view type_text);
// By the words of the account's name, for files that give no type.
Class class_of_name(std::string_view name);
// A type text, and the name where the type says nothing.
Class class_of(std::string_view type_text, std::string_view name);

}  // namespace tavoro::importers::switching
