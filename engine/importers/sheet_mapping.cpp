// A cash book's mapping guessed from its header, and the cash book's plain values.
// The statement guess finds the date, the description and the money; a cash
// book adds the columns a bank statement lacks: the category and who was paid.
#include <array>
#include <nlohmann/json.hpp>

#include "importers/cash_book.hpp"
#include "importers/line_rules.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

constexpr auto kCategoryHeaders = std::to_array<std::string_view>(
    {"category", "categories", "account", "type of expense", "expense type", "type", "head",
     "class", "vote", "ledger", "nature", "kind"});
constexpr auto kCounterpartyHeaders = std::to_array<std::string_view>(
    {"paid to", "paid to / from", "paid to/from", "paid to or from", "payee", "received from",
     "from/to", "to/from", "from / to", "to / from", "supplier", "customer", "party", "name",
     "counterparty", "who"});

std::optional<std::size_t> column_named(const Row& header, std::span<const std::string_view> names,
                                        const CashBookMapping& taken) {
  for (std::size_t c = 0; c < header.size(); ++c) {
    const std::string cell = lower_text(squeeze_spaces(header[c]));
    if (std::ranges::find(names, cell) == names.end()) continue;
    if (c == taken.date || c == taken.description || c == taken.amount || c == taken.money_in ||
        c == taken.money_out || c == taken.balance || c == taken.reference || c == taken.category ||
        c == taken.counterparty || c == taken.marker) {
      continue;
    }
    return c;
  }
  return std::nullopt;
}

// The rows with the day numbers of each column headed as a date, within the rows a
// header is looked for in, written as dates: a date column saved without its date
// format is still a date column. Other columns keep their numbers, so an amount
// never reads as a day.
Rows with_dated_day_numbers(const Rows& rows) {
  Rows dated = rows;
  const std::size_t header_rows = std::min<std::size_t>(rows.size(), kCashBookHeaderSearchRows);
  for (std::size_t h = 0; h < header_rows; ++h) {
    for (std::size_t c = 0; c < rows[h].size(); ++c) {
      if (lower_text(rows[h][c]).find("date") == std::string::npos) continue;
      for (std::size_t r = h + 1; r < dated.size(); ++r) {
        if (c >= dated[r].size()) continue;
        if (auto date = day_number_date(dated[r][c])) dated[r][c] = std::move(*date);
      }
    }
  }
  return dated;
}

}  // namespace

namespace {

// The rows a guess samples to see which way a sheet's markers go.
constexpr std::size_t kSampledBookRows = 50;

bool marked_amounts(const Rows& rows, std::size_t first, std::size_t end, std::size_t amount) {
  for (std::size_t r = first; r < end; ++r) {
    if (amount >= rows[r].size()) continue;
    const std::vector<std::string_view> words = split_words(rows[r][amount]);
    if (words.size() > 1 && direction_of(words.back())) return true;
  }
  return false;
}

// What the sampled rows' running balance, read as the cash book reads it (its own
// "Dr" money held), says of the mapping's sides.
BalanceSays sampled_balance(const Rows& rows, const CashBookMapping& mapping) {
  const std::size_t end = std::min(rows.size(), mapping.header_row + 1 + kSampledBookRows);
  if (!mapping.balance || mapping.header_row + 1 >= end) return BalanceSays::Nothing;
  CashBookTab sampled{"", Rows(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(end))};
  const auto read = read_cash_book({std::move(sampled)}, mapping, Currency{});
  return read ? balance_says(std::span<const CashBookRow>(read->rows)) : BalanceSays::Nothing;
}

// Whether the sampled rows' Dr/Cr markers, read as a cash book's, run against its
// balance on every row.
bool markers_against_the_balance(const Rows& rows, const CashBookMapping& mapping) {
  const std::size_t first = mapping.header_row + 1;
  const std::size_t end = std::min(rows.size(), first + kSampledBookRows);
  if (!mapping.marker && !marked_amounts(rows, first, end, *mapping.amount)) return false;
  return sampled_balance(rows, mapping) == BalanceSays::TheOtherWay;
}

}  // namespace

bool ledger_marked(const Rows& rows, const CashBookMapping& mapping) {
  const std::size_t first = mapping.header_row + 1;
  const std::size_t end = std::min(rows.size(), first + kSampledBookRows);
  for (std::size_t r = first; r < end; ++r) {
    std::string_view mark;
    if (mapping.marker && *mapping.marker < rows[r].size()) mark = rows[r][*mapping.marker];
    if (!direction_of(mark) && mapping.amount && *mapping.amount < rows[r].size()) {
      const std::vector<std::string_view> words = split_words(rows[r][*mapping.amount]);
      if (words.size() > 1) mark = words.back();
    }
    if (direction_of(mark) && !side_of(mark)) return true;
  }
  return false;
}

std::optional<CashBookMapping> guess_sheet_mapping(const Rows& rows) {
  auto guessed = guess_mapping(rows);
  if (!guessed) guessed = guess_mapping(with_dated_day_numbers(rows));
  if (!guessed) return std::nullopt;
  // The guess reads debit and credit as a bank prints them; a cash book's own Dr is
  // money in.
  const bool ledger =
      guessed->money_in && mapping_sign_headers(rows, *guessed) == SignHeaders::DebitCredit;
  if (ledger && mapping_own_side(rows, *guessed) == AmountSign::PlusIn) {
    std::swap(guessed->money_in, guessed->money_out);
  }
  CashBookMapping mapping;
  mapping.header_row = guessed->header_row;
  mapping.date = guessed->date;
  mapping.description = guessed->description;
  mapping.amount = guessed->amount;
  mapping.money_in = guessed->money_in;
  mapping.money_out = guessed->money_out;
  mapping.balance = guessed->balance;
  mapping.reference = guessed->reference;
  mapping.marker = guessed->direction;
  const Row& header = rows[mapping.header_row];
  // The statement guess may take the only column of words for the description; a
  // column headed as a category or a payee says so, and keeps its own role.
  if (mapping.description) {
    const std::string named = lower_text(squeeze_spaces(header[*mapping.description]));
    const bool category = std::ranges::find(kCategoryHeaders, named) != kCategoryHeaders.end();
    const bool payee = std::ranges::find(kCounterpartyHeaders, named) != kCounterpartyHeaders.end();
    if (category) mapping.category = mapping.description;
    if (payee) mapping.counterparty = mapping.description;
    if (category || payee) mapping.description.reset();
  }
  if (!mapping.category) mapping.category = column_named(header, kCategoryHeaders, mapping);
  // Debit and credit columns read the book's way unless its balance runs against them
  // on every row, when they are offered the bank's way; either is for the user to
  // confirm unless the balance agrees.
  if (ledger) {
    const BalanceSays says = sampled_balance(rows, mapping);
    if (says == BalanceSays::TheOtherWay) std::swap(mapping.money_in, mapping.money_out);
    mapping.sides_untold = says != BalanceSays::Agrees;
  }
  // A cash book's Dr is money in; markers whose balance runs the bank's way on every
  // row are offered the bank's way, for the user to confirm.
  if (mapping.amount && markers_against_the_balance(rows, mapping)) {
    mapping.marker_dr_out = true;
    mapping.sides_untold = true;
  }
  // Dr and Cr without a balance: nothing shows whose they are, so the book's own way
  // is read and said. Words of a side need no balance.
  if (mapping.amount && !mapping.balance && ledger_marked(rows, mapping)) {
    mapping.sides_untold = true;
  }
  if (!mapping.counterparty) {
    mapping.counterparty = column_named(header, kCounterpartyHeaders, mapping);
  }
  return mapping;
}

std::string_view skip_reason_name(SkipReason reason) {
  switch (reason) {
    case SkipReason::Totals:
      return "totals";
    case SkipReason::Opening:
      return "opening";
    case SkipReason::Date:
      return "date";
    case SkipReason::Amount:
      return "amount";
    case SkipReason::NoAmount:
      return "noAmount";
    case SkipReason::Heading:
      return "heading";
    case SkipReason::Blank:
      return "blank";
  }
  return "blank";
}

std::string_view cash_direction_name(CashDirection direction) {
  switch (direction) {
    case CashDirection::Signed:
      return "signed";
    case CashDirection::Out:
      return "out";
    case CashDirection::In:
      return "in";
    case CashDirection::Category:
      return "category";
  }
  return "signed";
}

std::optional<CashDirection> cash_direction_named(std::string_view name) {
  for (const CashDirection direction :
       {CashDirection::Signed, CashDirection::Out, CashDirection::In, CashDirection::Category}) {
    if (cash_direction_name(direction) == name) return direction;
  }
  return std::nullopt;
}

core::Json to_json(const CashBookMapping& mapping) {
  core::Json out{{"headerRow", mapping.header_row}, {"date", mapping.date}};
  const auto put = [&](const char* key, std::optional<std::size_t> column) {
    if (column) out[key] = *column;
  };
  put("description", mapping.description);
  put("amount", mapping.amount);
  if (mapping.amount) out["direction"] = cash_direction_name(mapping.direction);
  put("moneyIn", mapping.money_in);
  put("moneyOut", mapping.money_out);
  put("balance", mapping.balance);
  put("reference", mapping.reference);
  put("category", mapping.category);
  put("counterparty", mapping.counterparty);
  put("marker", mapping.marker);
  if (mapping.marker_dr_out) out["markerDrOut"] = true;
  if (mapping.sides_untold) out["sidesUntold"] = true;
  return out;
}

}  // namespace tavoro::importers
