// Tables without a profile: guessing the columns from the header row, reading the
// rows by a column mapping, and the plain values the module hands back.
#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "importers/importers.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

using core::Status;

constexpr std::size_t kHeaderSearchRows = 30;

enum class GuessRole {
  None,
  Date,
  ValueDate,
  Description,
  Amount,
  MoneyIn,
  MoneyOut,
  Balance,
  Reference
};

bool has_any(std::string_view cell, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(
      words, [&](std::string_view w) { return cell.find(w) != std::string_view::npos; });
}
bool is_any(std::string_view cell, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view w) { return cell == w; });
}

GuessRole guess_role(std::string_view raw) {
  const std::string cell = lower_text(squeeze_spaces(raw));
  if (cell.empty() || cell.size() > 60) return GuessRole::None;
  if (has_any(cell, {"balance"})) return GuessRole::Balance;
  if (has_any(cell, {"value date"})) return GuessRole::ValueDate;
  if (has_any(cell, {"date", "completion time"}) || cell == "time") return GuessRole::Date;
  if (has_any(cell, {"reference", "receipt", "cheque"}) ||
      is_any(cell, {"ref", "ref.", "ref no"})) {
    return GuessRole::Reference;
  }
  if (has_any(cell, {"money in", "credit", "deposit", "paid in", "received"}) ||
      is_any(cell, {"in", "cr"})) {
    return GuessRole::MoneyIn;
  }
  if (has_any(cell, {"money out", "debit", "withdraw", "paid out"}) ||
      is_any(cell, {"out", "dr"})) {
    return GuessRole::MoneyOut;
  }
  if (has_any(cell, {"amount"})) return GuessRole::Amount;
  if (has_any(cell, {"description", "details", "narrative", "narration", "particulars", "memo",
                     "transaction", "payee", "remarks"})) {
    return GuessRole::Description;
  }
  return GuessRole::None;
}

std::optional<ColumnMapping> mapping_from_header(const Row& row, std::size_t index) {
  ColumnMapping mapping;
  mapping.header_row = index;
  std::optional<std::size_t> date;
  std::optional<std::size_t> value_date;
  std::optional<std::size_t> description;
  for (std::size_t column = 0; column < row.size(); ++column) {
    const auto take = [&](std::optional<std::size_t>& slot) {
      if (!slot) slot = column;
    };
    switch (guess_role(row[column])) {
      case GuessRole::Date:
        take(date);
        break;
      case GuessRole::ValueDate:
        take(value_date);
        break;
      case GuessRole::Description:
        take(description);
        break;
      case GuessRole::Amount:
        take(mapping.amount);
        break;
      case GuessRole::MoneyIn:
        take(mapping.money_in);
        break;
      case GuessRole::MoneyOut:
        take(mapping.money_out);
        break;
      case GuessRole::Balance:
        take(mapping.balance);
        break;
      case GuessRole::Reference:
        take(mapping.reference);
        break;
      case GuessRole::None:
        break;
    }
  }
  if (!date) date = value_date;
  if (!date || !description) return std::nullopt;
  if (mapping.money_in && mapping.money_out) {
    mapping.amount.reset();
  } else {
    mapping.money_in.reset();
    mapping.money_out.reset();
  }
  if (!mapping.amount && !mapping.money_in) return std::nullopt;
  mapping.date = *date;
  mapping.description = *description;
  return mapping;
}

const std::string& cell_at(const Row& row, std::optional<std::size_t> column) {
  static const std::string empty;
  if (!column || *column >= row.size()) return empty;
  return row[*column];
}

DateOrder date_order_of(const Rows& rows, std::size_t from, std::size_t column) {
  for (std::size_t i = from; i < rows.size(); ++i) {
    const std::string& cell = cell_at(rows[i], column);
    const auto dmy = read_date(cell, DateOrder::DayMonthYear);
    const auto mdy = read_date(cell, DateOrder::MonthDayYear);
    if (dmy && !mdy) return DateOrder::DayMonthYear;
    if (mdy && !dmy) return DateOrder::MonthDayYear;
  }
  return DateOrder::DayMonthYear;
}

bool balance_row(std::string_view lower) {
  return lower.find("balance") != std::string_view::npos ||
         lower.find("b/f") != std::string_view::npos ||
         lower.find("c/f") != std::string_view::npos || lower.starts_with("total");
}

Status check_mapping(const Rows& rows, const ColumnMapping& m) {
  const auto invalid = [] { return std::unexpected(core::invalid_input(kInvalidMapping)); };
  if (m.header_row >= rows.size()) return invalid();
  const bool amount = m.amount.has_value();
  const bool split = m.money_in.has_value() && m.money_out.has_value();
  if (amount == split || (!split && (m.money_in || m.money_out))) return invalid();
  std::size_t columns = 0;
  for (const Row& row : rows) columns = std::max(columns, row.size());
  std::vector<std::size_t> used = {m.date, m.description};
  for (const auto& column : {m.amount, m.money_in, m.money_out, m.balance, m.reference}) {
    if (column) used.push_back(*column);
  }
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i] >= columns) return invalid();
    for (std::size_t j = i + 1; j < used.size(); ++j) {
      if (used[i] == used[j]) return invalid();
    }
  }
  return {};
}

}  // namespace

std::optional<ColumnMapping> guess_mapping(const Rows& rows) {
  const std::size_t limit = std::min(rows.size(), kHeaderSearchRows);
  for (std::size_t i = 0; i < limit; ++i) {
    if (auto mapping = mapping_from_header(rows[i], i)) return mapping;
  }
  return std::nullopt;
}

Result<ReaderResult> rows_to_statement(const Rows& rows, const ColumnMapping& mapping,
                                       const Currency& currency, std::string_view source) {
  TAVORO_TRY(check_mapping(rows, mapping));
  const DateOrder order = date_order_of(rows, mapping.header_row + 1, mapping.date);
  ReaderResult result;
  std::vector<std::size_t> line_rows;
  std::vector<std::string> raws;
  for (std::size_t i = mapping.header_row + 1; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (blank_row(row)) continue;
    const std::string raw = row_text(row);
    const std::string lower = lower_text(raw);
    const std::size_t row_number = i + 1;
    std::optional<std::int64_t> amount;
    bool amount_given = false;
    if (mapping.amount) {
      amount_given = !trim_text(cell_at(row, mapping.amount)).empty();
      amount = read_amount(cell_at(row, mapping.amount), currency.exponent);
    } else {
      const std::string& in_cell = cell_at(row, mapping.money_in);
      const std::string& out_cell = cell_at(row, mapping.money_out);
      const auto in = read_amount(in_cell, currency.exponent);
      const auto out = read_amount(out_cell, currency.exponent);
      amount_given = !trim_text(in_cell).empty() || !trim_text(out_cell).empty();
      if ((in || trim_text(in_cell).empty() || trim_text(in_cell) == "-") &&
          (out || trim_text(out_cell).empty() || trim_text(out_cell) == "-") && (in || out)) {
        amount = (in ? std::abs(*in) : 0) - (out ? std::abs(*out) : 0);
      }
    }
    const auto date = read_date(cell_at(row, mapping.date), order);
    if (!date) {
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
    if (*amount == 0 && balance_row(lower)) continue;
    Line line;
    line.date = *date;
    line.description = squeeze_spaces(cell_at(row, mapping.description));
    line.amount = *amount;
    line.balance = read_amount(cell_at(row, mapping.balance), currency.exponent);
    const std::string reference = squeeze_spaces(cell_at(row, mapping.reference));
    if (!reference.empty()) line.reference = reference;
    line.source = std::string(source);
    result.lines.push_back(std::move(line));
    line_rows.push_back(row_number);
    raws.push_back(raw);
  }
  check_balances(result, line_rows, raws);
  return result;
}

Result<ReaderResult> generic_parse(const ReaderInput& input, const Currency& currency, bool ofx) {
  if (ofx) {
    if (input.is_text) return parse_ofx(input.text, currency);
    std::string text;
    for (const Row& row : input.rows) text += row_text(row) + "\n";
    return parse_ofx(text, currency);
  }
  const Rows rows = input.is_text ? parse_csv(input.text) : input.rows;
  const auto mapping = guess_mapping(rows);
  if (!mapping) return std::unexpected(core::invalid_input(kInvalidMapping));
  return rows_to_statement(rows, *mapping, currency, "generic.table");
}

core::Json to_json(const ReaderResult& result) {
  core::Json lines = core::Json::array();
  for (const Line& line : result.lines) {
    core::Json item;
    item["date"] = line.date;
    item["description"] = line.description;
    item["amount"] = line.amount;
    item["balance"] = line.balance ? core::Json(*line.balance) : core::Json();
    item["reference"] = line.reference ? core::Json(*line.reference) : core::Json();
    item["counterparty"] = line.counterparty ? core::Json(*line.counterparty) : core::Json();
    item["source"] = line.source;
    lines.push_back(std::move(item));
  }
  core::Json issues = core::Json::array();
  for (const Issue& issue : result.issues) {
    issues.push_back(
        core::Json{{"row", issue.row}, {"message", issue.message}, {"raw", issue.raw}});
  }
  core::Json out{{"lines", std::move(lines)}, {"issues", std::move(issues)}};
  if (result.detected) out["detected"] = *result.detected;
  if (result.period_start) out["periodStart"] = *result.period_start;
  if (result.period_end) out["periodEnd"] = *result.period_end;
  if (result.closing_balance) out["closingBalance"] = *result.closing_balance;
  return out;
}

core::Json to_json(const ColumnMapping& mapping) {
  core::Json out{{"headerRow", mapping.header_row},
                 {"date", mapping.date},
                 {"description", mapping.description}};
  if (mapping.amount) out["amount"] = *mapping.amount;
  if (mapping.money_in) out["moneyIn"] = *mapping.money_in;
  if (mapping.money_out) out["moneyOut"] = *mapping.money_out;
  if (mapping.balance) out["balance"] = *mapping.balance;
  if (mapping.reference) out["reference"] = *mapping.reference;
  return out;
}

}  // namespace tavoro::importers
