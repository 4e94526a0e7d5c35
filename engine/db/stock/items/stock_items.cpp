/*
 * Reads stock items from SQLite into StockItem records, turns those records into JSON, and answers
 * small look-ups about items and their sale moves. The select's column order and the positions
 * used by read_stock_item_row are one contract, so a column added or moved in one must follow in
 * the other. The row reader leaves nothing reserved; get_stock_item and list_stock_items fill that
 * figure in afterwards. JSON leaves by two routes, a tree and text written directly, and both must
 * give the same members in the same order. Failures travel up as core::Result errors.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/actor.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/named_rows.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/stock_rows.hpp"

namespace tavoro::db {
namespace {

// The columns read_stock_item_row reads, by these positions.
constexpr std::string_view kItemSelect =
    "SELECT s.origin,s.created_by,s.updated_by,s.id,s.key,s.name,s.unit,s.quantity,s.cost,"
    "s.cost_known,s.track_quantity,s.tax_class,s.stock_account_id,s.cogs_account_id,s.price,"
    "s.reorder_level,s.archived,s.sku,(SELECT MAX(m.date) FROM stock_moves m WHERE "
    "m.item_id=s.id) AS last_move_date,s.created_at,s.updated_at,s.track_batches,s.plu "
    "FROM stock_items s ";

// A number stored as REAL or INTEGER, nothing for null; another type is
// STORAGE_ERROR.
core::Result<std::optional<double>> column_optional_number(const ColumnRow& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  // An integer read that fails is not yet an error, only a sign to try REAL next: a stored 12
  // comes back as 12.0 here, while 2.5 falls through to the read below, whose failure is the one
  // reported.
  if (const auto whole = row.integer(column)) return static_cast<double>(*whole);
  const double real = TAVORO_TRY(row.real(column));
  return real;
}

// For columns the record holds as a plain double, where null has no meaning: null becomes a
// storage error instead of a silent 0.
core::Result<double> column_number(const ColumnRow& row, int column) {
  const std::optional<double> value = TAVORO_TRY(column_optional_number(row, column));
  if (!value) return std::unexpected(core::storage_error());
  return *value;
}

// Amounts are read as integers alone, without the REAL fallback that column_optional_number has,
// and must then pass safe_amount. Null stays distinct from 0, which matters for a price.
core::Result<std::optional<core::Amount>> column_optional_amount(const ColumnRow& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  const std::int64_t whole = TAVORO_TRY(row.integer(column));
  const core::Amount amount = TAVORO_TRY(core::safe_amount(whole));
  return amount;
}

// Null passes through as no id, but text that is present must pass check_identifier, so a
// malformed id fails the row instead of reaching the record.
core::Result<std::optional<std::string>> column_optional_id(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (!text) return std::nullopt;
  std::string id(*text);
  TAVORO_TRY(core::check_identifier(id));
  return id;
}

core::Result<std::optional<std::string>> column_optional_text(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Copies the text, because the record is kept after the query has moved on from the row that the
// view reads.
core::Result<std::string> column_text(const ColumnRow& row, int column) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  return std::string(text);
}

// Any nonzero integer counts as true, so a stored 2 reads the same as 1.
core::Result<bool> column_flag(const ColumnRow& row, int column) {
  const std::int64_t value = TAVORO_TRY(row.integer(column));
  return value != 0;
}

core::Result<double> reserved_quantity(BooksContext& books, std::string_view item_id) {
  return stock_reserved_quantity(books, item_id, std::nullopt);
}

// SQLite's NOCASE order: bytes compared with only the ASCII capitals folded, a
// shorter text first when it is the start of the longer.
bool before_without_case(std::string_view a, std::string_view b) {
  // The unsigned cast puts the bytes of non-ASCII UTF-8 text, 128 and up, after all ASCII ones; a
  // signed char would put them first. For "apple" and "Banana", 97 against the folded 98 puts
  // apple first, where raw bytes (97 against 66) would put Banana first.
  const auto fold = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
  };
  const std::size_t shared = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shared; ++i) {
    const unsigned char left = fold(a[i]);
    const unsigned char right = fold(b[i]);
    if (left != right) return left < right;
  }
  // Reached when the shared part is equal. "Box" and "box" give false both ways round, so a stable
  // sort treats them as a tie and keeps their incoming order.
  return a.size() < b.size();
}

// Needs item.id and item.quantity already read. Available is not held at zero: a quantity of 2
// with 5 reserved gives -3.
core::Status fill_reserved(BooksContext& books, StockItem& item) {
  item.reserved = TAVORO_TRY(reserved_quantity(books, item.id));
  item.available = item.quantity - item.reserved;
  return {};
}

}  // namespace

core::Result<StockItem> read_stock_item_row(const BooksContext& books, const ColumnRow& row) {
  StockItem item;
  item.origin = TAVORO_TRY(column_text(row, 0));
  const std::string actor =
      core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  const std::string_view created_by = TAVORO_TRY(row.text(1));
  // An item is foreign when either its creator or its last updater differs from the acting id. The
  // updater is read only if the creator matches, since one difference already settles it.
  item.foreign = created_by != actor;
  if (!item.foreign) {
    const std::string_view updated_by = TAVORO_TRY(row.text(2));
    item.foreign = updated_by != actor;
  }
  // The optional reader is used for its identifier check; an item itself must have an id, so null
  // is refused here, unlike the account ids further down.
  const std::optional<std::string> id = TAVORO_TRY(column_optional_id(row, 3));
  if (!id) return std::unexpected(core::storage_error());
  item.id = *id;
  item.key = TAVORO_TRY(column_text(row, 4));
  item.name = TAVORO_TRY(column_text(row, 5));
  item.unit = TAVORO_TRY(column_text(row, 6));
  item.quantity = TAVORO_TRY(column_number(row, 7));
  const std::optional<core::Amount> cost = TAVORO_TRY(column_optional_amount(row, 8));
  if (!cost) return std::unexpected(core::storage_error());
  item.cost = *cost;
  // Derived from the two fields just read, not stored in the row, so quantity and cost must both
  // be set before this.
  item.value = TAVORO_TRY(core::line_amount(item.quantity, item.cost));
  item.cost_known = TAVORO_TRY(column_flag(row, 9));
  item.track_quantity = TAVORO_TRY(column_flag(row, 10));
  const std::string_view tax_class = TAVORO_TRY(row.text(11));
  const std::optional<core::TaxClass> parsed =
      core::parse_enum_word<core::TaxClass>(core::kTaxClassWords, tax_class);
  // A word outside kTaxClassWords fails the row; no default class is put in its place.
  if (!parsed) return std::unexpected(core::storage_error());
  item.tax_class = *parsed;
  item.stock_account_id = TAVORO_TRY(column_optional_id(row, 12));
  item.cogs_account_id = TAVORO_TRY(column_optional_id(row, 13));
  item.price = TAVORO_TRY(column_optional_amount(row, 14));
  item.reorder_level = TAVORO_TRY(column_optional_number(row, 15));
  item.archived = TAVORO_TRY(column_flag(row, 16));
  item.sku = TAVORO_TRY(column_optional_text(row, 17));
  item.last_move_date = TAVORO_TRY(column_optional_text(row, 18));
  // An item without moves has a null MAX and so no date, which is fine; text that is present must
  // parse as an ISO date.
  if (item.last_move_date && !core::parse_iso_date(*item.last_move_date)) {
    return std::unexpected(core::storage_error());
  }
  item.created_at = TAVORO_TRY(column_text(row, 19));
  item.updated_at = TAVORO_TRY(column_text(row, 20));
  item.track_batches = TAVORO_TRY(column_flag(row, 21));
  item.plu = TAVORO_TRY(column_optional_text(row, 22));
  // Correct as it stands only for an item with no reservations. Callers that need the true figures
  // run fill_reserved on the record afterwards.
  item.reserved = 0;
  item.available = item.quantity;
  return item;
}

// Finds archived items too, as the query filters by id alone. An id that matches no row is
// reported as invalid input, not as a storage error.
core::Result<StockItem> get_stock_item(BooksContext& books, std::string_view id) {
  std::optional<StockItem> found;
  TAVORO_TRY(query_each_column_row(books.connection, std::string(kItemSelect) + "WHERE s.id=?",
                                   {std::string(id)},
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     found = TAVORO_TRY(read_stock_item_row(books, row));
                                     return RowFlow::Stop;
                                   }));
  if (!found) return std::unexpected(core::invalid_input(kStockItemNotFound));
  TAVORO_TRY(fill_reserved(books, *found));
  return std::move(*found);
}

core::Result<std::vector<StockItem>> list_stock_items(BooksContext& books,
                                                      const StockItemOptions& options) {
  if (options.search) {
    // The size is in bytes, not characters: 67 characters of three bytes each count as 201 against
    // the limit of 200.
    TAVORO_TRY(core::check_text_length(options.search->size(), kStockSearchBytes));
  }
  // The query for named ids has no search condition, so a search given along with ids would have
  // no effect there.
  TAVORO_TRY(require_ids_alone(options.ids, options.search.has_value(), "items", "a search"));
  // Only an item with reservation rows can have anything held back; the others
  // keep the row's reserved 0 without a look-up each. The items of named ids
  // are few: each looks its own up.
  std::unordered_set<std::string> with_reservations;
  // The set must be complete before the item select runs, as each row is tested against it. With
  // named ids it stays empty, which is why the test in add looks at options.ids first.
  if (!options.ids) {
    TAVORO_TRY(query_each_column_row(books.connection,
                                     "SELECT DISTINCT item_id FROM stock_reservations", {},
                                     [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                       const std::string_view id = TAVORO_TRY(row.text(0));
                                       with_reservations.emplace(id);
                                       return RowFlow::Continue;
                                     }));
  }
  std::vector<StockItem> items;
  const auto add = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    // A row that cannot be read returns its error from the callback; it is not skipped to leave a
    // shorter list.
    StockItem item = TAVORO_TRY(read_stock_item_row(books, row));
    if (options.ids || with_reservations.contains(item.id)) TAVORO_TRY(fill_reserved(books, item));
    items.push_back(std::move(item));
    return RowFlow::Continue;
  };
  // Bound as ?1 in both queries: 1 makes the archived condition true for every row, 0 leaves only
  // live items. Without the option, archived items stay out, even when named by id.
  const SqlValue shown = std::int64_t{options.archived.value_or(false) ? 1 : 0};
  if (options.ids) {
    // The ids travel as one JSON parameter that json_each unpacks, so the SQL stays the same for
    // any number of them. IN tests membership, so an id named twice still gives one row. The unary
    // plus in +s.archived keeps SQLite from using an index on that column, leaving the look-up by
    // id.
    const SqlValue ids = TAVORO_TRY(named_ids_param(*options.ids));
    TAVORO_TRY(query_each_column_row(
        books.connection,
        std::string(kItemSelect) +
            "WHERE s.id IN (SELECT value FROM json_each(?2)) AND (+s.archived=0 OR ?1)",
        {shown, ids}, add));
  } else {
    // The rows come in the index's order (archived, then name as bytes);
    // putting them in order of the name without regard to case here, stably,
    // gives what ORDER BY s.archived,s.name COLLATE NOCASE gives, ties
    // included, without SQLite's sorter copying every whole row of a large list.
    TAVORO_TRY(query_each_column_row(
        books.connection,
        std::string(kItemSelect) +
            "WHERE (s.archived=0 OR ?1) AND (?2 IS NULL OR instr(lower(s.name),lower(?2))>0 OR "
            "instr(lower(COALESCE(s.sku,'')),lower(?2))>0 OR lower(COALESCE(s.plu,''))=lower(?2)) "
            "ORDER BY s.archived,s.name",
        {shown, sql_optional_text(options.search)}, add));
  }
  // Positions are sorted, so each record moves once.
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // When the archived flags differ, a goes first exactly if b is the archived one, which puts live
  // items ahead. This sort serves both queries, and the one for named ids has no ORDER BY of its
  // own.
  std::ranges::stable_sort(order, [&items](std::size_t a, std::size_t b) {
    if (items[a].archived != items[b].archived) return items[b].archived;
    return before_without_case(items[a].name, items[b].name);
  });
  std::vector<StockItem> sorted;
  sorted.reserve(items.size());
  // Each position occurs once in order, so no record is moved from twice; items holds only emptied
  // records after this loop.
  for (const std::size_t at : order) sorted.push_back(std::move(items[at]));
  return sorted;
}

core::Result<core::TaxClass> etims_tax_class_for_key(BooksContext& books, std::string_view key) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT tax_type FROM etims_items WHERE key=?", {std::string(key)}));
  // Letters match exactly. A missing row, a value that is not text or another letter, "b"
  // included, falls through to the business profile, which is read only in that case.
  if (const auto* letter = std::get_if<std::string>(&found)) {
    if (*letter == "A") return core::TaxClass::Exempt;
    if (*letter == "B") return core::TaxClass::Standard;
    if (*letter == "C") return core::TaxClass::ZeroRated;
    if (*letter == "D") return core::TaxClass::NonVat;
    if (*letter == "E") return core::TaxClass::Reduced;
  }
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  return profile.vat_registered ? core::TaxClass::Standard : core::TaxClass::NonVat;
}

namespace {

// The record's members in their order, each text taken as `Item` gives it: copied from
// a record that stays, moved out of one that goes.
template <typename Item>
core::Json stock_item_json(Item&& item) {
  // Forwarding by decltype keeps the value category: a member of a const record is copied, one of
  // an expiring record is moved into the JSON string.
  const auto text = [](auto&& value) { return core::Json(std::forward<decltype(value)>(value)); };
  const auto optional_text = [](auto&& value) {
    return value ? core::Json(*std::forward<decltype(value)>(value)) : core::Json(nullptr);
  };
  core::Json out = core::Json::object();
  // Members are appended in their final order: the list answers thousands of
  // these, and setting each member by name would first search the ones before it.
  auto& members = out.get_ref<core::Json::object_t&>();
  // Equals the number of put calls below, so the storage is allocated once. Appending does not
  // check for an existing name: a key put twice would appear twice in the object.
  members.reserve(25);
  const auto put = [&members](std::string_view key, core::Json value) {
    members.emplace_back(std::string(key), std::move(value));
  };
  // Forwarding the item moves nothing by itself; only the member picked from it is moved. The
  // remaining members stay readable, but each text member may be taken only once.
  put("origin", text(std::forward<Item>(item).origin));
  put("foreign", item.foreign);
  put("id", text(std::forward<Item>(item).id));
  put("key", text(std::forward<Item>(item).key));
  put("name", text(std::forward<Item>(item).name));
  put("unit", text(std::forward<Item>(item).unit));
  put("quantity", item.quantity);
  put("reserved", item.reserved);
  put("available", item.available);
  put("cost", item.cost);
  put("value", item.value);
  put("costKnown", item.cost_known);
  put("trackQuantity", item.track_quantity);
  // Uses the same word table as read_stock_item_row, so the word given out is one the reader
  // accepts.
  put("taxClass", std::string(core::enum_word(core::kTaxClassWords, item.tax_class)));
  put("stockAccountId", optional_text(std::forward<Item>(item).stock_account_id));
  put("cogsAccountId", optional_text(std::forward<Item>(item).cogs_account_id));
  // Tests presence, not value: a price of 0 is written as 0, and only a missing one as null.
  put("price", item.price ? core::Json(*item.price) : core::Json(nullptr));
  put("reorderLevel", item.reorder_level ? core::Json(*item.reorder_level) : core::Json(nullptr));
  put("archived", item.archived);
  put("sku", optional_text(std::forward<Item>(item).sku));
  put("lastMoveDate", optional_text(std::forward<Item>(item).last_move_date));
  put("createdAt", text(std::forward<Item>(item).created_at));
  put("updatedAt", text(std::forward<Item>(item).updated_at));
  put("trackBatches", item.track_batches);
  put("plu", optional_text(std::forward<Item>(item).plu));
  return out;
}

}  // namespace

// Copies the texts and leaves the record intact, for callers that still need it.
core::Json serialize_stock_item(const StockItem& item) {
  return stock_item_json(item);
}

// Member for member stock_item_json above: a member added there is added here.
void write_stock_item(core::CompactJsonWriter& out, const StockItem& item) {
  // Empty text that is present is written as an empty string; only an absent one becomes null, as
  // in the tree.
  const auto optional_text = [&out](const std::optional<std::string>& text) {
    if (text) {
      out.string(*text);
    } else {
      out.null();
    }
  };
  out.begin_object();
  out.key("origin");
  out.string(item.origin);
  out.key("foreign");
  out.boolean(item.foreign);
  out.key("id");
  out.string(item.id);
  out.key("key");
  out.string(item.key);
  out.key("name");
  out.string(item.name);
  out.key("unit");
  out.string(item.unit);
  out.key("quantity");
  // The writer call follows the field's type: number for the doubles (quantities and reorder
  // level), integer for the amounts (cost, value and price). A new member needs the call that
  // matches its type in the tree.
  out.number(item.quantity);
  out.key("reserved");
  out.number(item.reserved);
  out.key("available");
  out.number(item.available);
  out.key("cost");
  out.integer(item.cost);
  out.key("value");
  out.integer(item.value);
  out.key("costKnown");
  out.boolean(item.cost_known);
  out.key("trackQuantity");
  out.boolean(item.track_quantity);
  out.key("taxClass");
  out.string(core::enum_word(core::kTaxClassWords, item.tax_class));
  out.key("stockAccountId");
  optional_text(item.stock_account_id);
  out.key("cogsAccountId");
  optional_text(item.cogs_account_id);
  out.key("price");
  if (item.price) {
    out.integer(*item.price);
  } else {
    out.null();
  }
  out.key("reorderLevel");
  if (item.reorder_level) {
    out.number(*item.reorder_level);
  } else {
    out.null();
  }
  out.key("archived");
  out.boolean(item.archived);
  out.key("sku");
  optional_text(item.sku);
  out.key("lastMoveDate");
  optional_text(item.last_move_date);
  out.key("createdAt");
  out.string(item.created_at);
  out.key("updatedAt");
  out.string(item.updated_at);
  out.key("trackBatches");
  out.boolean(item.track_batches);
  out.key("plu");
  optional_text(item.plu);
  out.end_object();
}

// Chosen for an expiring record: its texts are moved into the tree, which spares a copy, and the
// record's texts must not be relied on afterwards.
core::Json serialize_stock_item(StockItem&& item) {
  return stock_item_json(std::move(item));
}

// Only moves of kind 'sale' that carry both ids count; another kind of move on the same invoice
// and item does not make this true.
core::Result<bool> invoice_has_sale_moves(BooksContext& books, std::string_view invoice_id,
                                          std::string_view item_id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT EXISTS(SELECT 1 FROM stock_moves WHERE invoice_id=? AND item_id=? AND "
                   "kind='sale') AS found",
                   {std::string(invoice_id), std::string(item_id)}));
  // EXISTS yields the integer 0 or 1 even when nothing matches, so any other type is an error and
  // not a plain no.
  const auto* yes = std::get_if<std::int64_t>(&found);
  if (!yes) return std::unexpected(core::storage_error());
  return *yes != 0;
}

// Archived items are passed over. If several live items share the key, ordering by id makes the
// choice repeatable: the lowest id wins.
core::Result<std::optional<std::string>> stock_item_id_by_key(BooksContext& books,
                                                              std::string_view key) {
  return query_optional_text(
      books.connection, "SELECT id FROM stock_items WHERE key=? AND archived=0 ORDER BY id LIMIT 1",
      {std::string(key)});
}

// False covers both an archived item and an id that does not exist; a caller that must tell them
// apart needs another look-up.
core::Result<bool> stock_item_unarchived(BooksContext& books, std::string_view id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT EXISTS(SELECT 1 FROM stock_items WHERE id=? AND archived=0) AS found",
                   {std::string(id)}));
  const auto* yes = std::get_if<std::int64_t>(&found);
  if (!yes) return std::unexpected(core::storage_error());
  return *yes != 0;
}

}  // namespace tavoro::db
