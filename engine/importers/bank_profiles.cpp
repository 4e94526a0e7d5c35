// Bank profiles: the known column layouts of a bank's exported tables, and the
// name and heading patterns that find its statements in PDF text.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "importers/custom_layouts.hpp"
#include "importers/importers.hpp"
#include "importers/line_rules.hpp"
#include "importers/reading.hpp"
#include "importers/statement_text.hpp"
#include "importers/summary_rows.hpp"

namespace tavoro::importers {
namespace {

// Reads one bank's exports by a JSON profile: its table layouts are compiled into patterns and
// tried against the first rows of a table, and its PDF patterns against the lines of a text. The
// three public functions share one path: profile check, then the profile's own patterns, and
// custom readers only when those find nothing. Two of them report the layout or whether the bank
// matched, while parse_bank goes on to read the rows below the heading found. Nothing is kept
// between calls, so the profile's patterns are compiled anew in each.
constexpr std::size_t kLayoutHeaderRows = 40;

// What a header cell holds. For most roles only the first column found counts, but every
// Description and Details column adds to a line's text. Ignore marks a column that the header may
// lack.
enum class ColumnRole {
  Date,
  Description,
  Details,
  Reference,
  MoneyIn,
  MoneyOut,
  Amount,
  Fee,
  Balance,
  Direction,
  Ignore
};

// One expected heading; the order of these in a layout is the order the headings must appear in.
struct LayoutColumn {
  ColumnRole role = ColumnRole::Ignore;
  core::CompiledPattern pattern;
};

// One known table of a bank, built from a single entry of the profile's "tables".
struct TableLayout {
  std::string name;
  std::vector<LayoutColumn> columns;
  // When set, the header must have as many cells as there are columns, each matching in its place;
  // otherwise unknown cells may stand between them.
  bool exact = false;
  DateOrder order = DateOrder::DayMonthYear;
  // When present, a date cell must match this before it is read as a date, and it helps to pick
  // the date column.
  std::optional<core::CompiledPattern> date_pattern;
  // Rows whose joined text matches are dropped without an issue.
  std::optional<core::CompiledPattern> skip;
  // When present, the text of the whole table must match before any header is tried.
  std::optional<core::CompiledPattern> hint;
};

// Which cell each layout column was found in.
struct HeaderMatch {
  std::size_t row = 0;
  // Runs parallel to the layout's columns, not to the row's cells. After a successful match only
  // Ignore columns can be empty here.
  std::vector<std::optional<std::size_t>> cells;
};

// Names are matched exactly, case included; an unknown name or a value that isn't a string is an
// error rather than a silent Ignore.
Result<ColumnRole> role_named(const core::Json& value) {
  static constexpr std::pair<std::string_view, ColumnRole> roles[] = {
      {"date", ColumnRole::Date},       {"description", ColumnRole::Description},
      {"details", ColumnRole::Details}, {"reference", ColumnRole::Reference},
      {"moneyIn", ColumnRole::MoneyIn}, {"moneyOut", ColumnRole::MoneyOut},
      {"amount", ColumnRole::Amount},   {"fee", ColumnRole::Fee},
      {"balance", ColumnRole::Balance}, {"direction", ColumnRole::Direction},
      {"ignore", ColumnRole::Ignore}};
  if (value.is_string()) {
    for (const auto& [name, role] : roles) {
      if (value.get_ref<const std::string&>() == name) return role;
    }
  }
  return std::unexpected(core::fields_error());
}

// An absent or null key gives an empty optional, which is success; only a pattern that is there
// and fails to compile gives an error.
Result<std::optional<core::CompiledPattern>> optional_pattern(const core::Json& layout,
                                                              std::string_view key, bool whole) {
  const auto found = layout.find(key);
  if (found == layout.end() || found->is_null()) return std::optional<core::CompiledPattern>();
  core::CompiledPattern pattern = TAVORO_TRY(compile_json_pattern(*found, whole));
  return std::optional<core::CompiledPattern>(std::move(pattern));
}

// A profile without "tables" gives an empty list, so the callers go on to the custom readers. One
// malformed table fails the whole profile, even if the others are good.
Result<std::vector<TableLayout>> table_layouts(const core::Json& profile) {
  std::vector<TableLayout> layouts;
  const auto tables = profile.find("tables");
  if (tables == profile.end() || tables->is_null()) return layouts;
  if (!tables->is_array()) return std::unexpected(core::fields_error());
  for (const core::Json& table : *tables) {
    if (!table.is_object()) return std::unexpected(core::fields_error());
    TableLayout layout;
    const auto name = table.find("name");
    const auto header = table.find("header");
    if (name == table.end() || !name->is_string() || header == table.end() || !header->is_array()) {
      return std::unexpected(core::fields_error());
    }
    layout.name = name->get<std::string>();
    for (const core::Json& column : *header) {
      if (!column.is_object() || !column.contains("role") || !column.contains("pattern")) {
        return std::unexpected(core::fields_error());
      }
      const ColumnRole role = TAVORO_TRY(role_named(column["role"]));
      core::CompiledPattern pattern = TAVORO_TRY(compile_json_pattern(column["pattern"], true));
      layout.columns.push_back(LayoutColumn{role, std::move(pattern)});
    }
    const auto exact = table.find("exact");
    // A missing or non-boolean "exact" counts as false.
    layout.exact = exact != table.end() && exact->is_boolean() && exact->get<bool>();
    const auto order = table.find("dateOrder");
    if (order != table.end() && order->is_string()) {
      const std::string& text = order->get_ref<const std::string&>();
      // Any other text, like a missing key, leaves the default of day, month, year.
      if (text == "mdy") layout.order = DateOrder::MonthDayYear;
      if (text == "ymd") layout.order = DateOrder::YearMonthDay;
    }
    layout.date_pattern = TAVORO_TRY(optional_pattern(table, "datePattern", false));
    layout.skip = TAVORO_TRY(optional_pattern(table, "skip", false));
    layout.hint = TAVORO_TRY(optional_pattern(table, "hint", false));
    layouts.push_back(std::move(layout));
  }
  return layouts;
}

bool required_role(ColumnRole role) {
  return role != ColumnRole::Ignore;
}

// Tries one row as the layout's header and gives the cell of each column found, or nothing when
// the row doesn't fit.
std::optional<HeaderMatch> match_header(const TableLayout& layout, const Row& row,
                                        std::size_t row_index) {
  HeaderMatch match;
  match.row = row_index;
  match.cells.assign(layout.columns.size(), std::nullopt);
  // Exports often pad rows with blank cells, so trailing ones don't count: "Date", "Amount", "",
  // "" has two used cells and fits an exact layout of two columns.
  std::size_t used = row.size();
  while (used > 0 && trim_text(row[used - 1]).empty()) --used;
  if (layout.exact) {
    if (used != layout.columns.size()) return std::nullopt;
    for (std::size_t i = 0; i < used; ++i) {
      // Blank headings aren't passed over here as they are below: in an exact layout an empty cell
      // must still match its column's pattern.
      const std::string text = squeeze_spaces(row[i]);
      if (text.size() > kMaxHeadingBytes || !layout.columns[i].pattern.search(text)) {
        return std::nullopt;
      }
      match.cells[i] = i;
    }
    return match;
  }
  // The first layout column not yet passed. It only moves forward, so the headings must come in
  // layout order and one cell can't fill two columns.
  std::size_t next = 0;
  for (std::size_t cell = 0; cell < used && next < layout.columns.size(); ++cell) {
    const std::string text = squeeze_spaces(row[cell]);
    if (text.empty() || text.size() > kMaxHeadingBytes) continue;
    for (std::size_t c = next; c < layout.columns.size(); ++c) {
      // The first fitting column from next onwards takes the cell. With columns Date, Ignore and
      // Amount, a header of "Date", "Amount" fills columns 0 and 2 and leaves 1 empty, which
      // passes; had column 1 been required, the check below would refuse the row.
      if (layout.columns[c].pattern.search(text)) {
        match.cells[c] = cell;
        next = c + 1;
        break;
      }
    }
  }
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    if (required_role(layout.columns[c].role) && !match.cells[c]) return std::nullopt;
  }
  return match;
}

std::string all_text(const Rows& rows) {
  std::string text;
  for (const Row& row : rows) text += row_text(row) + "\n";
  return text;
}

// Layouts are tried in profile order and the first that matches wins, even if a later one would
// match a higher row. A narrower layout must therefore be listed before a looser one. The pair
// holds the layout's index and its match.
std::optional<std::pair<std::size_t, HeaderMatch>> find_table(
    const std::vector<TableLayout>& layouts, const Rows& rows) {
  std::optional<std::string> text;
  for (std::size_t l = 0; l < layouts.size(); ++l) {
    if (layouts[l].hint) {
      // The joined text is built at most once, and only if some layout has a hint.
      if (!text) text = all_text(rows);
      if (!layouts[l].hint->search(*text)) continue;
    }
    // Only the first rows are searched for a header, so a long table of another kind is given up
    // on early.
    const std::size_t limit = std::min(rows.size(), kLayoutHeaderRows);
    for (std::size_t r = 0; r < limit; ++r) {
      if (auto match = match_header(layouts[l], rows[r], r))
        return std::make_pair(l, std::move(*match));
    }
  }
  return std::nullopt;
}

// A column that wasn't found and a row too short for it both read as an empty cell, so callers
// need no check of their own. The empty string is static so that the returned reference stays
// valid.
const std::string& cell_of(const Row& row, const std::optional<std::size_t>& column) {
  static const std::string empty;
  if (!column || *column >= row.size()) return empty;
  return row[*column];
}

// The lines' date column by the rule every reader keeps: any cell of the header the
// layout's date pattern takes stands first, then the header's other date columns
// (an ignored value date, one the layout does not name), so a statement's own date
// under a plain "Date" never dates its lines.
LineDateChoice line_date(const Rows& rows, const TableLayout& layout, const HeaderMatch& match) {
  const Row& header = rows[match.row];
  const LayoutColumn* date_column = nullptr;
  for (const LayoutColumn& column : layout.columns) {
    // Only the first Date column's pattern counts; a second one is judged like any other heading.
    if (column.role == ColumnRole::Date && !date_column) date_column = &column;
  }
  std::vector<DateCandidate> candidates;
  for (std::size_t cell = 0; cell < header.size(); ++cell) {
    const std::string text = squeeze_spaces(header[cell]);
    if (text.empty() || text.size() > kMaxHeadingBytes) continue;
    if (date_column && date_column->pattern.search(text)) {
      // Rank 0 belongs to cells the layout's pattern takes. The other date headings start from 1,
      // so they always rank behind.
      candidates.push_back(DateCandidate{cell, 0, true});
    } else if (const auto standing = header_date_standing(text)) {
      candidates.push_back(DateCandidate{cell, 1 + *standing});
    }
  }
  return line_date_column(rows, match.row, candidates);
}

// Reads in passes: the date column, date order, direction marks and decimal mark are settled over
// the rows first, then each row becomes a line, a summary, an issue or nothing, and last the
// summaries, sign and balances are worked out over all lines.
ReaderResult read_table(const Rows& rows, const TableLayout& layout, const HeaderMatch& match,
                        const Currency& currency, const std::string& source) {
  ReaderResult result;
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  const auto cells_of = [&](ColumnRole role) {
    std::vector<std::optional<std::size_t>> found;
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      if (layout.columns[c].role == role && match.cells[c]) found.push_back(match.cells[c]);
    }
    return found;
  };
  const auto first = [&](ColumnRole role) -> std::optional<std::size_t> {
    const auto found = cells_of(role);
    return found.empty() ? std::nullopt : found.front();
  };
  // The date column comes from line_date, not from the layout's Date role directly, since the
  // header may offer several.
  const LineDateChoice dated = line_date(rows, layout, match);
  result.line_date_settled = dated.open.empty();
  const auto date_cell = dated.column;
  const auto amount_cell = first(ColumnRole::Amount);
  const auto in_cell = first(ColumnRole::MoneyIn);
  const auto out_cell = first(ColumnRole::MoneyOut);
  const auto fee_cell = first(ColumnRole::Fee);
  const auto balance_cell = first(ColumnRole::Balance);
  const auto reference_cell = first(ColumnRole::Reference);
  const auto direction_cell = first(ColumnRole::Direction);
  DateOrderVote vote;
  const auto order_columns = date_order_columns(rows[match.row], date_cell);
  for (std::size_t i = match.row + 1; i < rows.size(); ++i) {
    // All rows vote before any date is read, so the whole table is read in one order; the layout's
    // own order is handed to the vote as its default.
    for (const std::size_t column : order_columns) vote.add(cell_of(rows[i], column));
  }
  const DateOrder order = vote.order(layout.order);
  vote.note(result, order);
  const auto description_cells = cells_of(ColumnRole::Description);
  const auto detail_cells = cells_of(ColumnRole::Details);
  const DirectionMarks marks = direction_marks(rows, match.row + 1, direction_cell);
  const DecimalMark decimal = decimal_mark_of(
      rows, match.row + 1, {amount_cell, in_cell, out_cell, fee_cell, balance_cell});
  SummaryRows summaries;
  for (std::size_t i = match.row + 1; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (blank_row(row)) continue;
    const std::string raw = row_text(row);
    if (layout.skip && layout.skip->search(raw)) continue;
    // Counted from 1, header and blank rows included, as the issues show it to the user.
    const std::size_t row_number = i + 1;
    std::optional<std::int64_t> amount;
    std::optional<std::int64_t> in;
    std::optional<std::int64_t> out;
    bool amount_given = false;
    if (amount_cell) {
      // Remembers that something was written even if it can't be read, which tells an unreadable
      // amount from an empty cell further down.
      amount_given = !trim_text(cell_of(row, amount_cell)).empty();
      amount = read_amount(cell_of(row, amount_cell), currency.exponent, decimal);
    } else {
      in = read_amount(cell_of(row, in_cell), currency.exponent, decimal);
      out = read_amount(cell_of(row, out_cell), currency.exponent, decimal);
      amount_given = in.has_value() || out.has_value() ||
                     !trim_text(cell_of(row, in_cell)).empty() ||
                     !trim_text(cell_of(row, out_cell)).empty();
      // The column decides the side, not the sign written in it: an out of 4500 or -4500 alone
      // gives -4500 either way. With both cells empty the amount stays unset instead of becoming
      // 0.
      if (in || out) amount = (in ? std::llabs(*in) : 0) - (out ? std::llabs(*out) : 0);
    }
    if (amount) *amount = signed_by(*amount, cell_of(row, direction_cell), marks);
    const auto balance = read_amount(cell_of(row, balance_cell), currency.exponent, decimal);
    const std::string& date_text = cell_of(row, date_cell);
    std::optional<std::string> date;
    // Text that fails the layout's pattern counts as no date, so such a row with an amount ends as
    // an issue below.
    if (!layout.date_pattern || layout.date_pattern->search(trim_text(date_text))) {
      date = read_date_or_day(date_text, order);
    }
    // Comes before the check for a missing date or amount, so a total or balance row taken here
    // raises no issue. Only when worded accepts the row is it kept out of the lines; otherwise it
    // is read on as a transaction.
    if (const auto kind = summary_kind(row);
        kind && summaries.worded(
                    *kind, row_number, raw, date.has_value(), result.lines,
                    SummaryFigures{balance, amount_cell ? amount : std::nullopt, in, out,
                                   !amount_cell || side_marked(cell_of(row, amount_cell),
                                                               cell_of(row, direction_cell))})) {
      continue;
    }
    const std::string lower = lower_text(raw);
    const bool balance_line = lower.find("balance") != std::string::npos;
    // A row without a date or amount is dropped quietly when no amount was written or it mentions
    // a balance, as headings and notes do. Anything else could be lost money, so it is reported.
    // If both are missing, the message names the date.
    if (!date || !amount) {
      if (!amount_given || balance_line) continue;
      result.issues.push_back(
          make_issue(row_number,
                     "Row " + std::to_string(row_number) +
                         (date ? ": the amount can't be read." : ": the date can't be read."),
                     raw));
      continue;
    }
    // A fee always lowers the amount, whatever its sign: with a fee of 150, 10000 becomes 9850 and
    // -4500 becomes -4650. It must follow signed_by, or the direction mark would turn the fee's
    // side too.
    if (const auto fee = read_amount(cell_of(row, fee_cell), currency.exponent, decimal)) {
      *amount -= std::llabs(*fee);
    }
    // A zero row that mentions a balance moves no money. Other zero rows are kept as lines.
    if (*amount == 0 && balance_line) continue;
    Line line;
    line.date = *date;
    std::string description;
    for (const auto& cells : {description_cells, detail_cells}) {
      for (const auto& cell : cells) {
        const std::string text = squeeze_spaces(cell_of(row, cell));
        // Text the description already holds isn't repeated: "Card payment" followed by a details
        // cell of "payment" stays "Card payment". Description columns come before Details ones
        // whatever their order in the table.
        if (text.empty() || description.find(text) != std::string::npos) continue;
        if (!description.empty()) description += " ";
        description += text;
      }
    }
    line.description = std::move(description);
    line.amount = *amount;
    line.balance = balance;
    const std::string reference = squeeze_spaces(cell_of(row, reference_cell));
    if (!reference.empty()) line.reference = reference;
    line.source = source;
    result.lines.push_back(std::move(line));
    // Pushed together with the line and its raw text, so the same index means the same row in all
    // three lists; the steps after the loop rely on that.
    line_rows.push_back(row_number);
    raws.push_back(raw);
  }
  // Needs the finished list of lines, so it can't move into the loop; asked() is read only after
  // it.
  summaries.settle(result.lines, line_rows, raws, std::nullopt);
  result.balance_rows_asked = summaries.asked();
  balances_before_made_after(result.lines);
  // The layout names each column's side; a bank's Dr is money out, and a balance
  // that runs against its debits and credits on every line is asked about.
  ColumnMapping named;
  named.header_row = match.row;
  named.amount = amount_cell;
  named.money_in = in_cell;
  named.money_out = out_cell;
  named.direction = direction_cell;
  // A bank's own layout needs no balance to say its debit is money out.
  SignHeaders headers = mapping_sign_headers(rows, named);
  if (headers == SignHeaders::DebitCredit) headers = SignHeaders::Marker;
  // Without a balance column there is no heading to go by, and the balance isn't taken as owed.
  const bool owed = balance_cell && names_owed_balance(cell_of(rows[match.row], balance_cell));
  apply_sign(table_line_sign(result.lines, owed, std::nullopt, headers), result, summaries);
  summaries.give_balances(result);
  // The balance checks run after the sign is applied and the summaries have given their balances.
  check_balances(result, line_rows, raws);
  summaries.check_lines(result);
  return result;
}

// A missing key and a value that isn't a string both give an empty string, never an error.
std::string profile_text(const core::Json& profile, std::string_view key) {
  const auto found = profile.find(key);
  return found != profile.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The name pattern tells whose statement a text is; the header pattern finds where its
// transactions start.
struct PdfPatterns {
  core::CompiledPattern name;
  core::CompiledPattern header;
};

// A profile without "pdf" gives an empty optional and the text goes on to the custom readers; a
// "pdf" that isn't an object is an error.
Result<std::optional<PdfPatterns>> pdf_patterns(const core::Json& profile) {
  const auto pdf = profile.find("pdf");
  if (pdf == profile.end() || pdf->is_null()) return std::optional<PdfPatterns>();
  if (!pdf->is_object()) return std::unexpected(core::fields_error());
  core::CompiledPattern name = TAVORO_TRY(compile_json_pattern((*pdf)["name"], false));
  core::CompiledPattern header = TAVORO_TRY(compile_json_pattern((*pdf)["header"], false));
  return std::optional<PdfPatterns>(PdfPatterns{std::move(name), std::move(header)});
}

// The line of the transaction table's heading, when the text is this bank's.
std::optional<std::size_t> pdf_heading(const PdfPatterns& pdf, std::string_view text,
                                       const std::vector<std::string_view>& lines) {
  // The name may stand anywhere in the text, but without it no line is tried as a heading, since
  // other banks' headings can look alike.
  if (!pdf.name.search(text)) return std::nullopt;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Longer lines are passed over as running text, and the first line that fits is taken.
    if (lines[i].size() <= kMaxHeadingBytes && pdf.header.search(lines[i])) return i;
  }
  return std::nullopt;
}

// Either the caller's list or the profile's own "custom" list is enough; neither is checked for
// what it names.
bool profile_has_custom(const core::Json& profile, std::span<const std::string> custom) {
  const auto listed = profile.find("custom");
  if (!custom.empty()) return true;
  return listed != profile.end() && listed->is_array() && !listed->empty();
}

// The caller's first name wins, then the profile's first if it is a string, then the bank's label.
std::string first_custom_name(const core::Json& profile, std::span<const std::string> custom) {
  if (!custom.empty()) return custom.front();
  const auto listed = profile.find("custom");
  if (listed != profile.end() && listed->is_array() && !listed->empty() &&
      listed->front().is_string()) {
    return listed->front().get<std::string>();
  }
  return profile_text(profile, "label");
}

// Also true when the heading names only one side or neither, so money out first is the default.
// "Date Details Paid out Paid in" finds out at 13 and in at 22, giving true; "Credit Debit" gives
// false.
bool money_out_before_in(std::string_view heading) {
  const std::string lower = lower_text(heading);
  std::size_t out = std::string::npos;
  std::size_t in = std::string::npos;
  for (const std::string_view word : {"money out", "debit", "withdrawal", "paid out"}) {
    // A word not found gives npos, the largest value, so min keeps the earliest word that is
    // there.
    out = std::min(out, lower.find(word));
  }
  for (const std::string_view word : {"money in", "credit", "deposit", "paid in"}) {
    in = std::min(in, lower.find(word));
  }
  return out == std::string::npos || in == std::string::npos || out < in;
}

}  // namespace

// Names the layout that would read the input, without reading its rows. The flag is true when a
// custom reader took it. An empty optional means no match, while an error means a malformed
// profile.
Result<std::optional<FoundLayout>> find_layout(const ReaderInput& input,
                                               const core::Json& profile) {
  if (!profile.is_object()) return std::unexpected(core::fields_error());
  const std::string id = profile_text(profile, "id");
  if (input.is_text) {
    const auto pdf = TAVORO_TRY(pdf_patterns(profile));
    const auto lines = split_lines(input.text);
    if (pdf && pdf_heading(*pdf, input.text, lines)) {
      return std::optional<FoundLayout>(
          FoundLayout{profile_text(profile, "label") + " (PDF)", false});
    }
  } else {
    const auto layouts = TAVORO_TRY(table_layouts(profile));
    if (const auto found = find_table(layouts, input.rows)) {
      return std::optional<FoundLayout>(FoundLayout{layouts[found->first].name, false});
    }
  }
  // No list is passed here, so only custom readers named in the profile itself count, unlike in
  // the two functions below.
  if (profile_has_custom(profile, {}) && custom_reads(id, input)) {
    return std::optional<FoundLayout>(FoundLayout{first_custom_name(profile, {}), true});
  }
  return std::optional<FoundLayout>();
}

// Keeps the same order of tries as parse_bank, so a bank detected here finds its reader there when
// given the same list. Change the two together.
Result<bool> detect_bank(const ReaderInput& input, const core::Json& profile,
                         std::span<const std::string> custom) {
  if (!profile.is_object()) return std::unexpected(core::fields_error());
  if (input.is_text) {
    const auto pdf = TAVORO_TRY(pdf_patterns(profile));
    if (pdf && pdf_heading(*pdf, input.text, split_lines(input.text))) return true;
  } else {
    const auto layouts = TAVORO_TRY(table_layouts(profile));
    if (find_table(layouts, input.rows)) return true;
  }
  return profile_has_custom(profile, custom) && custom_reads(profile_text(profile, "id"), input);
}

// No match is not an error: it gives an empty result with no detected name. Errors come from a
// malformed profile or from a failing custom reader.
Result<ReaderResult> parse_bank(const ReaderInput& input, const core::Json& profile,
                                const Currency& currency, std::span<const std::string> custom) {
  if (!profile.is_object()) return std::unexpected(core::fields_error());
  const std::string id = profile_text(profile, "id");
  if (input.is_text) {
    const auto pdf = TAVORO_TRY(pdf_patterns(profile));
    const auto lines = split_lines(input.text);
    if (pdf) {
      if (const auto heading = pdf_heading(*pdf, input.text, lines)) {
        TextLayout layout;
        layout.source = id;
        layout.money_out_first = money_out_before_in(lines[*heading]);
        // Points into the local pdf, which must outlive the call to read_statement_text below.
        layout.header = &pdf->header;
        // Reading starts on the line after the heading, so the heading itself is never read as a
        // transaction.
        ReaderResult result = read_statement_text(lines, *heading + 1, layout, currency);
        result.detected = profile_text(profile, "label") + " statement";
        return result;
      }
    }
  } else {
    const auto layouts = TAVORO_TRY(table_layouts(profile));
    if (const auto found = find_table(layouts, input.rows)) {
      // The layout's name is for whoever keeps the profiles; the user is told the bank.
      ReaderResult result =
          read_table(input.rows, layouts[found->first], found->second, currency, id);
      result.detected = profile_text(profile, "label") + " statement";
      return result;
    }
  }
  // Reached only when the profile's own layouts didn't fit, so a custom reader never overrides
  // them.
  if (profile_has_custom(profile, custom) && custom_reads(id, input)) {
    ReaderResult result = TAVORO_TRY(custom_parse(input, id, currency));
    result.detected = profile_text(profile, "label") + " statement";
    return result;
  }
  return ReaderResult{};
}

}  // namespace tavoro::importers
