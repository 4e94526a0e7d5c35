// Tables without a profile: guessing the columns from the header row, reading the
// rows by a column mapping, and the plain values the module hands back.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "importers/cash_book.hpp"
#include "importers/importers.hpp"
#include "importers/line_rules.hpp"
#include "importers/reading.hpp"
#include "importers/summary_rows.hpp"

namespace tavoro::importers {
namespace {

using core::Status;

// guess_mapping tries this many rows from the top as the header, so titles and account details
// above the table are passed over. A header on the 31st row or lower isn't found.
constexpr std::size_t kHeaderSearchRows = 30;
// The rows below a header that are looked at when judging columns, marked amounts and the way
// round of split columns. With the header at index 4, those are the rows at index 5 to 54, or
// fewer when the table ends sooner. Reading the lines themselves goes through the whole table.
constexpr std::size_t kSampleRows = 50;

// The values double as indexes into the picks of mapping_from_header, an array of ten, so a role
// added here needs that array widened too. None is more than a blank: a header word with this role
// ends the search in header_word, and content_fits then refuses the column any role.
enum class GuessRole {
  None,
  Date,
  ValueDate,
  Description,
  Amount,
  MoneyIn,
  MoneyOut,
  Balance,
  Reference,
  Direction
};

// A header word: found at the start of a word of the cell, or, when `whole`, only
// as the whole cell ("in", "dr"). `rank` orders several columns of one role: the
// lowest is taken ("Net" before "Gross", "Description" before "Transaction").
struct HeaderWord {
  std::string_view word;
  GuessRole role;
  int rank = 0;
  bool whole = false;
  // Debit and credit: the bank's side on its statement, the book's in a cash book,
  // so money in on one is money out on the other.
  bool ledger = false;
};

// English, Spanish, French, German, Italian, Dutch and Swedish headers, in the
// order they are tried: a more particular role first, so "Value date" is no date,
// "Debit/Credit" no money in and "Transaction type" no description of rank 2.
constexpr HeaderWord kHeaderWords[] = {
    // The statement's opening balance repeated on every line is no running balance.
    {"initial balance", GuessRole::None},
    {"initial_balance", GuessRole::None},
    {"opening balance", GuessRole::None},
    {"opening_balance", GuessRole::None},
    {"balance", GuessRole::Balance},
    // What a card or a loan still owes is its balance ("Amount Owed"), no amount.
    {"owed", GuessRole::Balance},
    {"outstanding", GuessRole::Balance},
    {"saldo", GuessRole::Balance},
    {"solde", GuessRole::Balance},
    {"kontostand", GuessRole::Balance},
    {"value date", GuessRole::ValueDate},
    {"valuta", GuessRole::ValueDate},
    {"wertstellung", GuessRole::ValueDate},
    {"rentedatum", GuessRole::ValueDate},
    {"valutadag", GuessRole::ValueDate},
    {"data valuta", GuessRole::ValueDate},
    {"fecha valor", GuessRole::ValueDate},
    {"date de valeur", GuessRole::ValueDate},
    {"date valeur", GuessRole::ValueDate},
    {"val. date", GuessRole::ValueDate},
    {"val date", GuessRole::ValueDate},
    {"value dt", GuessRole::ValueDate},
    {"value", GuessRole::ValueDate, 0, true},
    {"dr/cr", GuessRole::Direction},
    {"cr/dr", GuessRole::Direction},
    {"d/c", GuessRole::Direction},
    {"d/k", GuessRole::Direction},
    {"k/d", GuessRole::Direction},
    {"c/d", GuessRole::Direction},
    {"debit/credit", GuessRole::Direction},
    {"credit/debit", GuessRole::Direction},
    {"s/h", GuessRole::Direction},
    {"soll/haben", GuessRole::Direction},
    {"d\u00e9bit/cr\u00e9dit", GuessRole::Direction},
    {"cargo/abono", GuessRole::Direction},
    {"indicator", GuessRole::Direction},
    {"af bij", GuessRole::Direction},
    {"af/bij", GuessRole::Direction},
    // The kind of booking ("Card payment", "Transfer", "Lastschrift") says less
    // than a details or payee column, so it describes a line only when nothing
    // else does.
    {"transaction type", GuessRole::Description, 3},
    {"booking type", GuessRole::Description, 3},
    {"type", GuessRole::Description, 3, true},
    {"buchungstext", GuessRole::Description, 3},
    {"umsatzart", GuessRole::Description, 3},
    {"buchungsart", GuessRole::Description, 3},
    {"mutatiesoort", GuessRole::Description, 3},
    {"transaktionstyp", GuessRole::Description, 3},
    {"causale", GuessRole::Description, 3},
    {"type d'op\u00e9ration", GuessRole::Description, 3},
    {"nature de l'op\u00e9ration", GuessRole::Description, 3},
    {"tipo", GuessRole::Description, 3},
    // A card's posting date follows the day the money moved, which the line keeps.
    {"transaction dt", GuessRole::Date},
    {"txn dt", GuessRole::Date},
    {"trans dt", GuessRole::Date},
    {"tran dt", GuessRole::Date},
    {"booking dt", GuessRole::Date},
    {"posting dt", GuessRole::Date, 1},
    {"posting date", GuessRole::Date, 1},
    {"post date", GuessRole::Date, 1},
    {"date posted", GuessRole::Date, 1},
    {"date", GuessRole::Date},
    // A heading of the transaction alone over dates ("Trans", "Txn") is its date.
    {"trans", GuessRole::Date, 0, true},
    {"tran", GuessRole::Date, 0, true},
    {"txn", GuessRole::Date, 0, true},
    {"fecha", GuessRole::Date},
    {"datum", GuessRole::Date},
    {"buchungstag", GuessRole::Date},
    {"buchungsdatum", GuessRole::Date},
    {"completion time", GuessRole::Date},
    {"time", GuessRole::Date, 1},
    {"posted", GuessRole::Date, 1},
    {"data", GuessRole::Date},
    {"bokf\u00f6ringsdag", GuessRole::Date},
    {"transaktionsdag", GuessRole::Date},
    {"transaktionsdatum", GuessRole::Date},
    {"reference", GuessRole::Reference},
    // A cash book's "Receipts" are its money in; a statement's "Receipt No." names
    // the line.
    {"receipts", GuessRole::MoneyIn},
    {"receipt", GuessRole::Reference},
    {"cheque", GuessRole::Reference},
    {"referencia", GuessRole::Reference},
    {"r\u00e9f\u00e9rence", GuessRole::Reference},
    {"referenz", GuessRole::Reference},
    {"referens", GuessRole::Reference},
    {"riferimento", GuessRole::Reference},
    {"kenmerk", GuessRole::Reference},
    {"ref", GuessRole::Reference, 0, true},
    {"ref.", GuessRole::Reference, 0, true},
    {"ref no", GuessRole::Reference, 0, true},
    {"money in", GuessRole::MoneyIn},
    {"cash in", GuessRole::MoneyIn},
    {"credit", GuessRole::MoneyIn, 0, false, true},
    {"deposit", GuessRole::MoneyIn},
    {"paid in", GuessRole::MoneyIn},
    {"received", GuessRole::MoneyIn},
    {"abono", GuessRole::MoneyIn},
    {"ingreso", GuessRole::MoneyIn},
    {"haber", GuessRole::MoneyIn, 0, false, true},
    {"cr\u00e9dit", GuessRole::MoneyIn, 0, false, true},
    {"haben", GuessRole::MoneyIn, 0, false, true},
    {"gutschrift", GuessRole::MoneyIn},
    {"entrate", GuessRole::MoneyIn},
    {"avere", GuessRole::MoneyIn, 0, false, true},
    {"accrediti", GuessRole::MoneyIn},
    {"ins\u00e4ttning", GuessRole::MoneyIn},
    {"in", GuessRole::MoneyIn, 0, true},
    {"cr", GuessRole::MoneyIn, 0, true, true},
    {"money out", GuessRole::MoneyOut},
    {"cash out", GuessRole::MoneyOut},
    {"payments", GuessRole::MoneyOut},
    {"debit", GuessRole::MoneyOut, 0, false, true},
    {"withdraw", GuessRole::MoneyOut},
    {"paid out", GuessRole::MoneyOut},
    {"cargo", GuessRole::MoneyOut},
    {"debe", GuessRole::MoneyOut, 0, false, true},
    {"d\u00e9bit", GuessRole::MoneyOut, 0, false, true},
    {"soll", GuessRole::MoneyOut, 0, false, true},
    {"belastung", GuessRole::MoneyOut},
    {"uscite", GuessRole::MoneyOut},
    {"dare", GuessRole::MoneyOut, 0, true, true},
    {"addebiti", GuessRole::MoneyOut},
    {"uttag", GuessRole::MoneyOut},
    {"out", GuessRole::MoneyOut, 0, true},
    {"dr", GuessRole::MoneyOut, 0, true, true},
    {"amount", GuessRole::Amount},
    {"net", GuessRole::Amount},
    {"importe", GuessRole::Amount},
    {"monto", GuessRole::Amount},
    {"neto", GuessRole::Amount},
    {"montant", GuessRole::Amount},
    {"betrag", GuessRole::Amount},
    {"netto", GuessRole::Amount},
    {"importo", GuessRole::Amount},
    {"bedrag", GuessRole::Amount},
    {"belopp", GuessRole::Amount},
    {"gross", GuessRole::Amount, 1},
    {"bruto", GuessRole::Amount, 1},
    {"brut", GuessRole::Amount, 1},
    {"brutto", GuessRole::Amount, 1},
    {"description", GuessRole::Description},
    {"desc", GuessRole::Description},
    {"details", GuessRole::Description},
    {"narrative", GuessRole::Description},
    {"narration", GuessRole::Description},
    {"particulars", GuessRole::Description},
    {"concepto", GuessRole::Description},
    {"descripci\u00f3n", GuessRole::Description},
    {"descripcion", GuessRole::Description},
    {"detalle", GuessRole::Description},
    {"libell\u00e9", GuessRole::Description},
    {"libelle", GuessRole::Description},
    {"verwendungszweck", GuessRole::Description},
    {"buchungstext", GuessRole::Description},
    {"beschreibung", GuessRole::Description},
    {"descrizione", GuessRole::Description},
    {"dettagli", GuessRole::Description},
    {"omschrijving", GuessRole::Description},
    {"mededelingen", GuessRole::Description},
    {"beskrivning", GuessRole::Description},
    {"text", GuessRole::Description, 0, true},
    {"meddelande", GuessRole::Description, 1},
    {"mottagare", GuessRole::Description, 1},
    {"beg\u00fcnstigter", GuessRole::Description, 1},
    {"beguenstigter", GuessRole::Description, 1},
    {"naam", GuessRole::Description, 1},
    {"tegenpartij", GuessRole::Description, 1},
    {"memo", GuessRole::Description, 1},
    {"payee", GuessRole::Description, 1},
    {"name", GuessRole::Description, 1},
    {"remarks", GuessRole::Description, 1},
    {"beneficiario", GuessRole::Description, 1},
    {"nombre", GuessRole::Description, 1},
    {"b\u00e9n\u00e9ficiaire", GuessRole::Description, 1},
    {"nom", GuessRole::Description, 1},
    {"empf\u00e4nger", GuessRole::Description, 1},
    {"auftraggeber", GuessRole::Description, 1},
    {"counterparty", GuessRole::Description, 1},
    {"transaction", GuessRole::Description, 2},
};

// Whether the byte before `at` belongs to a word. Only lower-case ASCII letters and the bytes of
// multi-byte UTF-8 characters count, so digits, spaces and punctuation are word edges, and so is
// the start of the text. An upper-case letter would pass as an edge: the text must be lower-cased
// first.
bool letter_before(std::string_view text, std::size_t at) {
  if (at == 0) return false;
  const auto c = static_cast<unsigned char>(text[at - 1]);
  return (c >= 'a' && c <= 'z') || c >= 0x80;
}

// Walks through every place where the word occurs, because an early hit inside another word must
// not hide a later one that stands alone: in "internet net" the first "net" follows a letter and
// fails, the second matches.
bool header_has(std::string_view cell, const HeaderWord& word) {
  if (word.whole) return cell == word.word;
  for (std::size_t at = cell.find(word.word); at != std::string_view::npos;
       at = cell.find(word.word, at + 1)) {
    // One past the last byte of the match, so `letter_before(cell, end + 1)` looks at cell[end],
    // the byte right after the word. The size test before it keeps that index inside the cell.
    const std::size_t end = at + word.word.size();
    // Short words stand alone ("net", never "internet" or "networks").
    const bool short_word = word.word.size() <= 4;
    // Words of five bytes or more need no edge at their end, so "deposit" also finds "deposits"
    // and "withdraw" finds "withdrawals". The length is in bytes, so an accented letter counts as
    // two.
    const bool end_ok = !short_word || end >= cell.size() || !letter_before(cell, end + 1);
    if (!letter_before(cell, at) && end_ok) return true;
  }
  return false;
}

// Takes the first entry of the table that fits, not the best one, so moving an entry changes what
// headers mean. "Posting date" meets "posting date" (rank 1) before "date" (rank 0) and keeps the
// weaker rank. The pointer refers to the constant table and stays valid; null means that no entry
// fits.
const HeaderWord* header_word(std::string_view raw) {
  const std::string cell = header_text(raw);
  // A cell of more than 60 bytes is running text rather than a heading, and would match some word
  // of the table by chance.
  if (cell.empty() || cell.size() > 60) return nullptr;
  for (const HeaderWord& word : kHeaderWords) {
    if (header_has(cell, word)) return &word;
  }
  return nullptr;
}

// What a column holds, from the rows below its header.
struct ColumnContent {
  // Cells that aren't blank, the whole against which the other counts are weighed. Those counts
  // overlap: a day serial can be an amount as well, and a marker's word a text. Only a cell read
  // as a date is counted in `dates` and nowhere else.
  std::size_t filled = 0;
  std::size_t dates = 0;
  std::size_t amounts = 0;
  std::size_t directions = 0;
  std::size_t days = 0;     // five-digit day serials, as a workbook saves a date unformatted
  std::size_t phrases = 0;  // of the directions, those a phrase's word names
  std::size_t minus = 0;    // amounts below nought
  std::size_t texts = 0;    // words: letters, and neither a date nor an amount
  // Summed over the sampled text cells, not averaged, so a column filled on every row outweighs
  // one with a few long remarks.
  std::size_t text_bytes = 0;
};

// Asks for two letters, so a lone "D" or "x" is no text. Letters are counted by byte: a single
// accented letter in UTF-8 is two bytes and passes by itself.
bool has_letters(std::string_view text) {
  std::size_t letters = 0;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80) ++letters;
  }
  return letters >= 2;
}

// Gives one entry for each cell of the header row. Cells to the right of the header's last one are
// ignored, and a row shorter than the header simply adds nothing to the columns it lacks.
std::vector<ColumnContent> column_contents(const Rows& rows, std::size_t header,
                                           std::size_t columns) {
  std::vector<ColumnContent> contents(columns);
  const std::size_t end = std::min(rows.size(), header + 1 + kSampleRows);
  for (std::size_t r = header + 1; r < end; ++r) {
    for (std::size_t c = 0; c < columns && c < rows[r].size(); ++c) {
      const std::string_view cell = trim_text(rows[r][c]);
      if (cell.empty()) continue;
      ColumnContent& content = contents[c];
      ++content.filled;
      // The table's real date order isn't known yet. Here a cell only has to read as a date, and
      // the date itself is thrown away, so one fixed order serves.
      if (read_date(cell, DateOrder::DayMonthYear)) {
        ++content.dates;
        continue;
      }
      // A day serial is a number too: only a date's header makes it a day.
      if (day_number_date(cell)) ++content.days;
      // A marker's word is a narration's too ("Deposit", "Withdrawal"): it counts
      // as both, and the header says which the column is.
      const bool marker = side_named(cell).has_value();
      // `directions` counts each marker, and `phrases` those among them that direction_of doesn't
      // know as a plain mark. The difference matters in mapping_from_header, where phrases give
      // way to amounts that carry their own minus.
      if (marker) ++content.directions;
      if (marker && !direction_of(cell)) ++content.phrases;
      // A marker is never tried as an amount, so it falls through to the text count. The exponent
      // 2 stands in for a currency that isn't known here; only whether the cell reads and whether
      // it is below nought are used, so the scale does no harm.
      if (const auto amount = marker ? std::nullopt : read_amount(cell, 2)) {
        ++content.amounts;
        if (*amount < 0) ++content.minus;
      } else if (has_letters(cell)) {
        ++content.texts;
        content.text_bytes += cell.size();
      }
    }
  }
  return contents;
}

// More than half, strictly: 26 of 50 is enough, 25 of 50 isn't. An empty column is mostly nothing,
// so a role that relies on this test needs at least one filled cell.
bool mostly(std::size_t part, std::size_t filled) {
  return filled > 0 && part * 2 > filled;
}

// Whether the column's cells fit the role its header gives it.
bool content_fits(GuessRole role, const ColumnContent& content) {
  switch (role) {
    case GuessRole::Date:
    case GuessRole::ValueDate:
      // The two counts can be added without counting a cell twice, since column_contents goes on
      // to the next cell once one reads as a date.
      return mostly(content.dates + content.days, content.filled);
    case GuessRole::Amount:
    case GuessRole::Balance:
      return mostly(content.amounts, content.filled);
    case GuessRole::MoneyIn:
    case GuessRole::MoneyOut:
      // Either side of a split amount may be blank in every sampled row.
      return content.filled == 0 || mostly(content.amounts, content.filled);
    case GuessRole::Direction:
      // Stricter than the other roles: one cell that is no marker rules the column out. This test
      // also picks columns without a fitting header, where a majority would let a narration column
      // full of "Deposit" sign the amounts.
      return content.filled > 0 && content.directions == content.filled;
    case GuessRole::Description:
      return mostly(content.texts, content.filled);
    case GuessRole::Reference:
      // References may be numbers, words, dates or blank, so the content can't speak against the
      // header.
      return true;
    case GuessRole::None:
      return false;
  }
  return false;
}

// The role a header's word gives its column, by what the column holds: a Dr/Cr
// header over amounts marked "Dr" or "Cr" heads the amount itself.
std::optional<GuessRole> role_of(const HeaderWord& word, const ColumnContent& content) {
  if (content_fits(word.role, content)) return word.role;
  if (word.role == GuessRole::Direction && content_fits(GuessRole::Amount, content)) {
    return GuessRole::Amount;
  }
  return std::nullopt;
}

// A date column's standing among the columns that may date the lines: a booking
// date before a posting date, and a value date only when no other stands.
int date_standing(GuessRole role, int rank) {
  // Has to stay above the ranks of the Date words, which are 0 and 1. A value date then stands at
  // 10 and comes after a posting date at 1 and a booking date at 0.
  constexpr int kValueDateStanding = 10;
  return role == GuessRole::ValueDate ? kValueDateStanding + rank : rank;
}

// Unset columns and short rows both give the same empty string, so callers need no check of their
// own. The result is a reference, either to the static string or into the row, and in the second
// case lives no longer than the row.
const std::string& cell_at(const Row& row, std::optional<std::size_t> column) {
  static const std::string empty;
  if (!column || *column >= row.size()) return empty;
  return row[*column];
}

// Tries one row as the header. Header words propose a role, the content below confirms it, then
// the best column of each role is picked and the gaps for direction and description are filled
// from content alone. Without a date, a description, and either an amount or both money columns
// the row is no header, and guess_mapping moves on to the next.
std::optional<ColumnMapping> mapping_from_header(const Rows& rows, std::size_t index) {
  const Row& row = rows[index];
  const std::vector<ColumnContent> contents = column_contents(rows, index, row.size());
  std::vector<std::optional<GuessRole>> roles(row.size());
  for (std::size_t column = 0; column < row.size(); ++column) {
    if (const HeaderWord* word = header_word(row[column])) {
      roles[column] = role_of(*word, contents[column]);
    }
  }
  // Of several columns of one role the lowest rank is taken.
  struct Pick {
    std::optional<std::size_t> column;
    int rank = 0;
  };
  std::array<Pick, 10> picks{};
  std::vector<DateCandidate> dates;
  for (std::size_t column = 0; column < row.size(); ++column) {
    if (!roles[column]) continue;
    // The word can't be null here: a role was set only for columns whose header gave one.
    const int rank = header_word(row[column])->rank;
    // Date columns are gathered whether or not they win their pick, because line_date_column
    // chooses among all of them, with the rows at hand.
    if (roles[column] == GuessRole::Date || roles[column] == GuessRole::ValueDate) {
      dates.push_back(DateCandidate{column, date_standing(*roles[column], rank)});
    }
    Pick& pick = picks[static_cast<std::size_t>(*roles[column])];
    // Strictly lower, so of equal ranks the leftmost column stays. "Gross" (1) followed by "Net"
    // (0) gives way to "Net"; a second column of rank 0 after that changes nothing.
    if (!pick.column || rank < pick.rank) pick = Pick{column, rank};
  }
  const LineDateChoice date = line_date_column(rows, index, dates);
  // The chosen column takes the Date slot even when its header named a value date, and the
  // ValueDate slot is emptied. From here on `taken` knows the dating column by that one slot.
  if (date.column) {
    picks[static_cast<std::size_t>(GuessRole::Date)].column = date.column;
    picks[static_cast<std::size_t>(GuessRole::ValueDate)].column.reset();
  }
  const auto picked = [&](GuessRole role) { return picks[static_cast<std::size_t>(role)].column; };
  const auto taken = [&](std::size_t column) {
    // An empty pick equals no column, so unset roles take nothing.
    return std::ranges::any_of(picks, [&](const Pick& p) { return p.column == column; });
  };
  // A column of Dr / Cr words says the sign whatever its header.
  std::optional<std::size_t> direction = picked(GuessRole::Direction);
  for (std::size_t column = 0; !direction && column < row.size(); ++column) {
    // The first untaken column that fits ends the search. A column already picked as the
    // description isn't turned into the direction, even if each of its cells is a marker.
    if (!taken(column) && content_fits(GuessRole::Direction, contents[column])) direction = column;
  }
  // Without a header that names it, the description is the column of the longest words.
  std::optional<std::size_t> description = picked(GuessRole::Description);
  for (std::size_t column = 0; !picked(GuessRole::Description) && column < row.size(); ++column) {
    const ColumnContent& content = contents[column];
    // The direction column may have been found by content and then isn't among the picks, so it is
    // ruled out by name. Its words count as text too and could otherwise win as the description.
    if (taken(column) || column == direction || !content_fits(GuessRole::Description, content)) {
      continue;
    }
    // On a tie the left column stays. With 900 bytes of text in one column and 400 in another, the
    // first describes the lines.
    if (!description || content.text_bytes > contents[*description].text_bytes) {
      description = column;
    }
  }
  ColumnMapping mapping;
  mapping.header_row = index;
  if (!date.column || !description) return std::nullopt;
  mapping.amount = picked(GuessRole::Amount);
  mapping.money_in = picked(GuessRole::MoneyIn);
  mapping.money_out = picked(GuessRole::MoneyOut);
  mapping.balance = picked(GuessRole::Balance);
  mapping.reference = picked(GuessRole::Reference);
  // Both sides together beat a single amount column, which is dropped. One side alone can't give
  // every line its amount, so it is dropped instead and the amount has to stand. That leaves
  // exactly one of the two forms, as check_mapping demands.
  if (mapping.money_in && mapping.money_out) {
    mapping.amount.reset();
  } else {
    mapping.money_in.reset();
    mapping.money_out.reset();
    // A type column's phrases sign amounts that carry no sign of their own; signed
    // ones keep theirs ("Express Checkout Payment" received, "Bank Deposit" sent).
    const bool phrased = direction && contents[*direction].phrases > 0;
    // The direction is set only along with an amount column. With split columns it stays unset, as
    // check_mapping refuses an indicator there.
    if (mapping.amount && !(phrased && contents[*mapping.amount].minus > 0)) {
      mapping.direction = direction;
    }
  }
  if (!mapping.amount && !mapping.money_in) return std::nullopt;
  mapping.date = *date.column;
  mapping.date_choices = date.open;
  mapping.description = *description;
  // Debit and credit columns against every line of the balance are offered the
  // balance's way round, for the user to confirm.
  if (mapping_sign_headers(rows, mapping) == SignHeaders::DebitCredit &&
      split_sign_by_balance(rows, mapping) == AmountSign::PlusOut) {
    // The swap needs no flag of its own. Afterwards `money_in` points at the column headed
    // "Debit", and mapping_own_side sees from the header that the sides are turned.
    std::swap(mapping.money_in, mapping.money_out);
  }
  return mapping;
}

bool balance_row(std::string_view lower) {
  return lower.find("balance") != std::string_view::npos ||
         lower.find("b/f") != std::string_view::npos ||
         lower.find("c/f") != std::string_view::npos || lower.starts_with("total");
}

// A mapping may come from elsewhere than guess_mapping, so nothing in it is taken for granted. The
// header row is checked first, which lets rows_to_statement index `rows` by it afterwards.
Status check_mapping(const Rows& rows, const ColumnMapping& m) {
  const auto invalid = [] { return std::unexpected(core::invalid_input(kInvalidMapping)); };
  if (m.header_row >= rows.size()) return invalid();
  const bool amount = m.amount.has_value();
  const bool split = m.money_in.has_value() && m.money_out.has_value();
  // Equal means both forms or neither, and both are refused. The second half catches an amount
  // column together with just one of the money columns.
  if (amount == split || (!split && (m.money_in || m.money_out))) return invalid();
  // The indicator signs one amount column; split columns carry their own sign.
  if (m.direction && !amount) return invalid();
  std::size_t columns = 0;
  // Rows may differ in length, so the widest one sets the limit. A column that exists in a single
  // row is accepted; cell_at reads it as empty in the others.
  for (const Row& row : rows) columns = std::max(columns, row.size());
  std::vector<std::size_t> used = {m.date, m.description};
  for (const auto& column :
       {m.amount, m.money_in, m.money_out, m.balance, m.reference, m.direction}) {
    if (column) used.push_back(*column);
  }
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i] >= columns) return invalid();
    for (std::size_t j = i + 1; j < used.size(); ++j) {
      // No column may serve two roles, so the same cells can't be, say, both the amount and the
      // balance.
      if (used[i] == used[j]) return invalid();
    }
  }
  return {};
}

}  // namespace

// Goes by the header's words alone, without a look at the content. The first fitting entry decides
// here too: "Value" as the whole cell is a value date, "Value of goods" isn't.
bool names_value_date(std::string_view header) {
  const HeaderWord* word = header_word(header);
  return word && word->role == GuessRole::ValueDate;
}

// The same scale as in mapping_from_header, the lower the better: "Date" gives 0, "Posting date"
// 1, "Value date" 10. Headers of any other role, or of none, give an empty result, which is not
// the same as 0.
std::optional<int> header_date_standing(std::string_view header) {
  const HeaderWord* word = header_word(header);
  if (!word || (word->role != GuessRole::Date && word->role != GuessRole::ValueDate)) {
    return std::nullopt;
  }
  return date_standing(word->role, word->rank);
}

namespace {

// An unset column reads as an empty header, which names no word, so the answer is no.
bool headed_as_ledger(const Row& header, std::optional<std::size_t> column, GuessRole side) {
  const HeaderWord* word = header_word(cell_at(header, column));
  return word && word->ledger && word->role == side;
}

// A Dr/Cr marker inside an amount cell ("500.00 Dr"), among the sampled rows.
bool amounts_marked(const Rows& rows, std::size_t header_row, std::optional<std::size_t> column) {
  const std::size_t end = std::min(rows.size(), header_row + 1 + kSampleRows);
  for (std::size_t r = header_row + 1; r < end; ++r) {
    const std::vector<std::string_view> words = split_words(cell_at(rows[r], column));
    // The marker has to follow something else in the cell; "Dr" alone doesn't count. One marked
    // cell among the sampled rows is enough for a yes.
    if (words.size() > 1 && direction_of(words.back())) return true;
  }
  return false;
}

}  // namespace

// Debit and credit columns say money in on a bank's statement where a cash book
// says money out.
SignHeaders mapping_sign_headers(const Rows& rows, const ColumnMapping& m) {
  // A type column of deposits and withdrawals names each line's side outright.
  if (m.direction) {
    return sides_named(rows, m.header_row + 1, m.direction) ? SignHeaders::Told
                                                            : SignHeaders::Marker;
  }
  if (m.amount) {
    return amounts_marked(rows, m.header_row, m.amount) ? SignHeaders::Marker
                                                        : SignHeaders::OneColumn;
  }
  const Row& header = rows[m.header_row];
  for (const auto column : {m.money_in, m.money_out}) {
    const HeaderWord* word = header_word(cell_at(header, column));
    // One such header is enough: "Debit" beside "Paid in" still counts as debit and credit. Plain
    // names on both sides, such as "Money in" and "Money out", tell the side themselves.
    if (word && word->ledger) return SignHeaders::DebitCredit;
  }
  return SignHeaders::Told;
}

// Finds split columns that are mapped against their own headers, `money_in` on "Debit" or
// `money_out` on "Credit". Only the debit and credit kind of word counts. A mapping with a single
// amount column has no sides to turn and gives PlusIn.
AmountSign mapping_own_side(const Rows& rows, const ColumnMapping& m) {
  const Row& header = rows[m.header_row];
  const bool turned = headed_as_ledger(header, m.money_in, GuessRole::MoneyOut) ||
                      headed_as_ledger(header, m.money_out, GuessRole::MoneyIn);
  return turned ? AmountSign::PlusOut : AmountSign::PlusIn;
}

namespace {

struct SampledLine {
  std::string date;
  std::int64_t amount = 0;
  std::optional<std::int64_t> balance;
};

}  // namespace

// Tests the split columns as mapped against the running balance. Suppose "Debit" is mapped as
// money out, and a debit of 50.00 comes with a balance going from 200.00 to 250.00: the line is
// sampled as -5000 while the balance rose by 5000, which speaks for PlusOut. Without all three
// columns, or without a clear answer, the result is empty and the mapping stays as it is.
std::optional<AmountSign> split_sign_by_balance(const Rows& rows, const ColumnMapping& mapping) {
  if (!mapping.money_in || !mapping.money_out || !mapping.balance) return std::nullopt;
  const std::size_t end = std::min(rows.size(), mapping.header_row + 1 + kSampleRows);
  DateOrderVote vote;
  for (std::size_t r = mapping.header_row + 1; r < end; ++r) {
    // The dates vote in a pass of their own, because the order has to be settled before the first
    // of them is read below.
    vote.add(cell_at(rows[r], mapping.date));
  }
  const DateOrder order = vote.order(DateOrder::DayMonthYear);
  std::vector<SampledLine> sampled;
  for (std::size_t r = mapping.header_row + 1; r < end; ++r) {
    const auto in = read_amount(cell_at(rows[r], mapping.money_in), 2);
    const auto out = read_amount(cell_at(rows[r], mapping.money_out), 2);
    // Rows with neither side readable, such as headings or an opening balance, move no money and
    // are left out.
    if (!in && !out) continue;
    // An unreadable date becomes an empty string and the line still counts. The sides are taken
    // without their signs, as in rows_to_statement, so "-50.00" and "50.00" under money out both
    // give -5000. Amounts and balances share the exponent 2, which keeps them comparable whatever
    // the currency.
    sampled.push_back(
        SampledLine{read_date_or_day(cell_at(rows[r], mapping.date), order).value_or(""),
                    std::llabs(in.value_or(0)) - std::llabs(out.value_or(0)),
                    read_amount(cell_at(rows[r], mapping.balance), 2)});
  }
  switch (balance_says(std::span<const SampledLine>(sampled))) {
    case BalanceSays::Agrees:
      return AmountSign::PlusIn;
    case BalanceSays::TheOtherWay:
      return AmountSign::PlusOut;
    default:
      return std::nullopt;
  }
}

// The first row that yields a whole mapping wins, even if a later one would fit as well.
// Letterhead rows fail by themselves, as they lack the headers or the content below them.
std::optional<ColumnMapping> guess_mapping(const Rows& rows) {
  const std::size_t limit = std::min(rows.size(), kHeaderSearchRows);
  for (std::size_t i = 0; i < limit; ++i) {
    if (auto mapping = mapping_from_header(rows, i)) return mapping;
  }
  return std::nullopt;
}

// Works in three stages: settle what holds for the whole table (date order, direction marks,
// decimal mark), read row by row into lines, then correct and check the lines as a whole.
// Unreadable rows become issues and don't stop the import; only a mapping that doesn't fit the
// table fails it.
Result<ReaderResult> rows_to_statement(const Rows& rows, const ColumnMapping& mapping,
                                       const Currency& currency, std::string_view source,
                                       DateOrder default_order) {
  TAVORO_TRY(check_mapping(rows, mapping));
  ReaderResult result;
  DateOrder order = default_order;
  // An order given with the mapping is final, so no vote is held and nothing is noted about it in
  // the result.
  if (mapping.date_order) {
    order = *mapping.date_order;
  } else {
    DateOrderVote vote;
    const auto dated = date_order_columns(rows[mapping.header_row], mapping.date);
    // The vote takes in every row, not a sample, since a single date late in the table may be the
    // one that tells day from month.
    for (std::size_t i = mapping.header_row + 1; i < rows.size(); ++i) {
      for (const std::size_t column : dated) vote.add(cell_at(rows[i], column));
    }
    order = vote.order(default_order);
    vote.note(result, order);
  }
  // Read from the whole column before the loop, so each row's marker is understood in the same
  // way.
  const DirectionMarks marks = direction_marks(rows, mapping.header_row + 1, mapping.direction);
  const DecimalMark decimal =
      decimal_mark_of(rows, mapping.header_row + 1,
                      {mapping.amount, mapping.money_in, mapping.money_out, mapping.balance});
  SummaryRows summaries;
  // Runs parallel to `result.lines`, as `raws` does: entry n holds the row number of line n, and
  // its raw text. A line pushed without the other two would tie later messages to the wrong row.
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  // Room for a line a row at once: a million lines moved at each growth cost as
  // much as reading them.
  if (rows.size() > mapping.header_row + 1)
    result.lines.reserve(rows.size() - mapping.header_row - 1);
  for (std::size_t i = mapping.header_row + 1; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Skipped before anything is counted or reported, yet the row keeps its number, so the numbers
    // in messages still match the table.
    if (blank_row(row)) continue;
    const std::string raw = row_text(row);
    const std::string lower = lower_text(raw);
    // Counted from 1 for the user: the row at index 7 is reported as "Row 8".
    const std::size_t row_number = i + 1;
    std::optional<std::int64_t> amount;
    std::optional<std::int64_t> in;
    std::optional<std::int64_t> out;
    // Tells an empty amount from one that can't be read. The first is passed over in silence, the
    // second becomes an issue.
    bool amount_given = false;
    if (mapping.amount) {
      amount_given = !trim_text(cell_at(row, mapping.amount)).empty();
      amount = read_amount(cell_at(row, mapping.amount), currency.exponent, decimal);
    } else {
      const std::string& in_cell = cell_at(row, mapping.money_in);
      const std::string& out_cell = cell_at(row, mapping.money_out);
      in = read_amount(in_cell, currency.exponent, decimal);
      out = read_amount(out_cell, currency.exponent, decimal);
      amount_given = !trim_text(in_cell).empty() || !trim_text(out_cell).empty();
      // Each side must be readable, blank or a dash, and one of them readable. In "100.00" with
      // out blank gives 10000 at two decimals; out "-25.00" gives -2500, since the column and not
      // the sign says the side. In "100.00" with out "abc" gives no amount, so the row is reported
      // instead of half read.
      if ((in || trim_text(in_cell).empty() || trim_text(in_cell) == "-") &&
          (out || trim_text(out_cell).empty() || trim_text(out_cell) == "-") && (in || out)) {
        amount = (in ? std::abs(*in) : 0) - (out ? std::abs(*out) : 0);
      }
    }
    if (amount) amount = signed_by(*amount, cell_at(row, mapping.direction), marks);
    const auto balance = read_amount(cell_at(row, mapping.balance), currency.exponent, decimal);
    const auto date = read_date_or_day(cell_at(row, mapping.date), order);
    // Asked before the date and amount checks, because a totals or balance row may carry both and
    // would then pass as a booking. If `worded` declines the row, it goes on below like any other.
    if (const auto kind = summary_kind(row);
        kind &&
        summaries.worded(
            *kind, row_number, raw, date.has_value(), result.lines,
            SummaryFigures{balance, mapping.amount ? amount : std::nullopt, in, out,
                           !mapping.amount || side_marked(cell_at(row, mapping.amount),
                                                          cell_at(row, mapping.direction))})) {
      continue;
    }
    if (!date) {
      // Without a date and without an amount the row is taken for a heading or a note. With an
      // amount it may be a booking, so the user is told, unless the row speaks of a balance or a
      // total.
      if (!amount_given || balance_row(lower)) continue;
      result.issues.push_back(make_issue(
          row_number, "Row " + std::to_string(row_number) + ": the date can't be read.", raw));
      continue;
    }
    if (!amount) {
      if (!amount_given || balance_row(lower)) continue;
      result.issues.push_back(make_issue(
          row_number, "Row " + std::to_string(row_number) + ": the amount can't be read.", raw));
      continue;
    }
    // A nought on a balance row is no booking. Other lines of nought are kept, as a bank may list
    // them.
    if (*amount == 0 && balance_row(lower)) continue;
    Line line;
    line.date = *date;
    line.description = squeeze_spaces(cell_at(row, mapping.description));
    line.amount = *amount;
    line.balance = balance;
    const std::string reference = squeeze_spaces(cell_at(row, mapping.reference));
    // An empty cell leaves the reference unset, so "no reference" and "blank reference" are the
    // same thing for a line.
    if (!reference.empty()) line.reference = reference;
    line.source = std::string(source);
    result.lines.push_back(std::move(line));
    line_rows.push_back(row_number);
    raws.push_back(raw);
  }
  // The order of the steps from here on matters, as each works on the lines the one before has
  // left. Summary rows are settled once all lines are known, balances are put on the "after"
  // footing before the sign is judged by them, and the balances are checked only when the amounts
  // have their final sign.
  summaries.settle(result.lines, line_rows, raws, mapping.balance_rows_are_lines);
  result.balance_rows_asked = summaries.asked();
  balances_before_made_after(result.lines);
  const bool owed =
      mapping.balance && names_owed_balance(cell_at(rows[mapping.header_row], mapping.balance));
  // Brings together all that can speak for a sign: the lines with their balances, an owed balance,
  // the user's own choice, the kind of headers and the side the columns are mapped to.
  const SignReading sign =
      table_line_sign(result.lines, owed, mapping.amount_sign, mapping_sign_headers(rows, mapping),
                      mapping_own_side(rows, mapping));
  apply_sign(sign, result, summaries);
  summaries.give_balances(result);
  check_balances(result, line_rows, raws);
  summaries.check_lines(result);
  return result;
}

// The way in for input without a profile. OFX text goes to its own reader; anything else is taken
// as a table, its columns are guessed, and it is read by rows_to_statement. If no header is found
// the input is refused, since the user has to supply a mapping first.
Result<ReaderResult> generic_parse(const ReaderInput& input, const Currency& currency, bool ofx) {
  if (ofx) {
    std::string text;
    if (input.is_text) {
      text = input.text;
    } else {
      // OFX that arrives as rows is joined to text again, one line a row, because the reader works
      // on text.
      for (const Row& row : input.rows) text += row_text(row) + "\n";
    }
    std::vector<ReaderResult> statements = ofx_statements(text, currency);
    // Only the first statement is handed back, even when the text holds several.
    return std::move(statements.front());
  }
  Rows parsed;
  if (input.is_text) parsed = TAVORO_TRY(parse_csv(input.text));
  // Both branches are lvalues, so this refers to the rows and copies nothing. `parsed` is declared
  // outside the `if` so that it outlives the reference.
  const Rows& rows = input.is_text ? parsed : input.rows;
  const auto mapping = guess_mapping(rows);
  if (!mapping) return std::unexpected(core::invalid_input(kInvalidMapping));
  return rows_to_statement(rows, *mapping, currency, kGenericTableSource);
}

// These names are what to_json writes and amount_sign_named reads back. Changing one makes
// mappings stored under the old name unreadable.
std::string_view amount_sign_name(AmountSign sign) {
  return sign == AmountSign::PlusOut ? "plusOut" : "plusIn";
}

// Compares with the names amount_sign_name gives, so the two directions can't drift apart. The
// match is exact, capitals included; an unknown name gives an empty result and not a default.
std::optional<AmountSign> amount_sign_named(std::string_view name) {
  for (const AmountSign sign : {AmountSign::PlusIn, AmountSign::PlusOut}) {
    if (amount_sign_name(sign) == name) return sign;
  }
  return std::nullopt;
}

std::string_view date_order_name(DateOrder order) {
  switch (order) {
    case DateOrder::DayMonthYear:
      return "dmy";
    case DateOrder::MonthDayYear:
      return "mdy";
    case DateOrder::YearMonthDay:
      return "ymd";
  }
  // The switch covers each order; this return is for a value outside the enumeration, which the
  // language allows.
  return "dmy";
}

// A new order must be added to this list as well as to date_order_name, or its name could be
// written but not read back: "mdy" is found only because MonthDayYear is tried here.
std::optional<DateOrder> date_order_named(std::string_view name) {
  for (const DateOrder order :
       {DateOrder::DayMonthYear, DateOrder::MonthDayYear, DateOrder::YearMonthDay}) {
    if (date_order_name(order) == name) return order;
  }
  return std::nullopt;
}

// The header row, date and description are always written. The optional parts appear only when
// set, so a missing key means "not chosen" and never column 0. Columns and the header row are
// counted from 0, unlike the row numbers in messages.
core::Json to_json(const ColumnMapping& mapping) {
  core::Json out{{"headerRow", mapping.header_row},
                 {"date", mapping.date},
                 {"description", mapping.description}};
  if (mapping.amount) out["amount"] = *mapping.amount;
  if (mapping.money_in) out["moneyIn"] = *mapping.money_in;
  if (mapping.money_out) out["moneyOut"] = *mapping.money_out;
  if (mapping.balance) out["balance"] = *mapping.balance;
  if (mapping.reference) out["reference"] = *mapping.reference;
  if (mapping.direction) out["direction"] = *mapping.direction;
  if (mapping.date_order) out["dateOrder"] = date_order_name(*mapping.date_order);
  if (mapping.amount_sign) out["amountSign"] = amount_sign_name(*mapping.amount_sign);
  if (!mapping.date_choices.empty()) out["dateChoices"] = mapping.date_choices;
  // Three states: no key while the question about balance rows is unanswered, otherwise "lines" or
  // "balances". Writing "balances" for an unset value would pass off an open question as an
  // answer.
  if (mapping.balance_rows_are_lines) {
    out["balanceRows"] = *mapping.balance_rows_are_lines ? "lines" : "balances";
  }
  return out;
}

}  // namespace tavoro::importers
