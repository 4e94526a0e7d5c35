/*
 * Turns a list of rows into stock items, one journal entry for the value of their opening stock,
 * and one movement for each item that starts with stock. check_import goes through the rows and
 * only reads; write_import then works from the prepared rows, and both run in the same write
 * transaction. The order of the write matters: entry memos name the item ids, so items are
 * inserted first, and movements carry the entry's id, so the entry is posted before them. At the
 * end the lines gathered from the movements must net to the same sums per account as the entry, or
 * the import fails.
 */
#include "db/stock/items/import_stock_items.hpp"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "core/account_role.hpp"
#include "core/actor.hpp"
#include "core/arg_record.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/stock/items/stock_item_limits.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_args.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditStockImport{"stock.import", kAuditOpen};

}  // namespace

// Uses the same word table that write_import stores tax classes from, so a word accepted here is
// written back unchanged.
constexpr auto as_import_tax_class = core::as_word<core::TaxClass, core::kTaxClassWords>;

constexpr auto record_fields(core::RecordTag<StockImportRow>) {
  using R = StockImportRow;
  // The order matters as well as the names, since a row may also come as a plain array: null,
  // "Oil", "OIL-1", null, 300, 450, "standard", null, null fills row through trackQuantity. Moving
  // a field would shift the values of such rows.
  return core::list_fields(core::member<&R::row, core::as_int<std::uint32_t>>("row"),
                           core::member<&R::name, core::as_text>("name"),
                           core::member<&R::sku, core::as_text>("sku"),
                           core::member<&R::unit, core::as_text>("unit"),
                           core::member<&R::cost, core::as_amount>("cost"),
                           core::member<&R::price, core::as_amount>("price"),
                           core::member<&R::tax_class, as_import_tax_class>("taxClass"),
                           core::member<&R::opening_quantity, as_stock_number>("openingQuantity"),
                           core::member<&R::track_quantity, core::as_bool>("trackQuantity"));
}

constexpr auto record_fields(core::RecordTag<StockImportInput>) {
  using R = StockImportInput;
  return core::fields(
      core::member<&R::location_id, core::as_identifier>("locationId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::items, core::as_list<core::as_record<StockImportRow>>>("items"),
      core::member<&R::etims, core::as_bool>("etims"));
}

namespace {

// A row as the checks leave it for the write.
struct PreparedRow {
  std::string name;
  // The trimmed name in Unicode lower case. Both the search for known items and the stored key
  // column use it, so "Sugar" and " SUGAR " are one item.
  std::string key;
  std::string unit;
  std::optional<std::string> sku;
  // Unset is kept apart from zero: both are stored as cost 0, but only a given cost sets
  // cost_known.
  std::optional<core::Amount> cost;
  std::optional<core::Amount> price;
  bool track_quantity = true;
  core::TaxClass tax_class = core::TaxClass::NonVat;
  // Stays 0 for an item whose quantity is not tracked, whatever the row said.
  double opening = 0;
};

struct CheckedImport {
  std::vector<PreparedRow> rows;
  // Names as the rows gave them, trimmed but in their own case, in row order; a name appears once
  // for each row skipped.
  std::vector<std::string> skipped;
  std::string inventory;
  std::string opening_balances;
};

// Returns an error on every call, so TAVORO_TRY around it leaves the calling function. That is why
// the checks below need no return of their own.
core::Status refuse_row(std::uint64_t number, std::string_view text) {
  return std::unexpected(
      core::invalid_input("Row " + std::to_string(number) + ": " + std::string(text)));
}

// Expects text already trimmed and upper-cased. A space inside, as in "K G", or a letter outside
// ASCII makes it false.
bool is_unit(std::string_view unit) {
  if (unit.empty() || unit.size() > kUnitBytes) return false;
  for (const char c : unit) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c)) return false;
  }
  return true;
}

// Whether the row is checked (none: it was skipped).
core::Result<std::optional<PreparedRow>> check_row(BooksContext& books, const StockImportRow& row,
                                                   std::uint64_t number,
                                                   std::unordered_set<std::string>& seen,
                                                   std::vector<std::string>& skipped) {
  PreparedRow prepared;
  // Trimmed before it is measured, so spaces around a name don't count towards the limit and a
  // name of spaces alone is refused as empty.
  prepared.name = std::string(trim_white_space(row.name));
  if (prepared.name.empty() || prepared.name.size() > kItemNameBytes) {
    TAVORO_TRY(refuse_row(number, "give the item a name of up to 200 characters"));
  }
  prepared.key = core::to_unicode_lower(prepared.name);
  // Names met earlier in the same list count as known too. They are not in the table yet, so the
  // query alone would miss a repeat.
  bool known = seen.contains(prepared.key);
  if (!known) {
    const std::optional<RowMap> stored = TAVORO_TRY(query_first_row(
        books.connection, "SELECT 1 AS found FROM stock_items WHERE key=?", {prepared.key}));
    known = stored.has_value();
    // Added even when the book already has the item, so a later row with the same name is skipped
    // without another query.
    seen.insert(prepared.key);
  }
  // Skipping comes before the checks on unit, cost and quantity, so a bad value in a known item's
  // row does not stop the import.
  if (known) {
    skipped.push_back(prepared.name);
    return std::nullopt;
  }
  const std::string_view unit = row.unit ? trim_white_space(*row.unit) : std::string_view();
  // A missing or blank unit becomes U, and " kg " becomes KG. The check comes after this, so lower
  // case is accepted.
  prepared.unit = unit.empty() ? std::string("U") : core::to_ascii_upper(unit);
  if (!is_unit(prepared.unit)) {
    TAVORO_TRY(refuse_row(number, "a unit is up to 5 letters or digits, like U, KG or BOX"));
  }
  if ((row.cost && *row.cost < 0) || (row.price && *row.price < 0)) {
    TAVORO_TRY(refuse_row(number, "enter a price and cost of zero or more"));
  }
  prepared.cost = row.cost;
  prepared.price = row.price;
  // A class given in the row wins; without one it is looked up by the item's key.
  if (row.tax_class) {
    prepared.tax_class = *row.tax_class;
  } else {
    prepared.tax_class = TAVORO_TRY(etims_tax_class_for_key(books, prepared.key));
  }
  prepared.sku = trim_optional_text(row.sku);
  // This refusal uses the shared text-length message, without a row number.
  if (prepared.sku) TAVORO_TRY(core::check_text_length(prepared.sku->size(), kSkuBytes));
  prepared.track_quantity = row.track_quantity.value_or(true);
  // For an untracked item the opening quantity is not looked at, so even -1 passes and no stock is
  // recorded.
  if (prepared.track_quantity) {
    const core::Result<double> opening = core::parse_quantity(row.opening_quantity.value_or(0));
    if (!opening) TAVORO_TRY(refuse_row(number, "enter a quantity from zero to 1,000,000,000"));
    prepared.opening = *opening;
  }
  return prepared;
}

core::Result<CheckedImport> check_import(BooksContext& books, const StockImportInput& input) {
  // The count is tested before the lock date and the rows, so an oversized list is refused without
  // a look at its contents.
  if (input.items.empty() || input.items.size() > kMostImportRows) {
    return std::unexpected(core::invalid_input(kImportRowCount));
  }
  TAVORO_TRY(check_lock_date(books, input.date));
  CheckedImport checked;
  checked.rows.reserve(input.items.size());
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < input.items.size(); ++i) {
    const StockImportRow& row = input.items[i];
    // The row's own number wins, for lists whose numbering differs from their position. Otherwise
    // positions count from 1 with skipped rows included, so a fault in the third item reads "Row
    // 3" even if the second was skipped.
    const std::uint64_t number = row.row ? std::uint64_t{*row.row} : i + 1;
    std::optional<PreparedRow> prepared =
        TAVORO_TRY(check_row(books, row, number, seen, checked.skipped));
    if (prepared) checked.rows.push_back(std::move(*prepared));
  }
  // Both accounts are looked up even when no row has opening stock, so an import without them is
  // refused before anything is written.
  const Account inventory = TAVORO_TRY(account_for_role(books, core::AccountRole::Inventory));
  const Account opening = TAVORO_TRY(account_for_role(books, core::AccountRole::OpeningBalances));
  checked.inventory = inventory.id;
  checked.opening_balances = opening.id;
  return checked;
}

// What the movements need after the insert loop: the new id, and the same quantity and cost the
// entry line was valued with.
struct ImportedItem {
  std::string id;
  double opening = 0;
  core::Amount cost = 0;
};

core::Status write_import(BooksContext& books, const StockImportInput& input,
                          const CheckedImport& checked, StockImportResult& result) {
  core::Dims location;
  location.branch = input.location_id;
  // Worked out once, before the first insert; the movements below share it.
  location = TAVORO_TRY(stock_location_dims(books, std::move(location)));
  // One time for the whole import, so the new items share it as both created_at and updated_at.
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string acting =
      core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  std::vector<core::JournalLine> opening_lines;
  std::vector<ImportedItem> imported;
  imported.reserve(checked.rows.size());
  for (const PreparedRow& row : checked.rows) {
    const std::string id = TAVORO_TRY(new_id(books));
    const core::Amount cost = row.cost.value_or(0);
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO stock_items(id,key,name,unit,cost,cost_known,price,track_quantity,tax_class,"
        "sku,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
        {id, row.key, row.name, row.unit, cost, std::int64_t{row.cost ? 1 : 0},
         row.price ? SqlValue(*row.price) : SqlValue(), std::int64_t{row.track_quantity ? 1 : 0},
         std::string(core::enum_word(core::kTaxClassWords, row.tax_class)),
         sql_optional_text(row.sku), now, now}));
    // Stock of 4.5 at 20 is worth 90: a line of 90 on the inventory account and one of -90 on
    // opening balances, so each pair sums to zero.
    if (row.opening > 0) {
      const core::Amount value = TAVORO_TRY(core::line_amount(row.opening, cost));
      // Stock with no value adds no lines to the entry, but the item still gets its movement
      // further down.
      if (value != 0) {
        const std::string memo = "Item " + id;
        opening_lines.push_back({checked.inventory, value, memo, std::nullopt, core::Dims{}});
        // The sign is turned in core::Wide, and safe_amount then brings the result back to an
        // Amount or fails.
        const core::Amount credit = TAVORO_TRY(core::safe_amount(-core::Wide{value}));
        opening_lines.push_back(
            {checked.opening_balances, credit, memo, std::nullopt, core::Dims{}});
        result.value = TAVORO_TRY(core::add_amounts(result.value, value));
      }
    }
    // ?1 appears twice, so the one actor id fills both created_by and updated_by.
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE stock_items SET origin='import',created_by=?1,updated_by=?1 "
                           "WHERE id=?2",
                           {acting, id}));
    imported.push_back(ImportedItem{id, row.opening, cost});
  }
  result.created = static_cast<std::int64_t>(imported.size());
  // With no value to post there is no entry. entry_id stays unset, and the movements are recorded
  // without one.
  if (!opening_lines.empty()) {
    EntryDraft draft;
    draft.date = input.date;
    // Counts the items created, not only those with stock: four items of which three have stock
    // still read "4 items".
    draft.memo = "Opening stock: " + std::to_string(result.created) + " items";
    draft.source = core::EntrySource::Stock;
    draft.lines = opening_lines;
    const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
    result.entry_id = entry.meta.id;
  }
  std::vector<core::JournalLine> moved;
  for (const ImportedItem& item : imported) {
    if (item.opening <= 0) continue;
    // Read back from the table, so the movement is recorded against the item as stored.
    const StockItem fresh = TAVORO_TRY(get_stock_item(books, item.id));
    NewStockMove move;
    move.dims = location;
    move.date = input.date;
    move.quantity = item.opening;
    move.unit_cost = item.cost;
    move.note = "Opening stock";
    move.entry_id = result.entry_id;
    move.etims = input.etims.value_or(false);
    move.kind = StockMoveKind::AdjustIn;
    // The shared lines object lets all the movements point at the one posted entry and gathers
    // their journal lines in moved for the comparison below.
    TAVORO_TRY(record_stock_move(books, fresh, move, checked.opening_balances,
                                 SharedStockLines{moved, result.entry_id}));
  }
  // The movements must carry exactly what the entry posted.
  const auto from_moves = TAVORO_TRY(net_lines_by_account(moved));
  const auto from_entry = TAVORO_TRY(net_lines_by_account(opening_lines));
  // Returned from inside the transaction callback, so a mismatch is reported as a failed write,
  // not as a finished import. When nothing had a value both maps are empty and therefore equal.
  if (from_moves != from_entry) return std::unexpected(core::storage_error());
  core::Json detail = core::Json::object();
  detail["created"] = result.created;
  detail["skipped"] = checked.skipped.size();
  detail["entryId"] = result.entry_id ? core::Json(*result.entry_id) : core::Json(nullptr);
  TAVORO_TRY(write_audit_log(books, kAuditStockImport, detail));
  return {};
}

}  // namespace

core::Result<std::map<std::string, core::Amount>> net_lines_by_account(
    std::span<const core::JournalLine> lines) {
  std::map<std::string, core::Amount> sums;
  for (const core::JournalLine& line : lines) {
    // A new account starts at 0 here. Lines of 1500 and 90 on one account leave it at 1590.
    core::Amount& sum = sums[line.account_id];
    sum = TAVORO_TRY(core::add_amounts(sum, line.amount));
  }
  // Without this, an account whose lines cancel out would differ from the same account not being
  // mentioned, and two equal sets of lines could compare as different.
  std::erase_if(sums, [](const auto& entry) { return entry.second == 0; });
  return sums;
}

core::Result<StockImportInput> read_stock_import_input(const core::Json& argument) {
  return core::read_checked_record<StockImportInput>(argument);
}

core::Result<StockImportResult> import_stock_items(BooksContext& books,
                                                   const StockImportInput& input) {
  StockImportResult result;
  // An item already kept under a row's name is skipped; asked before the write
  // lock, two imports of one list would both add it with its opening stock.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const CheckedImport checked = TAVORO_TRY(check_import(inner, input));
    // write_import adds to result.value, so each run of the callback has to start from an empty
    // result.
    result = StockImportResult{};
    result.skipped = checked.skipped;
    return write_import(inner, input, checked, result);
  }));
  return result;
}

core::Json serialize_stock_import_result(const StockImportResult& result) {
  core::Json json = core::Json::object();
  json["created"] = result.created;
  core::Json skipped = core::Json::array();
  for (const std::string& name : result.skipped) skipped.push_back(name);
  json["skipped"] = std::move(skipped);
  json["value"] = result.value;
  // Written as null when nothing was posted, so the key is there in both cases.
  json["entryId"] = result.entry_id ? core::Json(*result.entry_id) : core::Json(nullptr);
  return json;
}

}  // namespace tavoro::db
