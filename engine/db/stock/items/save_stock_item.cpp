/*
 * Turns the JSON argument of a save into a checked item and writes it with its stock movements,
 * journal entry and audit row. Reading the argument keeps "absent" apart from "null", so that a
 * save can leave a field alone or clear it. Inside one write transaction the input is then merged
 * with the stored row into a ResolvedItem, which carries each settled value to the write. Whether
 * that record holds a stored item decides between update and insert. An error at any step is
 * passed up to the transaction, which matters because some refusals come after rows have been
 * written.
 */
#include "db/stock/items/save_stock_item.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/account_role.hpp"
#include "core/actor.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/stock/items/stock_item_limits.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock_args.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStockItem{"stock.item", kAuditOpen};

// The refusal text in check_item_plu spells this limit out as 16, so the two change together.
constexpr std::size_t kPluBytes = 16;

constexpr auto as_item_tax_class = core::as_word<core::TaxClass, core::kTaxClassWords>;

// StockItemInput as the walk reads it: a null member reads as absent, so the
// clearable members are told apart from absence afterwards.
struct StockItemMembers {
  std::optional<std::string> location_id;
  std::optional<std::string> id;
  std::optional<bool> track_quantity;
  std::optional<bool> archived;
  std::optional<core::TaxClass> tax_class;
  std::optional<std::string> stock_account_id;
  std::optional<std::string> cogs_account_id;
  // The one member that is not optional: an argument without a name is refused by the record read,
  // before resolve_item looks for a blank one.
  std::string name;
  std::optional<std::string> unit;
  std::optional<core::Amount> cost;
  std::optional<core::Amount> price;
  std::optional<double> reorder_level;
  std::optional<std::string> sku;
  std::optional<double> opening_quantity;
  std::optional<bool> etims;
  std::optional<std::string> date;
  std::optional<bool> track_batches;
  std::optional<std::string> plu;
  std::optional<std::string> external_ref;
};

// The keys of the clearable members are spelled again in read_stock_item_input. If the two
// spellings differ, change_of takes a member that was sent as absent and the stored value stays.
constexpr auto record_fields(core::RecordTag<StockItemMembers>) {
  using R = StockItemMembers;
  return core::fields(core::member<&R::location_id, core::as_identifier>("locationId"),
                      core::member<&R::id, core::as_identifier>("id"),
                      core::member<&R::track_quantity, core::as_bool>("trackQuantity"),
                      core::member<&R::archived, core::as_bool>("archived"),
                      core::member<&R::tax_class, as_item_tax_class>("taxClass"),
                      core::member<&R::stock_account_id, core::as_identifier>("stockAccountId"),
                      core::member<&R::cogs_account_id, core::as_identifier>("cogsAccountId"),
                      core::member<&R::name, core::as_text>("name"),
                      core::member<&R::unit, core::as_text>("unit"),
                      core::member<&R::cost, core::as_amount>("cost"),
                      core::member<&R::price, core::as_amount>("price"),
                      core::member<&R::reorder_level, as_stock_number>("reorderLevel"),
                      core::member<&R::sku, core::as_text>("sku"),
                      core::member<&R::opening_quantity, as_stock_number>("openingQuantity"),
                      core::member<&R::etims, core::as_bool>("etims"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::track_batches, core::as_bool>("trackBatches"),
                      core::member<&R::plu, core::as_text>("plu"),
                      core::member<&R::external_ref, core::as_text>("externalRef"));
}

// Looks at the argument itself, since the walk has already made null and absent alike. For price:
// no key gives an empty outer value, null gives a set outer value with nothing inside, and 250
// gives a set outer value holding 250.
template <class T>
StockChange<T> change_of(const core::Json& argument, std::string_view key, std::optional<T> read) {
  if (!argument.contains(key)) return std::nullopt;
  return StockChange<T>(std::move(read));
}

// An empty inner value wins over the stored one, which is how null clears a field. For a new item
// the callers pass an empty stored value, so absent and null both end as none.
template <class T>
std::optional<T> after_change(const StockChange<T>& change, const std::optional<T>& stored) {
  return change ? *change : stored;
}

// Functions that answer a Status return this directly. resolve_item answers a Result, so it wraps
// the call in TAVORO_TRY to pass the error up.
core::Status refuse_item(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

std::string acting_id(const BooksContext& books) {
  return core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
}

// A code of upper-case ASCII letters and digits, 1 to `most` bytes.
bool is_code(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (const char c : text) {
    // Works byte by byte, so "ÄB" fails on the bytes of its first letter while "KG" passes. Both
    // callers upper-case the text first.
    if (!is_ascii_letter(c) && !is_ascii_digit(c)) return false;
  }
  return true;
}

// Trimmed; nothing left is none.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  return trim_optional_text(text);
}

// What the checks settle, handed to the write.
struct ResolvedItem {
  // Set only when the input names an id. Its presence selects the update path in write_item and
  // supplies the values for absent members.
  std::optional<StockItem> stored;
  std::string id;
  std::string key;
  std::string name;
  std::string unit;
  std::optional<std::string> sku;
  std::optional<std::string> plu;
  std::optional<std::string> stock_account_id;
  std::optional<std::string> cogs_account_id;
  std::optional<core::Amount> price;
  // None means no cost was given, which the insert records apart from a cost of zero. An update
  // does not write it.
  std::optional<core::Amount> cost;
  std::optional<double> reorder_level;
  core::TaxClass tax_class = core::TaxClass::NonVat;
  bool track_quantity = true;
  bool archived = false;
  bool track_batches = false;
  bool etims = false;
  std::string date;
  std::optional<std::string> location_id;
  // Read only when a new item is inserted, as is etims; on a stored item neither has an effect.
  std::optional<double> opening_quantity;
  std::optional<std::string> external_ref;
};

// No account stays none, and any other must exist and be active. The stored account comes through
// here too when its member is absent, so an item whose account has since been archived is refused
// until the save names another or sends null.
core::Result<std::optional<std::string>> checked_account(BooksContext& books,
                                                         const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  const Account account = TAVORO_TRY(get_active_account(books, *id));
  return account.id;
}

core::Status check_item_plu(BooksContext& books, ResolvedItem& item, const StockItemInput& input) {
  const std::optional<std::string> plu = trimmed_or_none(
      after_change(input.plu, item.stored ? item.stored->plu : std::optional<std::string>()));
  // item.plu stays none here, and write_item stores that as null, so a null or blank PLU removes
  // the stored one.
  if (!plu) return {};
  // Upper-cased before both the check and the query, so " 12ab" meets a stored "12AB".
  const std::string upper = core::to_ascii_upper(*plu);
  if (!is_code(upper, kPluBytes)) return refuse_item("A PLU is 1 to 16 letters or digits");
  // With no id the second parameter is null and any row holding the PLU counts. With an id the
  // item's own row is left out, so it can keep its code. Archived items are not filtered out, so
  // they go on holding theirs.
  const SqlValue holder = TAVORO_TRY(query_scalar(
      books.connection, "SELECT name FROM stock_items WHERE plu=?1 AND (?2 IS NULL OR id<>?2)",
      {upper, sql_optional_text(input.id)}));
  if (const auto* name = std::get_if<std::string>(&holder)) {
    return refuse_item(*name + " already uses PLU " + upper);
  }
  item.plu = upper;
  return {};
}

// The checks run in order and the first to fail gives the message. The reference comes in already
// parsed, as its own parameter, and input.external_ref is not read here.
core::Result<ResolvedItem> resolve_item(BooksContext& books, const StockItemInput& input,
                                        std::optional<std::string> external_ref) {
  ResolvedItem item;
  item.external_ref = std::move(external_ref);
  // Measured in bytes before trimming, so blanks around the name count towards the limit. The SKU
  // below is measured after trimming.
  TAVORO_TRY(core::check_text_length(input.name.size(), kItemNameBytes));
  item.name = std::string(trim_white_space(input.name));
  if (item.name.empty()) TAVORO_TRY(refuse_item("Give the item a name"));
  // The key decides whether two names are the same: "Sugar " and "SUGAR" both become "sugar".
  item.key = core::to_unicode_lower(item.name);
  // An unknown id ends the save here and is not taken as a new item.
  if (input.id) item.stored = TAVORO_TRY(get_stock_item(books, *input.id));
  const std::optional<StockItem>& stored = item.stored;

  item.sku =
      trimmed_or_none(after_change(input.sku, stored ? stored->sku : std::optional<std::string>()));
  if (item.sku) TAVORO_TRY(core::check_text_length(item.sku->size(), kSkuBytes));

  // A unit cannot be cleared: absent, null or blank keeps the stored one, or gives "U" to a new
  // item. " kg " becomes "KG".
  const std::string_view unit = input.unit ? trim_white_space(*input.unit) : std::string_view();
  item.unit = core::to_ascii_upper(!unit.empty() ? unit
                                   : stored      ? std::string_view(stored->unit)
                                                 : "U");
  if (!is_code(item.unit, kUnitBytes)) TAVORO_TRY(refuse_item("Choose how the item is counted"));

  item.stock_account_id = TAVORO_TRY(checked_account(
      books, after_change(input.stock_account_id,
                          stored ? stored->stock_account_id : std::optional<std::string>())));
  item.cogs_account_id = TAVORO_TRY(checked_account(
      books, after_change(input.cogs_account_id,
                          stored ? stored->cogs_account_id : std::optional<std::string>())));

  item.price = after_change(input.price, stored ? stored->price : std::optional<core::Amount>());
  // The price is tested after the merge with the stored one, the cost as it was sent. Zero passes
  // for both.
  if ((item.price && *item.price < 0) || (input.cost && *input.cost < 0)) {
    TAVORO_TRY(refuse_item("Enter a price and cost of zero or more"));
  }
  item.reorder_level =
      after_change(input.reorder_level, stored ? stored->reorder_level : std::optional<double>());
  // Called for its range check alone. The number it answers is dropped, so the level is stored as
  // given: 2.0004 stays 2.0004.
  if (item.reorder_level) TAVORO_TRY(core::parse_quantity(*item.reorder_level));

  // A class in the input wins, then the stored one. Only a new item without a class reaches the
  // lookup, which needs item.key to be set already.
  if (input.tax_class) {
    item.tax_class = *input.tax_class;
  } else if (stored) {
    item.tax_class = stored->tax_class;
  } else {
    item.tax_class = TAVORO_TRY(etims_tax_class_for_key(books, item.key));
  }

  // Archived items are searched too, so they keep their names. Finding the item's own id is no
  // clash, which lets "Sugar" be saved again as "SUGAR".
  const SqlValue same_name = TAVORO_TRY(query_scalar(
      books.connection, "SELECT id FROM stock_items WHERE key=? ORDER BY rowid", {item.key}));
  if (const auto* holder = std::get_if<std::string>(&same_name)) {
    if (!input.id || *holder != *input.id) {
      TAVORO_TRY(refuse_item("You already have an item with that name in stock"));
    }
  }

  item.cost = input.cost;
  if (stored) {
    // Sending the stored cost back is accepted, so a caller may return the whole item. With 100
    // stored, 100 passes and 120 is refused, because the update would not write the new cost.
    if (input.cost && *input.cost != stored->cost) {
      TAVORO_TRY(refuse_item("Use Change cost to record a revaluation"));
    }
    item.id = stored->id;
  } else if (item.external_ref) {
    // Every device derives the same id from the reference, so their rows meet.
    item.id = core::stable_id("externalRef|item|" + *item.external_ref);
  } else {
    item.id = TAVORO_TRY(new_id(books));
  }

  // A flag cannot be cleared, since null reads as absent: the stored flag stays, and a new item
  // starts out tracked and not archived.
  item.track_quantity = input.track_quantity.value_or(stored ? stored->track_quantity : true);
  item.archived = input.archived.value_or(stored ? stored->archived : false);
  // Dates whatever this save records: the opening movement, the zeroing movements or the stock
  // account entry.
  if (input.date) {
    item.date = *input.date;
  } else {
    item.date = TAVORO_TRY(books_today(books));
  }
  item.track_batches = input.track_batches.value_or(stored ? stored->track_batches : false);
  // Tested on the merged values. Switching quantities off for an item that has batches therefore
  // needs trackBatches false in the same save.
  if (item.track_batches && !item.track_quantity) {
    TAVORO_TRY(refuse_item("Batch tracking needs the item's quantity tracked"));
  }
  TAVORO_TRY(check_item_plu(books, item, input));
  item.etims = input.etims.value_or(false);
  item.location_id = input.location_id;
  item.opening_quantity = input.opening_quantity;
  return item;
}

struct LocationQuantity {
  std::string location_id;
  double quantity = 0;
};

core::Result<std::vector<LocationQuantity>> item_stock_by_location(BooksContext& books,
                                                                   std::string_view item_id) {
  std::vector<LocationQuantity> rows;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    LocationQuantity one;
    one.location_id = TAVORO_TRY(row_id(row, "location_id"));
    const double quantity = TAVORO_TRY(row_real(row, "quantity"));
    // Adding and taking away decimals can leave a residue: 0.1 + 0.2 - 0.3 is about 5.6e-17.
    // Rounding keeps it from looking like stock to zero_item_locations, which skips only an exact
    // zero.
    one.quantity = round3(quantity);
    rows.push_back(std::move(one));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT m.location_id," + std::string(kSignedMoveQuantity) +
                                " AS quantity FROM stock_moves m WHERE m.item_id=? AND " +
                                std::string(kEffectiveMoveCondition) +
                                " GROUP BY m.location_id ORDER BY m.location_id",
                            {std::string(item_id)}, add));
  return rows;
}

// Every location back to zero at the stored cost, so the stock leaves the books
// with the tracking.
core::Status zero_item_locations(BooksContext& books, const ResolvedItem& item) {
  const std::vector<LocationQuantity> rows = TAVORO_TRY(item_stock_by_location(books, item.id));
  for (const LocationQuantity& row : rows) {
    if (row.quantity == 0) continue;
    // Read again on each pass, because the movement recorded for the location before may have
    // changed the item.
    const StockItem fresh = TAVORO_TRY(get_stock_item(books, item.id));
    NewStockMove move;
    move.dims.branch = row.location_id;
    move.date = item.date;
    // The quantity is a magnitude and the kind gives the direction: 5 held becomes AdjustOut 5,
    // and an oversold -2 becomes AdjustIn 2.
    move.quantity = std::fabs(row.quantity);
    move.unit_cost = item.stored->cost;
    move.note = "Quantity tracking switched off";
    move.kind = row.quantity > 0 ? StockMoveKind::AdjustOut : StockMoveKind::AdjustIn;
    TAVORO_TRY(record_stock_move(books, fresh, move, std::nullopt));
  }
  return {};
}

// Needs item.stored, so it is for updates only. Carries the value held from the old inventory
// account to the new one when the choice of account changes.
core::Status move_stock_value(BooksContext& books, const ResolvedItem& item) {
  const StockItem& stored = *item.stored;
  // The stored copy was read before zero_item_locations ran and still shows the old quantity. Once
  // tracking is off the stock has already left the books, so counting it here would move its value
  // a second time.
  const double held = item.track_quantity ? stored.quantity : 0;
  const core::Amount value = TAVORO_TRY(core::line_amount(held, stored.cost));
  // The ids are compared as optionals, so two items without an account of their own count as
  // unchanged.
  if (value == 0 || item.stock_account_id == stored.stock_account_id) return {};
  const std::string old_account = TAVORO_TRY(inventory_account_for_item(books, stored));
  std::string new_account;
  if (item.stock_account_id) {
    new_account = *item.stock_account_id;
  } else {
    // A cleared account falls back to the one that holds the Inventory role, so the entry has an
    // account to post to.
    new_account = TAVORO_TRY(stock_role_account(books, core::AccountRole::Inventory));
  }
  core::JournalDraft draft;
  draft.date = item.date;
  draft.memo = "Stock account: " + stored.name;
  draft.source = core::EntrySource::Stock;
  draft.source_ref = stored.id;
  const std::string memo = "Item " + stored.id;
  // The two lines cancel out: 10 held at 100 puts 1000 on the new account and -1000 on the old.
  draft.lines.push_back(core::JournalLine{new_account, value, memo, std::nullopt, {}});
  draft.lines.push_back(core::JournalLine{old_account, -value, memo, std::nullopt, {}});
  TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return {};
}

core::Status insert_new_item(BooksContext& books, const ResolvedItem& item,
                             const std::optional<std::string>& location) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::optional<core::Amount> price = item.price;
  // Without a cost the row gets cost 0 and cost_known 0, while a cost of zero that was sent gets
  // cost_known 1. Values are bound by position, so a new column needs its placeholder and its
  // value in the same place.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO stock_items(id,key,name,unit,cost,cost_known,price,reorder_level,"
      "track_quantity,tax_class,stock_account_id,cogs_account_id,sku,created_at,updated_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {item.id, item.key, item.name, item.unit, item.cost.value_or(0),
       std::int64_t{item.cost ? 1 : 0}, price ? SqlValue(*price) : SqlValue(),
       item.reorder_level ? SqlValue(*item.reorder_level) : SqlValue(),
       std::int64_t{item.track_quantity ? 1 : 0},
       std::string(core::enum_word(core::kTaxClassWords, item.tax_class)),
       sql_optional_text(item.stock_account_id), sql_optional_text(item.cogs_account_id),
       sql_optional_text(item.sku), now, now}));
  double opening = 0;
  if (item.track_quantity) {
    // An untracked item skips this and its opening stays zero, whatever the input says. The row is
    // already inserted by now, so a quantity beyond the limit is refused midway and the
    // transaction has to take the row back.
    opening = TAVORO_TRY(core::parse_quantity(item.opening_quantity.value_or(0)));
  }
  if (opening > 0) {
    const Account counter = TAVORO_TRY(account_for_role(books, core::AccountRole::OpeningBalances));
    // The movement needs the item as a stored row, so it can be recorded only after the insert.
    const StockItem fresh = TAVORO_TRY(get_stock_item(books, item.id));
    NewStockMove move;
    move.dims.branch = location;
    move.date = item.date;
    move.quantity = opening;
    move.unit_cost = item.cost.value_or(0);
    move.note = "Opening stock";
    move.etims = item.etims;
    move.kind = StockMoveKind::AdjustIn;
    TAVORO_TRY(record_stock_move(books, fresh, move, counter.id));
  }
  // Marked after the opening stock, so the opening movement is taken in like
  // any other and not refused or split into batches.
  if (item.archived) {
    TAVORO_TRY(
        sql_execute(books.connection, "UPDATE stock_items SET archived=1 WHERE id=?", {item.id}));
  }
  // Kept so that save_item_in_write finds this item when the reference comes again. Only the
  // insert stores it; a save by id leaves the stored reference as it was.
  if (item.external_ref) {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE stock_items SET external_ref=? WHERE id=?",
                           {*item.external_ref, item.id}));
  }
  return {};
}

core::Status write_item(BooksContext& books, const ResolvedItem& item) {
  std::optional<std::string> location;
  // Runs for updates as well, though only the insert uses the location found: a tracked item's
  // save is refused when its location cannot be resolved.
  if (item.track_quantity) {
    core::Dims dims;
    dims.branch = item.location_id;
    const core::Dims resolved = TAVORO_TRY(stock_location_dims(books, std::move(dims)));
    location = resolved.branch;
  }
  if (item.stored) {
    // Comes before the UPDATE, so the movements are recorded while the row still reads as tracked
    // and still has its old stock account. It also comes before move_stock_value, which counts on
    // the stock being gone.
    if (item.stored->track_quantity && !item.track_quantity) {
      TAVORO_TRY(zero_item_locations(books, item));
    }
    TAVORO_TRY(move_stock_value(books, item));
    const std::string now = TAVORO_TRY(clock_now_text(books));
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE stock_items SET key=?,name=?,unit=?,price=?,reorder_level=?,track_quantity=?,"
        "archived=?,tax_class=?,stock_account_id=?,cogs_account_id=?,sku=?,updated_at=? WHERE id=?",
        {item.key, item.name, item.unit, item.price ? SqlValue(*item.price) : SqlValue(),
         item.reorder_level ? SqlValue(*item.reorder_level) : SqlValue(),
         std::int64_t{item.track_quantity ? 1 : 0}, std::int64_t{item.archived ? 1 : 0},
         std::string(core::enum_word(core::kTaxClassWords, item.tax_class)),
         sql_optional_text(item.stock_account_id), sql_optional_text(item.cogs_account_id),
         sql_optional_text(item.sku), now, item.id}));
  } else {
    TAVORO_TRY(insert_new_item(books, item, location));
  }
  const std::string actor = acting_id(books);
  // The flag bound to the CASE is 1 only for a new item, so created_by is written once and later
  // saves change updated_by alone.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE stock_items SET updated_by=?,created_by=CASE WHEN ? THEN ? ELSE "
                         "created_by END WHERE id=?",
                         {actor, std::int64_t{item.stored ? 0 : 1}, actor, item.id}));
  // Shared by both paths. For a new item this is the first time batches are switched on, after its
  // opening movement is recorded.
  TAVORO_TRY(sql_execute(
      books.connection, "UPDATE stock_items SET track_batches=?,plu=? WHERE id=?",
      {std::int64_t{item.track_batches ? 1 : 0}, sql_optional_text(item.plu), item.id}));
  core::Json detail = core::Json::object();
  detail["itemId"] = item.id;
  detail["trackQuantity"] = item.track_quantity;
  detail["archived"] = item.archived;
  detail["trackBatches"] = item.track_batches;
  // The audit row is written in the same transaction and its status is the result here, so a save
  // whose audit fails does not go through.
  return write_audit_log(books, kAuditStockItem, detail);
}

}  // namespace

core::Result<StockItemInput> read_stock_item_input(const core::Json& argument) {
  StockItemMembers read = TAVORO_TRY(core::read_checked_record<StockItemMembers>(argument));
  StockItemInput input;
  input.location_id = std::move(read.location_id);
  input.id = std::move(read.id);
  input.track_quantity = read.track_quantity;
  input.archived = read.archived;
  input.tax_class = read.tax_class;
  input.stock_account_id = change_of(argument, "stockAccountId", std::move(read.stock_account_id));
  input.cogs_account_id = change_of(argument, "cogsAccountId", std::move(read.cogs_account_id));
  input.name = std::move(read.name);
  input.unit = std::move(read.unit);
  // Cost has no cleared state: null counts as not given.
  input.cost = read.cost;
  input.price = change_of(argument, "price", read.price);
  input.reorder_level = change_of(argument, "reorderLevel", read.reorder_level);
  input.sku = change_of(argument, "sku", std::move(read.sku));
  input.opening_quantity = read.opening_quantity;
  input.etims = read.etims;
  input.date = std::move(read.date);
  input.track_batches = read.track_batches;
  input.plu = change_of(argument, "plu", std::move(read.plu));
  input.external_ref = std::move(read.external_ref);
  return input;
}

namespace {

// Runs inside the write transaction. Answers only the id, and save_stock_item reads the item once
// the write is done.
core::Result<std::string> save_item_in_write(BooksContext& books, const StockItemInput& input,
                                             const std::optional<std::string>& external_ref) {
  // A save that names an id is always a change to that item, so the reference is not looked up.
  // For a repeated reference the other members are neither checked nor applied.
  if (external_ref && !input.id) {
    // The same item made again from outside answers the first one untouched.
    const std::optional<std::string> made =
        TAVORO_TRY(stock_item_id_by_external_ref(books, *external_ref));
    if (made) return *made;
  }
  const ResolvedItem item = TAVORO_TRY(resolve_item(books, input, external_ref));
  TAVORO_TRY(write_item(books, item));
  return item.id;
}

}  // namespace

core::Result<StockItem> save_stock_item(BooksContext& books, const StockItemInput& input) {
  // Needs nothing from the book, so a malformed reference is refused before the transaction
  // begins.
  const std::optional<std::string> external_ref = TAVORO_TRY(parse_external_ref(
      input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
  // The item is resolved against the row as the write finds it: a stored
  // quantity read before the lock would move the wrong value to a new stock
  // account, and a name free then may be taken by the time of the write.
  const std::string id = TAVORO_TRY(write_transaction_returning<std::string>(
      books, [&](BooksContext& inner) { return save_item_in_write(inner, input, external_ref); }));
  // Read back from the book, so the answer carries the quantity and value that the movements
  // produced.
  return get_stock_item(books, id);
}

}  // namespace tavoro::db
