// The Kenyan mobile-money statements: the M-PESA personal statement (PDF text:
// receipt, completion time, details, status, paid in, withdrawn, balance), the
// M-PESA business portal's export of a till or paybill (table, or the same lines
// as text), and Airtel Money (table or text). Transactions that did not complete
// are left out with a "Skipped" issue.
#include <cstdlib>

#include "importers/importers.hpp"
#include "importers/reading.hpp"
#include "importers/stated_period.hpp"
#include "importers/statement_text.hpp"

namespace tavoro::importers {
namespace {

// These ids select the branch in ke_detect and ke_parse, and the same strings are stored as the
// source of the lines read. Changing one changes both the dispatch and what is recorded with a
// transaction.
constexpr std::string_view kMpesaPersonal = "ke.mpesa-statement";
constexpr std::string_view kMpesaBusiness = "ke.mpesa-business";
constexpr std::string_view kAirtel = "ke.airtel-money";
// The heading searches and rows_mention look at the first 40 rows only, so a table whose heading
// row comes later is not recognised.
constexpr std::size_t kProbeRows = 40;

// Accepts 8 to 14 characters, all A-Z or 0-9 with at least one letter. "QAB12CD345" passes;
// "0700000000" fails for want of a letter. A plain capitalised word such as "STATEMENT" passes
// too, which is why receipt_line also asks for a date.
bool receipt_word(std::string_view word) {
  if (word.size() < 8 || word.size() > 14) return false;
  bool letter = false;
  for (const char c : word) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (!upper && !(c >= '0' && c <= '9')) return false;
    letter = letter || upper;
  }
  return letter;
}

// The length is tested first so that indexes 4 and 7 exist. mpesa_text dereferences read_date on
// the same word without checking, so this test must go on using the same date order.
bool iso_word(std::string_view word) {
  return word.size() == 10 && word[4] == '-' && word[7] == '-' &&
         read_date(word, DateOrder::YearMonthDay).has_value();
}

bool mentions_mpesa(std::string_view text) {
  const std::string lower = lower_text(text);
  return lower.find("m-pesa") != std::string::npos || lower.find("mpesa") != std::string::npos;
}

// Tells the two M-PESA text readers apart: ke_detect wants these words absent for the personal
// statement and present for the business one, so no text matches both.
bool business_words(std::string_view text) {
  const std::string lower = lower_text(text);
  for (const std::string_view word : {"organisation name", "organization name", "short code",
                                      "till number", "paybill number", "store number"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// A transaction starts on a line whose first word is a receipt and whose second is a date, with at
// least one word after them. mpesa_text relies on all three conditions when it indexes the words.
bool receipt_line(std::string_view line) {
  const auto words = split_words(line);
  return words.size() >= 3 && receipt_word(words[0]) && iso_word(words[1]);
}

bool has_receipt_lines(std::string_view text) {
  for (const std::string_view line : split_lines(text)) {
    if (receipt_line(line)) return true;
  }
  return false;
}

// Demanding a point or comma keeps bare numbers that end a description, such as a phone or till
// number, from being taken for money. The 2 only serves this test; mpesa_text reads the value
// again with the currency's own exponent.
bool money_text(std::string_view word) {
  if (word.find('.') == std::string_view::npos && word.find(',') == std::string_view::npos) {
    return false;
  }
  return read_amount(word, 2).has_value();
}

bool status_word(std::string_view word) {
  const std::string lower = lower_text(word);
  return lower == "completed" || lower == "failed" || lower == "reversed" || lower == "cancelled" ||
         lower == "pending" || lower == "declined";
}

// Takes what follows the first " - ": "Merchant Payment to 12345 - CORNER SHOP" gives "CORNER
// SHOP". Any later dash stays in the name, and there is no result when the separator is missing or
// nothing follows it.
std::optional<std::string> counterparty_of(std::string_view details) {
  const std::size_t dash = details.find(" - ");
  if (dash == std::string_view::npos) return std::nullopt;
  std::string name = squeeze_spaces(details.substr(dash + 3));
  if (name.empty()) return std::nullopt;
  return name;
}

// The till, paybill or store number a business statement is of: the digits after
// "Short Code", "Till Number" and the like, on a line of text or in the cells of
// a row above the table.
std::optional<std::string> business_number(std::string_view line) {
  const std::string lower = lower_text(line);
  for (const std::string_view label : {"short code", "till number", "till no", "paybill number",
                                       "paybill no", "store number", "business number"}) {
    // The position is found in the lowered copy but used on the original line, so lower_text must
    // keep the length unchanged.
    const std::size_t at = lower.find(label);
    if (at == std::string::npos) continue;
    std::size_t i = at + label.size();
    while (i < line.size() && (line[i] == ':' || line[i] == '.' || line[i] == ',' ||
                               line[i] == ' ' || line[i] == '\t')) {
      ++i;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    // "Short Code: 123456" gives "123456". A run shorter than 4 or longer than 10 digits, or no
    // digits at all, moves on to the next label rather than ending the search.
    if (end - i >= 4 && end - i <= 10) return std::string(line.substr(i, end - i));
  }
  return std::nullopt;
}

// The first number found wins. The account kind is "till" whichever label matched, paybill and
// store numbers included.
void note_business_number(ReaderResult& result, std::string_view line) {
  if (result.account) return;
  if (auto number = business_number(line)) {
    result.account = StatementAccount{"till", std::move(*number), std::string()};
  }
}

// The period a statement states in its heading ("Statement Period: 01 Mar 2026 -
// 31 Mar 2026" in the PDF, "Time Period:,01/03/2026 - 31/03/2026" in the export),
// which runs wider than its first and last lines.
void note_period(ReaderResult& result, std::string_view line) {
  // The first stated period wins; start and end are set together, so testing the start is enough.
  if (result.period_start) return;
  auto period = stated_period(line);
  if (!period) return;
  result.period_start = std::move(period->start);
  result.period_end = std::move(period->end);
}

// One transaction as printed, held as text until the whole statement has been read, because later
// lines may still extend its details. The money words keep their printed order, the status stays
// empty when none is printed, and raw holds the first line only.
struct MpesaEntry {
  std::size_t line = 0;
  std::string receipt;
  std::string date;
  std::string details;
  std::string status;
  std::vector<std::string> money;
  std::string raw;
};

// Works in two passes: the first gathers entries and their wrapped descriptions, the second turns
// the completed ones into lines. The details are final only after the first pass, and the
// counterparty is taken from them.
ReaderResult mpesa_text(std::string_view text, const Currency& currency, std::string_view source) {
  ReaderResult result;
  std::vector<MpesaEntry> entries;
  bool open = false;
  const auto lines = split_lines(text);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = trim_text(lines[index]);
    if (line.empty()) continue;
    const std::string lower = lower_text(line);
    // Not looked for while an entry is open, so a wrapped description that mentions a till number
    // can't become the statement's account.
    if (!open && source == kMpesaBusiness) note_business_number(result, line);
    note_period(result, line);
    const auto words = split_words(line);
    if (!receipt_line(line)) {
      // A wrapped description, unless it is page furniture or a table heading.
      const bool furniture = lower.starts_with("page") ||
                             lower.find("receipt no") != std::string::npos ||
                             lower.find("disclaimer") != std::string::npos;
      // An open entry means one has been pushed, so back() is valid. The limit is tested before
      // appending, so the details may end somewhat above 300 characters; after that, further
      // wrapped lines are dropped.
      if (open && !furniture && entries.back().details.size() < 300) {
        entries.back().details += " " + squeeze_spaces(line);
      } else if (furniture) {
        // Closing the entry at "Page 2 of 5" keeps the heading lines that follow out of the last
        // description. Text is ignored from here until the next receipt line opens an entry.
        open = false;
      }
      continue;
    }
    MpesaEntry entry;
    entry.line = index + 1;
    entry.receipt = std::string(words[0]);
    entry.date = *read_date(words[1], DateOrder::YearMonthDay);
    entry.raw = squeeze_spaces(line);
    std::size_t at = 2;
    // The time is optional and is not kept.
    if (at < words.size() && words[at].find(':') != std::string_view::npos) ++at;
    std::size_t end = words.size();
    // Amounts are taken from the right, three at most, and inserted at the front to keep their
    // printed order. "QAB12CD345 2026-03-01 10:15:00 Airtime Completed 0.00 50.00 950.00" leaves
    // money as 0.00, 50.00, 950.00, then status "completed" and details "Airtime".
    while (end > at && entry.money.size() < 3 && money_text(words[end - 1])) {
      entry.money.insert(entry.money.begin(), std::string(words[end - 1]));
      --end;
    }
    // Must run after the amounts are removed, since the status is recognised only directly before
    // them. The same word elsewhere stays in the details.
    if (end > at && status_word(words[end - 1])) {
      entry.status = lower_text(words[end - 1]);
      --end;
    }
    for (std::size_t i = at; i < end; ++i) {
      if (!entry.details.empty()) entry.details += ' ';
      entry.details += words[i];
    }
    entries.push_back(std::move(entry));
    open = true;
  }
  std::vector<std::size_t> rows;
  std::vector<std::string> raws;
  for (const MpesaEntry& entry : entries) {
    // An entry with no printed status is kept as if completed.
    if (!entry.status.empty() && entry.status != "completed") {
      result.issues.push_back(
          make_issue(entry.line, "Skipped " + entry.status + " transaction " + entry.receipt + ".",
                     entry.raw));
      continue;
    }
    if (entry.money.empty()) {
      result.issues.push_back(make_issue(
          entry.line, "Line " + std::to_string(entry.line) + ": the amount can't be read.",
          entry.raw));
      continue;
    }
    Line line;
    line.date = entry.date;
    line.description = entry.details;
    // The number of amounts decides their meaning: one is the amount alone, two are amount and
    // balance, three are paid in, withdrawn and balance. With one or two, the sign is the one read
    // from the text.
    if (entry.money.size() == 1) {
      line.amount = read_amount(entry.money[0], currency.exponent).value_or(0);
    } else {
      line.balance = read_amount(entry.money.back(), currency.exponent);
      if (entry.money.size() == 3) {
        // Magnitudes are used because a withdrawal may be printed with or without a minus. With
        // two decimals, 0.00 and -50.00 give 0 - 5000 = -5000, and so do 0.00 and 50.00.
        const std::int64_t paid_in =
            std::llabs(read_amount(entry.money[0], currency.exponent).value_or(0));
        const std::int64_t withdrawn =
            std::llabs(read_amount(entry.money[1], currency.exponent).value_or(0));
        line.amount = paid_in - withdrawn;
      } else {
        line.amount = read_amount(entry.money[0], currency.exponent).value_or(0);
      }
    }
    line.reference = entry.receipt;
    line.counterparty = counterparty_of(entry.details);
    line.source = std::string(source);
    result.lines.push_back(std::move(line));
    // rows and raws must grow in step with result.lines, so that check_balances gets the source
    // row and text of every line. Skipped entries add to none of the three.
    rows.push_back(entry.line);
    raws.push_back(entry.raw);
  }
  check_balances(result, rows, raws);
  result.detected = source == kMpesaPersonal ? "M-PESA statement" : "M-PESA business statement";
  return result;
}

// ---- tables -----------------------------------------------------------------------------

struct TableColumns {
  // Index of the heading row; the data starts on the row after it. A column left unset reads as
  // empty text through cell_in.
  std::size_t header = 0;
  std::optional<std::size_t> receipt, date, details, status, paid_in, withdrawn, amount, direction,
      balance, party;
};

// The leftmost matching cell wins, whatever the order of the names. Cells are lowered before
// comparing, so the names must be given in lower case; whole asks for equality instead of
// containment.
std::optional<std::size_t> column_where(const Row& row,
                                        std::initializer_list<std::string_view> names, bool whole) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::string cell = lower_text(squeeze_spaces(row[c]));
    for (const std::string_view name : names) {
      if (whole ? cell == name : cell.find(name) != std::string::npos) return c;
    }
  }
  return std::nullopt;
}

std::optional<TableColumns> mpesa_business_columns(const Rows& rows) {
  for (std::size_t r = 0; r < rows.size() && r < kProbeRows; ++r) {
    const Row& row = rows[r];
    TableColumns cols;
    cols.header = r;
    cols.receipt = column_where(row, {"receipt no", "receipt"}, false);
    cols.date = column_where(row, {"completion time"}, false);
    cols.paid_in = column_where(row, {"paid in"}, false);
    cols.withdrawn = column_where(row, {"withdrawn", "withdrawal"}, false);
    // All four are needed to accept a row as the heading, which passes over title rows above the
    // table. The columns looked up afterwards are optional.
    if (!cols.receipt || !cols.date || !cols.paid_in || !cols.withdrawn) continue;
    cols.details = column_where(row, {"details"}, false);
    cols.status = column_where(row, {"transaction status", "status"}, false);
    // Matched whole, so that a heading such as "Balance Confirmed" is not taken for the balance.
    cols.balance = column_where(row, {"balance"}, true);
    cols.party = column_where(row, {"other party info", "other party"}, false);
    return cols;
  }
  return std::nullopt;
}

std::optional<TableColumns> airtel_columns(const Rows& rows) {
  for (std::size_t r = 0; r < rows.size() && r < kProbeRows; ++r) {
    const Row& row = rows[r];
    TableColumns cols;
    cols.header = r;
    cols.receipt = column_where(row, {"transaction id", "txn id", "trans id", "reference"}, false);
    cols.date = column_where(row, {"date", "time"}, false);
    cols.details =
        column_where(row, {"description", "transaction type", "details", "service"}, false);
    cols.party =
        column_where(row, {"sender/receiver", "receiver", "sender", "party", "msisdn"}, false);
    cols.status = column_where(row, {"status"}, false);
    // Matched whole because "credit" is also contained in "credit/debit", which is a direction
    // column and not an amount.
    cols.paid_in = column_where(row, {"credit", "money in", "paid in"}, true);
    cols.withdrawn = column_where(row, {"debit", "money out", "paid out"}, true);
    cols.amount = column_where(row, {"amount"}, false);
    cols.direction =
        column_where(row, {"dr/cr", "cr/dr", "credit/debit", "debit/credit", "direction"}, false);
    cols.balance = column_where(row, {"balance"}, false);
    // Either a pair of in and out columns or a single amount column will do. Where both exist,
    // table_statement uses the pair.
    const bool money = (cols.paid_in && cols.withdrawn) || cols.amount;
    if (cols.receipt && cols.date && cols.details && money) return cols;
  }
  return std::nullopt;
}

// Returns a reference, so the fallback is a static string that outlives the call. An absent column
// and a row too short to reach it both give empty text.
const std::string& cell_in(const Row& row, const std::optional<std::size_t>& column) {
  static const std::string empty;
  if (!column || *column >= row.size()) return empty;
  return row[*column];
}

ReaderResult table_statement(const Rows& rows, const TableColumns& cols, const Currency& currency,
                             std::string_view source) {
  ReaderResult result;
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  DateOrderVote vote;
  // The date order is settled once from the whole column before any row is read, because
  // 03/04/2026 is ambiguous by itself while 25/04/2026 is not.
  for (std::size_t i = cols.header + 1; i < rows.size(); ++i) vote.add(cell_in(rows[i], cols.date));
  const DateOrder order = vote.order(DateOrder::DayMonthYear);
  vote.note(result, order);
  for (std::size_t i = cols.header + 1; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (blank_row(row)) continue;
    const std::string raw = row_text(row);
    const std::size_t number = i + 1;
    const std::string receipt = squeeze_spaces(cell_in(row, cols.receipt));
    const std::string status = lower_text(squeeze_spaces(cell_in(row, cols.status)));
    // An empty status is accepted, which also covers tables without a status column.
    if (!status.empty() && status != "completed" && status != "success" && status != "successful") {
      result.issues.push_back(
          make_issue(number, "Skipped " + status + " transaction " + receipt + ".", raw));
      continue;
    }
    const auto date = read_date_in(cell_in(row, cols.date), order);
    std::optional<std::int64_t> amount;
    if (cols.paid_in && cols.withdrawn) {
      const auto in = read_amount(cell_in(row, cols.paid_in), currency.exponent);
      const auto out = read_amount(cell_in(row, cols.withdrawn), currency.exponent);
      // One readable cell is enough and the other then counts as 0. When neither can be read the
      // amount stays unset instead of becoming 0, so the row is not recorded as a zero
      // transaction.
      if (in || out) amount = (in ? std::llabs(*in) : 0) - (out ? std::llabs(*out) : 0);
    } else {
      amount = read_amount(cell_in(row, cols.amount), currency.exponent);
      if (amount) amount = signed_by(*amount, cell_in(row, cols.direction));
    }
    if (!date || !amount) {
      if (receipt.empty()) continue;  // totals and notes under the table
      result.issues.push_back(
          make_issue(number, "Row " + std::to_string(number) + " can't be read.", raw));
      continue;
    }
    Line line;
    line.date = *date;
    line.description = squeeze_spaces(cell_in(row, cols.details));
    line.amount = *amount;
    line.balance = read_amount(cell_in(row, cols.balance), currency.exponent);
    if (!receipt.empty()) line.reference = receipt;
    const std::string party = squeeze_spaces(cell_in(row, cols.party));
    // "0700000000 - CORNER SHOP" gives "CORNER SHOP"; a cell without " - " is used whole.
    if (!party.empty()) line.counterparty = counterparty_of(party).value_or(party);
    line.source = std::string(source);
    result.lines.push_back(std::move(line));
    line_rows.push_back(number);
    raws.push_back(raw);
  }
  check_balances(result, line_rows, raws);
  return result;
}

// The rows are lowered before the search, so word must be in lower case.
bool rows_mention(const Rows& rows, std::string_view word) {
  for (std::size_t r = 0; r < rows.size() && r < kProbeRows; ++r) {
    if (lower_text(row_text(rows[r])).find(word) != std::string::npos) return true;
  }
  return false;
}

bool airtel_text(std::string_view text) {
  return lower_text(text).find("airtel") != std::string::npos;
}

}  // namespace

bool ke_detect(std::string_view reader_id, const ReaderInput& input) {
  if (reader_id == kMpesaPersonal) {
    return input.is_text && mentions_mpesa(input.text) && !business_words(input.text) &&
           has_receipt_lines(input.text);
  }
  if (reader_id == kMpesaBusiness) {
    if (input.is_text) {
      return mentions_mpesa(input.text) && business_words(input.text) &&
             has_receipt_lines(input.text);
    }
    // A business table is recognised by its columns alone; it need not mention M-PESA.
    return mpesa_business_columns(input.rows).has_value();
  }
  if (reader_id == kAirtel) {
    if (input.is_text) {
      // Any mention of M-PESA rules this reader out, so an M-PESA statement listing an Airtel
      // purchase is not claimed here.
      return airtel_text(input.text) && !mentions_mpesa(input.text);
    }
    return rows_mention(input.rows, "airtel") && airtel_columns(input.rows).has_value();
  }
  return false;
}

// Looks the columns up again instead of relying on ke_detect having run. Input of the wrong kind,
// a business table without its heading or an unknown id gives an empty result, not an error.
Result<ReaderResult> ke_parse(std::string_view reader_id, const ReaderInput& input,
                              const Currency& currency) {
  if (reader_id == kMpesaPersonal) {
    if (!input.is_text) return ReaderResult{};
    return mpesa_text(input.text, currency, kMpesaPersonal);
  }
  if (reader_id == kMpesaBusiness) {
    if (input.is_text) return mpesa_text(input.text, currency, kMpesaBusiness);
    const auto cols = mpesa_business_columns(input.rows);
    if (!cols) return ReaderResult{};
    ReaderResult result = table_statement(input.rows, *cols, currency, kMpesaBusiness);
    // The rows above the heading are read from the top, and the first account and period found are
    // kept. This comes after table_statement because that call creates the result being filled in.
    for (std::size_t r = 0; r < cols->header; ++r) {
      const std::string heading = row_text(input.rows[r]);
      note_business_number(result, heading);
      note_period(result, heading);
    }
    result.detected = "M-PESA business statement";
    return result;
  }
  if (reader_id == kAirtel) {
    ReaderResult result;
    if (input.is_text) {
      TextLayout layout;
      layout.source = std::string(kAirtel);
      layout.id_first = true;
      layout.statuses = true;
      result = read_statement_text(split_lines(input.text), 0, layout, currency);
    } else if (const auto cols = airtel_columns(input.rows)) {
      result = table_statement(input.rows, *cols, currency, kAirtel);
    }
    // Set here because table_statement does not name what it read. It is set even when no Airtel
    // columns were found and the result has no lines.
    result.detected = "Airtel Money statement";
    return result;
  }
  return ReaderResult{};
}

}  // namespace tavoro::importers
