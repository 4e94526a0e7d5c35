// The statement readers module's functions and their table. A page's texts are
// at most 1 MiB each and its lists at most 100,000 items, so large inputs arrive
// in pieces: file bytes as base64 text, text as a list of pieces, and rows as
// {text: [pieces of their rows text]}; small ones may come whole. A table the
// page reads with several readers is handed over once (importersHoldRows) and
// named by its handle, {held: handle}, in each reader's call.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/bank_rules.hpp"
#include "core/result.hpp"
#include "importers/cash_book.hpp"
#include "importers/importers.hpp"
#include "importers/switch/switch_file.hpp"
#include "wasm/held_tables.hpp"
#include "wasm/importer_calls.hpp"
#include "wasm/module_args.hpp"

namespace tavoro::wasm {
namespace {

namespace imp = importers;

// The largest currency exponent read_currency accepts.
constexpr std::size_t kMaxExponent = 6;
// The last row a sheet can have.
constexpr std::uint64_t kMaxSheetRow = 1'048'576;

// Gathers six bits a character and gives out a byte whenever eight are ready. "TWE=" loses its
// padding, T and W make 12 bits and give the byte "M" with 4 left over, and E brings those to 10
// and gives "a"; the last 2 bits are dropped. Padding may be left out, but a space or line break
// inside the text is refused.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Built at compile time and indexed by byte value; -1 marks a character outside the alphabet,
  // which is why the entries are signed.
  static constexpr auto table = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
      t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return t;
  }();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Checked before anything is allocated. The division rounds down, so the estimate is never above
  // the true size and a file just within the limit is not refused here; the exact size is checked
  // after decoding.
  if (text.size() / 4 * 3 > imp::kMaxFileBytes) {
    return std::unexpected(core::invalid_input(imp::kFileTooLarge));
  }
  std::vector<std::uint8_t> bytes;
  // The extra 3 covers the one or two bytes an incomplete last group of characters can add.
  bytes.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    // The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
    const std::int8_t value = table[static_cast<unsigned char>(c)];
    if (value < 0) return std::unexpected(core::fields_error());
    // The buffer is never cleared. Bytes already given out shift off the top of the unsigned
    // value, and at most 12 of its low bits are still wanted at any time.
    buffer = (buffer << 6U) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
    }
  }
  if (bytes.size() > imp::kMaxFileBytes) {
    return std::unexpected(core::invalid_input(imp::kFileTooLarge));
  }
  return bytes;
}

// A text, or a list of texts to join.
Result<std::string> read_pieces(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array()) return std::unexpected(core::fields_error());
  std::string text;
  for (const Json& piece : value) {
    if (!piece.is_string()) return std::unexpected(core::fields_error());
    // Pieces are joined with nothing between them, so the page may cut a text in the middle of a
    // row, or even between a backslash and its letter; parsing starts only once the whole is
    // joined. An empty list gives an empty text.
    text += piece.get_ref<const std::string&>();
  }
  return text;
}

// Rows as text: each row ends with a line feed and its cells are parted by tabs; in
// a cell, a backslash, tab, line feed or carriage return is written "\\", "\t",
// "\n" or "\r". Against the rows' JSON inside a text, a cell costs one character
// and nothing is escaped twice, so the rows of any file the readers take fit a
// request.
Result<imp::Rows> rows_from_text(std::string_view text) {
  imp::Rows rows;
  // One budget serves the whole text and is charged before each cell is stored, so an oversized
  // table stops the reading part way instead of being built first.
  imp::CellBudget budget;
  imp::Row row;
  std::string cell;
  // True while a cell is open, by its content or by the tab before it, so that a line feed knows
  // whether it has a cell to close. "a\tb\n" gives two cells and "\t\n" gives two empty ones,
  // while "\n" alone gives a row with no cells.
  bool in_row = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Steps on to the escaped letter; a text that ends in a lone backslash is refused.
      if (++i == text.size()) return std::unexpected(core::fields_error());
      const char escaped = text[i];
      if (escaped == 't') {
        cell += '\t';
      } else if (escaped == 'n') {
        cell += '\n';
      } else if (escaped == 'r') {
        cell += '\r';
      } else if (escaped == '\\') {
        cell += '\\';
      } else {
        return std::unexpected(core::fields_error());
      }
      // An escape counts as content, so a cell holding only an escaped character is still closed
      // by the line feed.
      in_row = true;
    } else if (c == '\t' || c == '\n') {
      if (c == '\t' || in_row) {
        TAVORO_TRY(budget.take(1));
        row.push_back(std::move(cell));
        // A moved-from string has no promised content, so it is cleared before the next cell is
        // added to it; the row below is cleared for the same reason.
        cell.clear();
      }
      // A tab promises another cell, even an empty one; a line feed promises nothing.
      in_row = c == '\t';
      if (c == '\n') {
        if (row.empty()) TAVORO_TRY(budget.take(1));  // an empty row costs as much as a cell
        rows.push_back(std::move(row));
        row.clear();
      }
    } else {
      // A cell's plain characters copied as one run.
      const std::size_t end = std::min(text.find_first_of("\\\t\n", i), text.size());
      // The character at i is not a separator, so the run holds at least one character. Stopping
      // at end - 1 lets the loop's own step land on the separator, or on the end of the text when
      // none is left.
      cell.append(text.substr(i, end - i));
      i = end - 1;
      in_row = true;
    }
  }
  // A row counts only once its line feed arrives, so a text cut short is refused rather than read
  // with its last row missing or partial. An empty text is simply no rows.
  if (in_row || !row.empty()) return std::unexpected(core::fields_error());
  return rows;
}

// Takes either an object whose text goes through rows_from_text or a plain list of rows. It does
// not know handles: calls that accept a held table go through read_table, which comes here only
// when no handle is given.
Result<imp::Rows> read_rows(const Json& value) {
  if (value.is_object()) {
    const std::string text = TAVORO_TRY(read_pieces(member(value, "text")));
    return rows_from_text(text);
  }
  if (!value.is_array()) return std::unexpected(core::fields_error());
  imp::Rows rows;
  rows.reserve(value.size());
  imp::CellBudget budget;
  for (const Json& row : value) {
    if (!row.is_array()) return std::unexpected(core::fields_error());
    // An empty row is charged as one cell, as in rows_from_text, so a long list of empty rows
    // still uses up the budget. The charge comes before the row's cells are copied.
    TAVORO_TRY(budget.take(std::max<std::size_t>(row.size(), 1)));
    imp::Row cells;
    cells.reserve(row.size());
    for (const Json& cell : row) {
      if (cell.is_string()) {
        cells.push_back(cell.get<std::string>());
      } else if (cell.is_null()) {
        // A null cell becomes an empty text. Numbers and booleans below keep their JSON spelling,
        // so 12.5 becomes "12.5" and true becomes "true"; a list or object as a cell is refused.
        cells.emplace_back();
      } else if (cell.is_number() || cell.is_boolean()) {
        cells.push_back(cell.dump());
      } else {
        return std::unexpected(core::fields_error());
      }
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Writes a list of lists of texts into a writer the caller owns, so the rows can stand alone or
// sit inside a larger object, as in read_spreadsheet.
void write_rows(core::CompactJsonWriter& out, const imp::Rows& rows) {
  out.begin_array();
  for (const imp::Row& row : rows) {
    out.begin_array();
    for (const std::string& cell : row) out.string(cell);
    out.end_array();
  }
  out.end_array();
}

// The text a row of a file takes, about, to reserve the reply once.
constexpr std::size_t kRowTextBytes = 24;

core::WrittenJson rows_text(const imp::Rows& rows) {
  core::CompactJsonWriter out;
  // Only an estimate, with 2 for the outer brackets: a wrong guess costs memory or a regrowth, not
  // a wrong reply.
  out.reserve(rows.size() * kRowTextBytes + 2);
  write_rows(out, rows);
  return std::move(out).finish();
}

// A reader's input as a call gives it: its own text or rows, or a table the module
// holds, read where it is held and never copied.
class InputArg {
 public:
  explicit InputArg(imp::ReaderInput own) : own_(std::move(own)) {}
  // Never null.
  explicit InputArg(const HeldTable* held) : held_(held) {}

  // The held table wins whenever there is one, and own_ then stays empty. Readers go through here
  // or rows() and need not know which kind they were given.
  const imp::ReaderInput& input() const { return held_ != nullptr ? held_->input : own_; }
  const imp::Rows& rows() const { return input().rows; }

  // A reader's result written for the page, or refused when a statement's table
  // reads to more lines than one import takes.
  Result<core::WrittenJson> reply(const imp::ReaderResult& result) const {
    // The limit applies only to a table held with the statement option. Input that came with the
    // call, and tables held without that option, are written out whatever their number of lines.
    if (held_ != nullptr && held_->statement && result.lines.size() > core::kMaxStatementLines) {
      return std::unexpected(core::invalid_input(core::kTooManyStatementLines));
    }
    return imp::reader_result_text(result);
  }

 private:
  imp::ReaderInput own_;
  // Borrowed from the module's store, so the table must not be dropped while this object is in
  // use. Null means the input is own_.
  const HeldTable* held_ = nullptr;
};

Result<std::uint32_t> read_handle(const Json& value) {
  const std::uint64_t handle = TAVORO_TRY(read_count(value));
  // Checked before narrowing: 4294967297 would otherwise wrap round to handle 1 and name another
  // table.
  if (handle > UINT32_MAX) return std::unexpected(core::fields_error());
  return static_cast<std::uint32_t>(handle);
}

// Rows given, or {held: handle}.
Result<InputArg> read_table(const Json& value) {
  // Looked for first, so a handle takes precedence over any text in the same object. A plain list
  // of rows has no such member and is read as given.
  const Json& held = member(value, "held");
  if (held.is_null()) {
    imp::ReaderInput own;
    own.rows = TAVORO_TRY(read_rows(value));
    return InputArg(std::move(own));
  }
  const std::uint32_t handle = TAVORO_TRY(read_handle(held));
  const HeldTable* found = held_tables().find(handle);
  // A well-formed handle that names no table gets its own message, apart from the fields error a
  // malformed handle gets.
  if (found == nullptr) return std::unexpected(core::invalid_input(kTableNotHeld));
  return InputArg(found);
}

// Reads the {kind, text} or {kind, rows} input the bank, layout and generic readers share. Only
// rows can name a held table; a text is always sent with the call, whole or in pieces. A missing
// or unknown kind is refused.
Result<InputArg> read_input(const Json& value) {
  const Json& kind = member(value, "kind");
  if (kind == "text") {
    imp::ReaderInput input;
    // Set even for an empty text, so that it is not taken for a table with no rows.
    input.is_text = true;
    input.text = TAVORO_TRY(read_pieces(member(value, "text")));
    return InputArg(std::move(input));
  }
  if (kind == "rows") return read_table(member(value, "rows"));
  return std::unexpected(core::fields_error());
}

// The currency must be an object, though each of its members may be left out: the code falls back
// to "KES", the symbol to nothing and the exponent to the default of imp::Currency.
Result<imp::Currency> read_currency(const Json& value) {
  imp::Currency currency;
  if (!value.is_object()) return std::unexpected(core::fields_error());
  currency.code = TAVORO_TRY(read_text_or(member(value, "code"), "KES"));
  currency.symbol = TAVORO_TRY(read_text_or(member(value, "symbol"), ""));
  const Json& exponent = member(value, "exponent");
  if (!exponent.is_null()) {
    const std::uint64_t e = TAVORO_TRY(read_count(exponent));
    if (e > kMaxExponent) return std::unexpected(core::fields_error());
    currency.exponent = static_cast<int>(e);
  }
  return currency;
}

// Has three outcomes: a column number, an empty optional when the mapping leaves the column out,
// and an error for anything else. The number is not compared with the table's width, which is
// unknown here.
Result<std::optional<std::size_t>> mapping_column(const Json& mapping, std::string_view key) {
  const Json& value = member(mapping, key);
  if (value.is_null()) return std::optional<std::size_t>();
  // The JSON library keeps signed and unsigned integers apart, so a signed value is accepted too
  // when it is not negative. -1, 1.0 and "2" are refused.
  if (!value.is_number_unsigned() &&
      !(value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    return std::unexpected(core::invalid_input(imp::kInvalidMapping));
  }
  return std::optional<std::size_t>(value.get<std::size_t>());
}

// Refuses whatever it cannot read with the invalid mapping message rather than the fields error,
// so the page can tell a bad mapping from a malformed call.
Result<imp::ColumnMapping> read_mapping(const Json& value) {
  const auto invalid = [] { return std::unexpected(core::invalid_input(imp::kInvalidMapping)); };
  if (!value.is_object()) return invalid();
  imp::ColumnMapping mapping;
  const auto header = TAVORO_TRY(mapping_column(value, "headerRow"));
  const auto date = TAVORO_TRY(mapping_column(value, "date"));
  const auto description = TAVORO_TRY(mapping_column(value, "description"));
  // Date and description must be mapped. A missing header row means row 0, and the other columns
  // may stay unset.
  if (!date || !description) return invalid();
  mapping.header_row = header.value_or(0);
  mapping.date = *date;
  mapping.description = *description;
  mapping.amount = TAVORO_TRY(mapping_column(value, "amount"));
  mapping.money_in = TAVORO_TRY(mapping_column(value, "moneyIn"));
  mapping.money_out = TAVORO_TRY(mapping_column(value, "moneyOut"));
  mapping.balance = TAVORO_TRY(mapping_column(value, "balance"));
  mapping.reference = TAVORO_TRY(mapping_column(value, "reference"));
  mapping.direction = TAVORO_TRY(mapping_column(value, "direction"));
  const Json& order = member(value, "dateOrder");
  if (!order.is_null()) {
    if (!order.is_string()) return invalid();
    // An unknown name comes back empty and is refused, so a misspelt order is not treated like one
    // left out. The amount sign below works the same way.
    mapping.date_order = imp::date_order_named(order.get_ref<const std::string&>());
    if (!mapping.date_order) return invalid();
  }
  const Json& sign = member(value, "amountSign");
  if (!sign.is_null()) {
    if (!sign.is_string()) return invalid();
    mapping.amount_sign = imp::amount_sign_named(sign.get_ref<const std::string&>());
    if (!mapping.amount_sign) return invalid();
  }
  const Json& balance_rows = member(value, "balanceRows");
  if (!balance_rows.is_null()) {
    if (!balance_rows.is_string()) return invalid();
    const std::string& said = balance_rows.get_ref<const std::string&>();
    if (said != "lines" && said != "balances") return invalid();
    // "lines" sets true and "balances" false; when the member is absent the mapping keeps its own
    // default.
    mapping.balance_rows_are_lines = said == "lines";
  }
  return mapping;
}

// The order the pack writes day-month dates in: "dmy" unless the options say.
Result<imp::DateOrder> read_default_order(const Json& options) {
  const Json& order = member(options, "dateOrder");
  if (order.is_null()) return imp::DateOrder::DayMonthYear;
  const std::string name = TAVORO_TRY(read_text(order));
  const auto named = imp::date_order_named(name);
  // An unknown order is a fields error here, as it comes from the call's options and not from a
  // mapping.
  if (!named) return std::unexpected(core::fields_error());
  return *named;
}

// Null or absent means no names, so a caller without custom layouts can leave the argument out.
// One unreadable name refuses the whole list.
Result<std::vector<std::string>> read_names(const Json& value) {
  std::vector<std::string> names;
  if (value.is_null()) return names;
  if (!value.is_array()) return std::unexpected(core::fields_error());
  for (const Json& name : value) {
    std::string text = TAVORO_TRY(read_text(name));
    names.push_back(std::move(text));
  }
  return names;
}

// [{name, rows}], every row at its number's place; with the option `rowNumbers`,
// [{name, rows, rowNumbers?}]: only the rows the file holds, and the sheet's number
// of each where some are left out, so a sheet's empty rows cost nothing.
Result<core::WrittenJson> read_spreadsheet(const Json& args) {
  const std::string encoded = TAVORO_TRY(read_pieces(arg(args, 0)));
  const Json& numbered = member(arg(args, 1), "rowNumbers");
  // The option is checked before the file is decoded, so a malformed call costs no decoding.
  if (!numbered.is_null() && !numbered.is_boolean()) return std::unexpected(core::fields_error());
  const bool as_held = numbered.is_boolean() && numbered.get<bool>();
  const std::vector<std::uint8_t> bytes = TAVORO_TRY(decode_base64(encoded));
  const std::vector<imp::Sheet> sheets = TAVORO_TRY(imp::read_spreadsheet(bytes));
  core::CompactJsonWriter out;
  out.begin_array();
  for (const imp::Sheet& sheet : sheets) {
    out.begin_object();
    out.key("name");
    out.string(sheet.name);
    out.key("rows");
    // For a sheet holding only rows 1 and 4, the first branch writes two rows and the numbers [1,
    // 4] follow; the second writes four, with rows 2 and 3 empty.
    if (as_held) {
      write_rows(out, sheet.rows);
    } else {
      write_rows(out, imp::numbered_rows(sheet));
    }
    // Without numbers the key is left out altogether, and the rows are then simply consecutive.
    if (as_held && !sheet.row_numbers.empty()) {
      out.key("rowNumbers");
      out.begin_array();
      for (const std::size_t number : sheet.row_numbers) {
        out.integer(static_cast<std::int64_t>(number));
      }
      out.end_array();
    }
    out.end_object();
  }
  out.end_array();
  return std::move(out).finish();
}

Result<core::WrittenJson> parse_csv(const Json& args) {
  const std::string text = TAVORO_TRY(read_pieces(arg(args, 0)));
  // Measured on the joined text, since pieces that are each small enough can still add up to too
  // much.
  if (text.size() > imp::kMaxFileBytes) {
    return std::unexpected(core::invalid_input(imp::kFileTooLarge));
  }
  const Json& delimiter = arg(args, 1);
  // With no delimiter given, the choice is left to imp::parse_csv; a given one is passed on as it
  // stands. The imp:: prefix is needed, as this function has the same name.
  if (delimiter.is_null()) {
    const imp::Rows rows = TAVORO_TRY(imp::parse_csv(text));
    return rows_text(rows);
  }
  const std::string chosen = TAVORO_TRY(read_text(delimiter));
  const imp::Rows rows = TAVORO_TRY(imp::parse_csv_with(text, chosen));
  return rows_text(rows);
}

// (rows, {statement?}): the handle of the rows held; a statement's table is held to
// the lines one import takes.
Result<Json> hold_rows(const Json& args) {
  // Uses read_rows rather than read_table, so a call cannot hold a table again by passing its
  // handle.
  imp::Rows rows = TAVORO_TRY(read_rows(arg(args, 0)));
  const Json& statement = member(arg(args, 1), "statement");
  if (!statement.is_null() && !statement.is_boolean()) {
    return std::unexpected(core::fields_error());
  }
  const bool as_statement = statement.is_boolean() && statement.get<bool>();
  HeldTable table;
  table.input.rows = std::move(rows);
  // Kept with the table because the limit is applied later, in InputArg::reply, when a reader's
  // result is known; the calls that use the handle do not repeat the option.
  table.statement = as_statement;
  // The rows are moved into the store, not copied, and a refusal by the store is passed on to the
  // page.
  const std::uint32_t handle = TAVORO_TRY(held_tables().hold(std::move(table)));
  return handle;
}

Result<Json> drop_rows(const Json& args) {
  const std::uint32_t handle = TAVORO_TRY(read_handle(arg(args, 0)));
  held_tables().drop(handle);
  return Json();
}

Result<Json> guess_mapping(const Json& args) {
  const InputArg table = TAVORO_TRY(read_table(arg(args, 0)));
  // No guess is an ordinary answer, sent as null, and not an error.
  const auto mapping = imp::guess_mapping(table.rows());
  return mapping ? imp::to_json(*mapping) : Json();
}

Result<core::WrittenJson> rows_to_statement(const Json& args) {
  const InputArg table = TAVORO_TRY(read_table(arg(args, 0)));
  const imp::ColumnMapping mapping = TAVORO_TRY(read_mapping(arg(args, 1)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 2)));
  const std::string source =
      TAVORO_TRY(read_text_or(member(arg(args, 3), "source"), "generic.table"));
  // This order is passed beside the mapping, which may carry a dateOrder of its own; the two are
  // read from different arguments.
  const imp::DateOrder order = TAVORO_TRY(read_default_order(arg(args, 3)));
  const imp::ReaderResult result =
      TAVORO_TRY(imp::rows_to_statement(table.rows(), mapping, currency, source, order));
  return table.reply(result);
}

Result<Json> detect_bank(const Json& args) {
  const InputArg given = TAVORO_TRY(read_input(arg(args, 0)));
  // The custom names are the third argument here but the fourth in parse_bank, where the currency
  // comes before them.
  const std::vector<std::string> custom = TAVORO_TRY(read_names(arg(args, 2)));
  const bool found = TAVORO_TRY(imp::detect_bank(given.input(), arg(args, 1), custom));
  return found;
}

Result<core::WrittenJson> parse_bank(const Json& args) {
  const InputArg given = TAVORO_TRY(read_input(arg(args, 0)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 2)));
  const std::vector<std::string> custom = TAVORO_TRY(read_names(arg(args, 3)));
  const imp::ReaderResult result =
      TAVORO_TRY(imp::parse_bank(given.input(), arg(args, 1), currency, custom));
  // Goes through reply so that a held statement table is checked against the line limit; the other
  // readers that may be given a held table end the same way.
  return given.reply(result);
}

Result<Json> find_layout(const Json& args) {
  const InputArg given = TAVORO_TRY(read_input(arg(args, 0)));
  const auto found = TAVORO_TRY(imp::find_layout(given.input(), arg(args, 1)));
  // Null says that no layout matched. The kind is written only for a custom layout, so its absence
  // marks a built-in one.
  if (!found) return Json();
  Json out{{"name", found->name}};
  if (found->custom) out["kind"] = "custom";
  return out;
}

Result<core::WrittenJson> custom_parse(const Json& args) {
  const InputArg given = TAVORO_TRY(read_input(arg(args, 0)));
  const std::string profile = TAVORO_TRY(read_text(arg(args, 1)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 2)));
  const imp::ReaderResult result = TAVORO_TRY(imp::custom_parse(given.input(), profile, currency));
  return given.reply(result);
}

Result<core::WrittenJson> generic_parse(const Json& args) {
  const InputArg given = TAVORO_TRY(read_input(arg(args, 0)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 1)));
  const Json& ofx = arg(args, 2);
  // The flag may be left out, which means false; any other type is refused rather than taken as
  // true or false.
  if (!ofx.is_boolean() && !ofx.is_null()) return std::unexpected(core::fields_error());
  const imp::ReaderResult result =
      TAVORO_TRY(imp::generic_parse(given.input(), currency, ofx.is_boolean() && ofx.get<bool>()));
  return given.reply(result);
}

Result<Json> ofx_statements(const Json& args) {
  const InputArg given = TAVORO_TRY(read_input(arg(args, 0)));
  // Rows are refused here, as only a text can be split into its statements. The reply is a list
  // with one result for each statement found.
  if (!given.input().is_text) return std::unexpected(core::fields_error());
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 1)));
  Json out = Json::array();
  for (const imp::ReaderResult& statement : imp::ofx_statements(given.input().text, currency)) {
    out.push_back(imp::to_json(statement));
  }
  return out;
}

Result<Json> ke_detect(const Json& args) {
  // In this call and ke_parse the reader's name comes first and the input second.
  const std::string reader = TAVORO_TRY(read_text(arg(args, 0)));
  const InputArg given = TAVORO_TRY(read_input(arg(args, 1)));
  return imp::ke_detect(reader, given.input());
}

Result<core::WrittenJson> ke_parse(const Json& args) {
  const std::string reader = TAVORO_TRY(read_text(arg(args, 0)));
  const InputArg given = TAVORO_TRY(read_input(arg(args, 1)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 2)));
  const imp::ReaderResult result = TAVORO_TRY(imp::ke_parse(reader, given.input(), currency));
  return given.reply(result);
}

// {name, text} or {name, sheets: [{name, rows}]}.
Result<imp::SwitchFileInput> read_switch_input(const Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  imp::SwitchFileInput input;
  input.name = TAVORO_TRY(read_text(member(value, "name")));
  // A text takes precedence: when there is one, any sheets are not looked at.
  const Json& text = member(value, "text");
  if (!text.is_null()) {
    input.text = TAVORO_TRY(read_pieces(text));
    // As in parse_csv, the joined size is what counts.
    if (input.text->size() > imp::kMaxFileBytes) {
      return std::unexpected(core::invalid_input(imp::kFileTooLarge));
    }
    return input;
  }
  const Json& sheets = member(value, "sheets");
  // With no text, a list of sheets is required, though it may be empty. A sheet's name may be
  // missing and is then empty; its rows may come as a list or as text, but not by handle.
  if (!sheets.is_array()) return std::unexpected(core::fields_error());
  for (const Json& sheet : sheets) {
    if (!sheet.is_object()) return std::unexpected(core::fields_error());
    imp::Sheet read;
    read.name = TAVORO_TRY(read_text_or(member(sheet, "name"), ""));
    read.rows = TAVORO_TRY(read_rows(member(sheet, "rows")));
    input.sheets.push_back(std::move(read));
  }
  return input;
}

Result<Json> read_switch_file(const Json& args) {
  const imp::SwitchFileInput input = TAVORO_TRY(read_switch_input(arg(args, 0)));
  const std::string system = TAVORO_TRY(read_text(arg(args, 1)));
  // The system's name is checked before the reader is called, so an unknown one is a fields error
  // and not a result.
  if (!imp::is_switch_system(system)) return std::unexpected(core::fields_error());
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 2)));
  return imp::to_json(imp::read_switch_file(input, system, currency));
}

Result<Json> read_monthly_summary(const Json& args) {
  const InputArg table = TAVORO_TRY(read_table(arg(args, 0)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 1)));
  const auto summary = imp::read_monthly_summary(table.rows(), currency);
  // Null when the table is not read as a monthly summary.
  return summary ? imp::to_json(*summary) : Json();
}

Result<imp::CashBookMapping> read_cash_mapping(const Json& value) {
  const auto invalid = [] { return std::unexpected(core::invalid_input(imp::kInvalidMapping)); };
  if (!value.is_object()) return invalid();
  imp::CashBookMapping mapping;
  const auto header = TAVORO_TRY(mapping_column(value, "headerRow"));
  const auto date = TAVORO_TRY(mapping_column(value, "date"));
  // Only the date is required, unlike read_mapping, which also needs a description.
  if (!date) return invalid();
  mapping.header_row = header.value_or(0);
  mapping.date = *date;
  mapping.description = TAVORO_TRY(mapping_column(value, "description"));
  mapping.amount = TAVORO_TRY(mapping_column(value, "amount"));
  mapping.money_in = TAVORO_TRY(mapping_column(value, "moneyIn"));
  mapping.money_out = TAVORO_TRY(mapping_column(value, "moneyOut"));
  mapping.balance = TAVORO_TRY(mapping_column(value, "balance"));
  mapping.reference = TAVORO_TRY(mapping_column(value, "reference"));
  mapping.category = TAVORO_TRY(mapping_column(value, "category"));
  mapping.counterparty = TAVORO_TRY(mapping_column(value, "counterparty"));
  mapping.marker = TAVORO_TRY(mapping_column(value, "marker"));
  // When absent, the mapping keeps its own default; only a real boolean changes it.
  const Json& dr_out = member(value, "markerDrOut");
  if (!dr_out.is_null()) {
    if (!dr_out.is_boolean()) return invalid();
    mapping.marker_dr_out = dr_out.get<bool>();
  }
  // Here the direction is a word for the whole book, whereas in read_mapping the same key holds a
  // column number.
  const Json& direction = member(value, "direction");
  if (!direction.is_null()) {
    if (!direction.is_string()) return invalid();
    const auto named = imp::cash_direction_named(direction.get_ref<const std::string&>());
    if (!named) return invalid();
    mapping.direction = *named;
  }
  return mapping;
}

// A tab's row numbers: one per row, rising, each a row a sheet can have.
Result<std::vector<std::size_t>> read_row_numbers(const Json& value, std::size_t rows) {
  std::vector<std::size_t> numbers;
  if (value.is_null()) return numbers;
  // One number for each row, or none at all: a list of another length could not be matched to the
  // rows.
  if (!value.is_array() || value.size() != rows) return std::unexpected(core::fields_error());
  numbers.reserve(rows);
  for (const Json& number : value) {
    const std::uint64_t n = TAVORO_TRY(read_count(number));
    // Each number must exceed the one before, so for three rows [1, 4, 9] passes while [1, 4, 4]
    // and [0, 1, 2] are refused.
    if (n < 1 || n > kMaxSheetRow || (!numbers.empty() && n <= numbers.back())) {
      return std::unexpected(core::fields_error());
    }
    numbers.push_back(static_cast<std::size_t>(n));
  }
  return numbers;
}

// [{name, rows, firstRow, rowNumbers}]: a tab's first row is the sheet's row 1 unless
// it says; with row numbers, each row is the sheet's row of that number.
Result<std::vector<imp::CashBookTab>> read_cash_tabs(const Json& value) {
  if (!value.is_array()) return std::unexpected(core::fields_error());
  std::vector<imp::CashBookTab> tabs;
  for (const Json& tab : value) {
    if (!tab.is_object()) return std::unexpected(core::fields_error());
    imp::CashBookTab read;
    read.name = TAVORO_TRY(read_text_or(member(tab, "name"), ""));
    read.rows = TAVORO_TRY(read_rows(member(tab, "rows")));
    const Json& first = member(tab, "firstRow");
    if (!first.is_null()) {
      const std::uint64_t number = TAVORO_TRY(read_count(first));
      if (number < 1 || number > kMaxSheetRow) return std::unexpected(core::fields_error());
      read.first_row = static_cast<std::size_t>(number);
    }
    // Must come after the rows are read, as their count is what the numbers are checked against.
    read.row_numbers = TAVORO_TRY(read_row_numbers(member(tab, "rowNumbers"), read.rows.size()));
    tabs.push_back(std::move(read));
  }
  return tabs;
}

// (tabs, mapping, currency, {mainTab, dateOrder}): the chosen tabs read as a cash book.
Result<imp::CashBook> cash_book_of(const Json& args) {
  // Shared by read_cash_book and hold_cash_book, so both read the same arguments by the same rules
  // and differ only in what they do with the book.
  const std::vector<imp::CashBookTab> tabs = TAVORO_TRY(read_cash_tabs(arg(args, 0)));
  const imp::CashBookMapping mapping = TAVORO_TRY(read_cash_mapping(arg(args, 1)));
  const imp::Currency currency = TAVORO_TRY(read_currency(arg(args, 2)));
  const Json& options = arg(args, 3);
  imp::CashBookOptions read_options;
  read_options.main_tab = TAVORO_TRY(read_text_or(member(options, "mainTab"), ""));
  // read_default_order would answer day-month-year for an absent order, so it is called only when
  // one is given; otherwise the options keep their own default.
  if (!member(options, "dateOrder").is_null()) {
    read_options.date_order = TAVORO_TRY(read_default_order(options));
  }
  return imp::read_cash_book(tabs, mapping, currency, read_options);
}

Result<core::WrittenJson> read_cash_book(const Json& args) {
  const imp::CashBook book = TAVORO_TRY(cash_book_of(args));
  return imp::cash_book_text(book);
}

// As read_cash_book, the book held and the page answered what its steps show of it.
Result<core::WrittenJson> hold_cash_book(const Json& args) {
  imp::CashBook book = TAVORO_TRY(cash_book_of(args));
  const std::uint32_t handle = TAVORO_TRY(held_books().hold(std::move(book)));
  // The book has been moved into the store, so the summary is written from the held copy. It
  // includes the handle, which the page needs for its later calls.
  auto summary = imp::cash_book_summary_text(*held_books().find(handle), handle);
  // If the summary fails, the page never learns the handle and could not drop the book itself, so
  // it is dropped here.
  if (!summary) held_books().drop(handle);
  return summary;
}

// The pointer is borrowed from the store and is good only while the book stays held; the callers
// use it within one request and do not keep it.
Result<const imp::CashBook*> held_book(const Json& value) {
  const std::uint32_t handle = TAVORO_TRY(read_handle(value));
  const imp::CashBook* book = held_books().find(handle);
  if (book == nullptr) return std::unexpected(core::invalid_input(kTableNotHeld));
  return book;
}

// (held, day): how many of the book's rows fall before the day.
Result<Json> cash_book_rows_before(const Json& args) {
  const imp::CashBook* book = TAVORO_TRY(held_book(arg(args, 0)));
  const std::string day = TAVORO_TRY(read_text(arg(args, 1)));
  // Compares texts, which follows the calendar only when both dates are written like 2025-01-31. A
  // row on the day itself is not counted, and the rows need not be in order.
  return std::ranges::count_if(book->rows,
                               [&](const imp::CashBookRow& row) { return row.date < day; });
}

// [{key, account, moneyIn}]: each group's plan by its key.
Result<imp::CashBookPlans> read_cash_plans(const Json& value) {
  if (!value.is_array()) return std::unexpected(core::fields_error());
  imp::CashBookPlans plans;
  for (const Json& plan : value) {
    const std::string key = TAVORO_TRY(read_text(member(plan, "key")));
    imp::CashBookGroupPlan read;
    const Json& account = member(plan, "account");
    // A missing account stays unset, which is different from an empty one, and a missing moneyIn
    // means false.
    if (!account.is_null()) read.account = TAVORO_TRY(read_text(account));
    const Json& money_in = member(plan, "moneyIn");
    if (!money_in.is_null() && !money_in.is_boolean()) return std::unexpected(core::fields_error());
    read.money_in = money_in.is_boolean() && money_in.get<bool>();
    // When a key is repeated, the last plan in the list wins.
    plans.insert_or_assign(key, std::move(read));
  }
  return plans;
}

// (held, plans): the held book's rows as one import's statement lines, refused past
// the lines one import takes before they are written out.
Result<core::WrittenJson> cash_book_lines(const Json& args) {
  const imp::CashBook* book = TAVORO_TRY(held_book(arg(args, 0)));
  const imp::CashBookPlans plans = TAVORO_TRY(read_cash_plans(arg(args, 1)));
  // Each row of the book is counted as one line. The plans are read first, so a malformed plan is
  // reported ahead of a book that is too long.
  if (book->rows.size() > core::kMaxStatementLines) {
    return std::unexpected(core::invalid_input(core::kTooManyStatementLines));
  }
  return imp::cash_book_lines_text(*book, plans);
}

Result<Json> drop_cash_book(const Json& args) {
  const std::uint32_t handle = TAVORO_TRY(read_handle(arg(args, 0)));
  held_books().drop(handle);
  return Json();
}

Result<Json> guess_sheet_mapping(const Json& args) {
  const InputArg table = TAVORO_TRY(read_table(arg(args, 0)));
  const auto mapping = imp::guess_sheet_mapping(table.rows());
  return mapping ? imp::to_json(*mapping) : Json();
}

Result<Json> sheet_signature(const Json& args) {
  // The single row is wrapped in a list so that its cells are converted as in any table, with null
  // as an empty text and numbers as their JSON spelling. One row in gives one row out, so front()
  // has something to return.
  const imp::Rows rows = TAVORO_TRY(read_rows(Json::array({arg(args, 0)})));
  return imp::header_signature(rows.front());
}

Result<Json> category_key(const Json& args) {
  const std::string text = TAVORO_TRY(read_text(arg(args, 0)));
  return imp::category_key(text);
}

}  // namespace

std::span<const ModuleFunction> importer_functions() {
  // Static, because the span returned points into it after the call ends. Handlers named with
  // .write return text already written as JSON, which spares large replies a Json tree; the others
  // return a Json value. A new handler must be listed here to be reachable, since the functions
  // above are local to this file.
  static constexpr ModuleFunction functions[] = {
      {.name = "importersReadSpreadsheet", .write = read_spreadsheet},
      {.name = "importersParseCsv", .write = parse_csv},
      {"importersHoldRows", hold_rows},
      {"importersDropRows", drop_rows},
      {"importersGuessMapping", guess_mapping},
      {.name = "importersRowsToStatement", .write = rows_to_statement},
      {"importersDetectBank", detect_bank},
      {.name = "importersParseBank", .write = parse_bank},
      {"importersFindLayout", find_layout},
      {.name = "importersCustomParse", .write = custom_parse},
      {.name = "importersGenericParse", .write = generic_parse},
      {"importersOfxStatements", ofx_statements},
      {"keImporterDetect", ke_detect},
      {.name = "keImporterParse", .write = ke_parse},
      {"importersReadSwitchFile", read_switch_file},
      {"importersReadMonthlySummary", read_monthly_summary},
      {.name = "importersReadCashBook", .write = read_cash_book},
      {.name = "importersHoldCashBook", .write = hold_cash_book},
      {"importersCashBookRowsBefore", cash_book_rows_before},
      {.name = "importersCashBookLines", .write = cash_book_lines},
      {"importersDropCashBook", drop_cash_book},
      {"importersGuessSheetMapping", guess_sheet_mapping},
      {"importersSheetSignature", sheet_signature},
      {"importersCategoryKey", category_key},
  };
  return functions;
}

}  // namespace tavoro::wasm
