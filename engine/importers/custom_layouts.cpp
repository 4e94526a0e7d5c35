// Custom layouts: FNB's emailed statement (every record numbered, record 5 the
// transactions under a 'Number','Date','Description1'... heading), Standard
// Bank's internet banking export (OPEN, HIST and CLOSE records) and Nedbank's
// headerless export (01Mar2025,DESCRIPTION,-33,54676.77).
#include <cstdlib>

#include "importers/custom_layouts.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

// Recognises three bank layouts by the shape of their rows and turns those rows into dated lines.
// custom_reads answers whether a profile's layout fits and custom_parse builds the result; each
// makes its own table through table_of, so neither relies on the other having run. The parsers
// read cells through cell_text, which gives an empty string past a row's end. A transaction row
// that can't be read becomes an issue with its one-based row number, and reading goes on with the
// next.
constexpr std::size_t kCustomProbeRows = 60;

// 'Date' becomes Date: the outer spaces go first, then one pair of single quotes. The size check
// keeps a lone quote from being taken for a pair.
std::string unquoted(std::string_view cell) {
  std::string_view t = trim_text(cell);
  if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') t = t.substr(1, t.size() - 2);
  return squeeze_spaces(t);
}

Result<Rows> table_of(const ReaderInput& input) {
  if (input.is_text) return parse_csv(input.text);
  return input.rows;
}

std::string cell_text(const Row& row, std::size_t index) {
  return index < row.size() ? unquoted(row[index]) : std::string();
}

bool digits_only(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ---- FNB ---------------------------------------------------------------------------

std::optional<std::size_t> fnb_heading(const Rows& rows) {
  for (std::size_t i = 0; i < rows.size() && i < kCustomProbeRows; ++i) {
    if (cell_text(rows[i], 0) == "5" && lower_text(cell_text(rows[i], 1)) == "number") return i;
  }
  return std::nullopt;
}

ReaderResult fnb_parse(const Rows& rows, std::size_t heading, const Currency& currency) {
  ReaderResult result;
  std::optional<std::size_t> date;
  std::optional<std::size_t> amount;
  std::optional<std::size_t> balance;
  std::vector<std::size_t> descriptions;
  for (std::size_t c = 0; c < rows[heading].size(); ++c) {
    const std::string name = lower_text(cell_text(rows[heading], c));
    if (name == "date") date = c;
    if (name == "amount") amount = c;
    if (name == "balance") balance = c;
    if (name.starts_with("description")) descriptions.push_back(c);
  }
  // Without a date or an amount column there is nothing to build a line from: the result comes
  // back empty, with no issues.
  if (!date || !amount) return result;
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  // The heading and the transactions share record 5, so the second cell decides: 'Number' fails
  // digits_only, 12 passes.
  const auto record = [&](const Row& row) {
    return cell_text(row, 0) == "5" && digits_only(cell_text(row, 1));
  };
  // All the dates are put to the vote before any is turned into a day, so one order holds for the
  // whole statement.
  DateOrderVote vote;
  for (std::size_t i = heading + 1; i < rows.size(); ++i) {
    if (record(rows[i])) vote.add(cell_text(rows[i], *date));
  }
  const DateOrder order = vote.order(DateOrder::DayMonthYear);
  vote.note(result, order);
  for (std::size_t i = heading + 1; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (!record(row)) continue;
    const std::string raw = row_text(row);
    const auto day = read_date_in(cell_text(row, *date), order);
    const auto value = read_amount(cell_text(row, *amount), currency.exponent);
    if (!day || !value) {
      result.issues.push_back(
          make_issue(i + 1, "Row " + std::to_string(i + 1) + " can't be read.", raw));
      continue;
    }
    Line line;
    line.date = *day;
    for (const std::size_t c : descriptions) {
      const std::string text = cell_text(row, c);
      if (text.empty()) continue;
      if (!line.description.empty()) line.description += ' ';
      line.description += text;
    }
    line.amount = *value;
    // The balance is optional: an unreadable one doesn't turn the row into an issue, unlike a bad
    // date or amount.
    if (balance) line.balance = read_amount(cell_text(row, *balance), currency.exponent);
    line.source = "za.fnb";
    result.lines.push_back(std::move(line));
    // line_rows and raws stay in step with result.lines, entry for entry, as check_balances gets
    // all three; a skipped row must add to none of them.
    line_rows.push_back(i + 1);
    raws.push_back(raw);
  }
  check_balances(result, line_rows, raws);
  return result;
}

// ---- Standard Bank ------------------------------------------------------------------

bool record_is(const Row& row, std::string_view kind) {
  return lower_text(cell_text(row, 0)) == kind;
}

// The word HIST isn't enough: some HIST row must also hold an eight-digit cell that reads as year,
// month, day, such as 20250301.
bool standard_bank_reads(const Rows& rows) {
  for (const Row& row : rows) {
    if (!record_is(row, "hist")) continue;
    for (std::size_t c = 1; c < row.size(); ++c) {
      const std::string text = cell_text(row, c);
      if (text.size() == 8 && digits_only(text) && read_date(text, DateOrder::YearMonthDay))
        return true;
    }
  }
  return false;
}

// Takes the first cell from the given index that has a point in it and reads as an amount, so
// whole numbers such as 4500 are passed over. The position is written only on success, and a null
// pointer means the caller doesn't need it.
std::optional<std::int64_t> first_decimal_amount(const Row& row, std::size_t from, int exponent,
                                                 std::size_t* at) {
  for (std::size_t c = from; c < row.size(); ++c) {
    const std::string text = cell_text(row, c);
    if (text.find('.') == std::string::npos) continue;
    if (const auto value = read_amount(text, exponent)) {
      if (at) *at = c;
      return value;
    }
  }
  return std::nullopt;
}

ReaderResult standard_bank_parse(const Rows& rows, const Currency& currency) {
  ReaderResult result;
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (record_is(row, "close")) {
      result.closing_balance = first_decimal_amount(row, 1, currency.exponent, nullptr);
      continue;
    }
    if (!record_is(row, "hist")) continue;
    const std::string raw = row_text(row);
    std::optional<std::string> date;
    std::size_t date_at = 0;
    for (std::size_t c = 1; c < row.size() && !date; ++c) {
      const std::string text = cell_text(row, c);
      if (text.size() == 8 && digits_only(text)) {
        date = read_date(text, DateOrder::YearMonthDay);
        date_at = c;
      }
    }
    std::size_t amount_at = 0;
    const auto amount =
        date ? first_decimal_amount(row, date_at + 1, currency.exponent, &amount_at) : std::nullopt;
    if (!date || !amount) {
      result.issues.push_back(
          make_issue(i + 1, "Row " + std::to_string(i + 1) + " can't be read.", raw));
      continue;
    }
    Line line;
    line.date = *date;
    line.amount = *amount;
    // Text is looked for only to the right of the amount. In HIST,20250301,-33.00,FEE,SHOP the
    // date is cell 1 and the amount cell 2, FEE becomes the description and SHOP the reference;
    // anything after that is ignored.
    for (std::size_t c = amount_at + 1; c < row.size(); ++c) {
      const std::string text = cell_text(row, c);
      if (text.empty() || looks_like_amount(text)) continue;
      if (line.description.empty()) {
        line.description = text;
      } else {
        line.reference = text;
        break;
      }
    }
    line.source = "za.standardbank";
    result.lines.push_back(std::move(line));
    line_rows.push_back(i + 1);
    raws.push_back(raw);
  }
  return result;
}

// ---- Nedbank --------------------------------------------------------------------------

bool nedbank_row(const Row& row) {
  // Trailing blank cells don't count: 01Mar2025,FEE,-33,, has three used cells and is refused for
  // want of a balance.
  std::size_t used = row.size();
  while (used > 0 && trim_text(row[used - 1]).empty()) --used;
  if (used < 4) return false;
  const std::string first = cell_text(row, 0);
  return first.find_first_of("0123456789") == 0 && read_date(first, DateOrder::DayMonthYear) &&
         !cell_text(row, 1).empty() && read_amount(cell_text(row, 2), 2) &&
         read_amount(cell_text(row, 3), 2);
}

bool nedbank_reads(const Rows& rows) {
  for (const Row& row : rows) {
    if (blank_row(row)) continue;
    return nedbank_row(row);  // no heading: the first record is a transaction
  }
  return false;
}

ReaderResult nedbank_parse(const Rows& rows, const Currency& currency) {
  ReaderResult result;
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (blank_row(row)) continue;
    const std::string raw = row_text(row);
    // Each row that isn't blank is expected to be a transaction, so a footer or stray note ends up
    // as an issue rather than being dropped.
    if (!nedbank_row(row)) {
      result.issues.push_back(
          make_issue(i + 1, "Row " + std::to_string(i + 1) + " can't be read.", raw));
      continue;
    }
    Line line;
    // Dereferenced without a check because nedbank_row has just read this cell in the same order.
    line.date = *read_date(cell_text(row, 0), DateOrder::DayMonthYear);
    line.description = cell_text(row, 1);
    line.amount = read_amount(cell_text(row, 2), currency.exponent).value_or(0);
    line.balance = read_amount(cell_text(row, 3), currency.exponent);
    line.source = "za.nedbank";
    result.lines.push_back(std::move(line));
    line_rows.push_back(i + 1);
    raws.push_back(raw);
  }
  check_balances(result, line_rows, raws);
  return result;
}

}  // namespace

bool custom_reads(std::string_view profile_id, const ReaderInput& input) {
  const auto table = table_of(input);
  // A table that can't be made counts as not recognised here, whereas custom_parse hands the error
  // on.
  if (!table) return false;
  const Rows& rows = *table;
  if (profile_id == "za.fnb") return fnb_heading(rows).has_value();
  if (profile_id == "za.standardbank") return standard_bank_reads(rows);
  if (profile_id == "za.nedbank") return nedbank_reads(rows);
  return false;
}

Result<ReaderResult> custom_parse(const ReaderInput& input, std::string_view profile_id,
                                  const Currency& currency) {
  const Rows rows = TAVORO_TRY(table_of(input));
  if (profile_id == "za.fnb") {
    const auto heading = fnb_heading(rows);
    return heading ? fnb_parse(rows, *heading, currency) : ReaderResult{};
  }
  if (profile_id == "za.standardbank") return standard_bank_parse(rows, currency);
  if (profile_id == "za.nedbank") {
    // Checked again so that a table of another shape gives an empty result rather than an issue
    // for each row that doesn't fit.
    return nedbank_reads(rows) ? nedbank_parse(rows, currency) : ReaderResult{};
  }
  return ReaderResult{};
}

}  // namespace tavoro::importers
