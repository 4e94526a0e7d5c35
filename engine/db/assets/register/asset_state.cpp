// The register's records and the state of assets at a date. Nothing is kept
// as a balance: each asset's cost, depreciation, branch and status are derived
// again from its events, each weighed by the reversal chain of its entry up to
// the date, so every reader of the register agrees on what an asset is worth.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <tuple>
#include <unordered_map>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/text_hash.hpp"
#include "db/assets/asset_fields.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::core {

// Only asAt is required; a filter without the other three keys reads every class, branch and
// asset. The date is kept as text and compared as text below, in SQL and in C++, which follows the
// calendar because ISO dates sort in date order.
constexpr auto record_fields(RecordTag<db::AssetFilter>) {
  using F = db::AssetFilter;
  return list_fields(member<&F::as_at, as_text>("asAt"),
                     member<&F::class_id, as_optional<as_text>>("classId", Presence::Optional),
                     member<&F::branch, as_optional<as_text>>("branch", Presence::Optional),
                     member<&F::ids, as_optional<as_text_list>>("ids", Presence::Optional));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

// Writes an explicit null for a missing value, so each reply and stored record keeps the same set
// of keys whether or not a field is filled.
core::Json optional_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// An entry that holds asset events, dated on or before the day asked, with
// its place in the journal and its weight on that day.
struct CountedEntry {
  std::string date;
  std::int64_t seq = 0;
  // Starts at 1 for the entry itself; counted_entries then adds the sum of its reversals. Reversed
  // once gives 1 - 1 = 0, and a reversal that is itself reversed gives 1 - 1 + 1 = 1. Zero means
  // the entry has no effect on the day asked.
  std::int64_t weight = 1;
};

// One event as the derivation reads it; kinds other than these three change
// neither branch nor status.
enum class EventEffect : std::uint8_t { Amounts, TransferIn, Disposal, WriteOff };

struct CountedEvent {
  // Points into the EntryMap the events were built from, so that map must outlive them. Growing an
  // unordered_map does not move its elements, but erasing an entry would leave this pointer
  // dangling.
  const CountedEntry* entry = nullptr;
  // The last tie-break of the order, for several events that hang on one entry and so share its
  // date and sequence.
  std::int64_t rowid = 0;
  EventEffect effect = EventEffect::Amounts;
  // Read for TransferIn alone, where an empty value means the asset moved to no branch.
  std::optional<std::string> branch;
  core::Amount cost = 0;
  // Positive when depreciation builds up, although the journal line for it is negative: an asset
  // brought in with 30000 already depreciated has 30000 here and -30000 on its accumulated
  // account.
  core::Amount depreciation = 0;
};

// Looked up by the views a row walk reads, without a string made per row.
using EntryMap = std::unordered_map<std::string, CountedEntry, core::TextHash, std::equal_to<>>;
using EventMap =
    std::unordered_map<std::string, std::vector<CountedEvent>, core::TextHash, std::equal_to<>>;

// The ids of the assets a read is narrowed to, bound after the query's other
// parameters, or nothing for every asset.
struct NamedAssets {
  std::optional<SqlValue> ids;

  // " WHERE <column> IN (the ids)" of a query whose other parameters are
  // `before`, or "" for every asset.
  std::string where(std::string_view column, std::size_t before) const {
    if (!ids) return "";
    // The parameter is numbered because counted_entries puts the id list before the date in its
    // SQL text while binding the date first: with `before` = 1 the list is ?2 and the date stays
    // ?1. The column name is spliced in as SQL, so it must be a fixed name and not a value.
    return " WHERE " + std::string(column) + " IN (SELECT value FROM json_each(?" +
           std::to_string(before + 1) + "))";
  }
  std::vector<SqlValue> params(std::vector<SqlValue> before) const {
    // The ids go last to match the number that `where` gives them. A query must therefore pass
    // `where` the same count of other parameters as it hands over here.
    if (ids) before.push_back(*ids);
    return before;
  }
};

// The entries of asset events dated on or before `as_at`, each weighed by its
// reversal chain: the entry itself +1, a reversal of it -1, a reversal of that
// +1, and so on, counting only links dated on or before `as_at`; of the
// named assets' events alone when given.
core::Result<EntryMap> counted_entries(BooksContext& books, std::string_view as_at,
                                       const NamedAssets& named) {
  EntryMap entries;
  const std::vector<SqlValue> params = named.params({std::string(as_at)});
  const std::string event_entries =
      "SELECT entry_id FROM asset_events" + named.where("asset_id", 1);
  // This first query decides which entries exist on the day. An entry dated later gets no place in
  // the map, and events_by_asset drops its events for that reason.
  TAVORO_TRY(query_each_column_row(books.connection,
                                   "SELECT e.id,e.date,e.seq FROM entries e WHERE e.id IN (" +
                                       event_entries + ") AND e.date<=?1",
                                   params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     std::string id = TAVORO_TRY(owned_text(row, 0));
                                     CountedEntry entry;
                                     entry.date = TAVORO_TRY(owned_text(row, 1));
                                     entry.seq = TAVORO_TRY(row.integer(2));
                                     entries.emplace(std::move(id), std::move(entry));
                                     return RowFlow::Continue;
                                   }));
  // The walk follows the whole chain and applies the date only to the final sum, with the sign
  // flipping at each step. An entry of 2024-02-01 reversed on 2024-03-10 gets no row when asked at
  // 2024-03-09 and keeps weight 1; asked at 2024-03-10 it gets -1 and falls to 0.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "WITH RECURSIVE chain(root,id,date,sign) AS ("
      "SELECT r.reverses_id,r.id,r.date,-1 FROM entries r WHERE r.reverses_id IN (" +
          event_entries +
          ") UNION ALL SELECT c.root,e.id,e.date,-c.sign FROM entries e JOIN chain c "
          "ON e.reverses_id=c.id) "
          "SELECT root,SUM(sign) FROM chain WHERE date<=?1 GROUP BY root",
      params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string root = TAVORO_TRY(owned_text(row, 0));
        const std::int64_t sum = TAVORO_TRY(row.integer(1));
        const auto found = entries.find(root);
        // A root can be missing here when it is itself dated after the day asked, and its sum is
        // then of no use.
        if (found != entries.end()) found->second.weight += sum;
        return RowFlow::Continue;
      }));
  return entries;
}

EventEffect effect_of(std::string_view kind) {
  if (kind == "transfer_in") return EventEffect::TransferIn;
  if (kind == "disposal") return EventEffect::Disposal;
  if (kind == "write_off") return EventEffect::WriteOff;
  // An unlisted kind is not an error. The "addition" written at registration lands here, and its
  // cost and depreciation still count in derive_row.
  return EventEffect::Amounts;
}

// Each asset's events whose entries count on the day, in the order they
// apply: entry date, then entry sequence, then insertion.
core::Result<EventMap> events_by_asset(BooksContext& books, const EntryMap& entries,
                                       const NamedAssets& named) {
  EventMap events;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT asset_id,entry_id,kind,branch,cost,depreciation,rowid FROM asset_events" +
          named.where("asset_id", 0),
      named.params({}), [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view entry_id = TAVORO_TRY(row.text(1));
        const auto entry = entries.find(entry_id);
        // The entry is looked up before anything else is read, so events that do not count on the
        // day cost only a hash lookup on the row's own text.
        if (entry == entries.end()) return RowFlow::Continue;
        const std::string_view asset_id = TAVORO_TRY(row.text(0));
        auto own = events.find(asset_id);
        // The owned key is made only for the first event of an asset; later rows find the list
        // through the view. An asset with no counting event gets no list at all.
        if (own == events.end())
          own = events.emplace(std::string(asset_id), std::vector<CountedEvent>()).first;
        CountedEvent event;
        event.entry = &entry->second;
        const std::string_view kind = TAVORO_TRY(row.text(2));
        event.effect = effect_of(kind);
        event.branch = TAVORO_TRY(owned_optional_text(row, 3));
        event.cost = TAVORO_TRY(column_amount(row, 4));
        event.depreciation = TAVORO_TRY(column_amount(row, 5));
        event.rowid = TAVORO_TRY(row.integer(6));
        own->second.push_back(std::move(event));
        return RowFlow::Continue;
      }));
  // The query has no ORDER BY, and derive_row lets the last transfer and the last ending event
  // win, so without this sort the branch and status would depend on the order in which rows were
  // read.
  for (auto& [asset_id, own] : events) {
    std::ranges::sort(own, [](const CountedEvent& a, const CountedEvent& b) {
      return std::tie(a.entry->date, a.entry->seq, a.rowid) <
             std::tie(b.entry->date, b.entry->seq, b.rowid);
    });
  }
  return events;
}

// Replays sorted events from the registered branch and zero amounts. The events must already be in
// the order events_by_asset gives; the sums would survive another order, but the branch and status
// would not.
core::Result<AssetRow> derive_row(const Asset& asset, std::span<const CountedEvent> events) {
  AssetRow row;
  row.asset = asset;
  row.branch = asset.input.branch;
  bool ended = false;
  for (const CountedEvent& event : events) {
    const std::int64_t weight = event.entry->weight;
    // The skip matters beyond the amounts, which would be zero anyway: without it an undone
    // disposal would still mark the asset disposed and an undone transfer would still move its
    // branch.
    if (weight == 0) continue;
    // Scales the amount by weight over 1 through the checked helper, so a result that cannot be
    // held comes back as an error instead of wrapping.
    const core::Amount cost = TAVORO_TRY(allocate_amount(event.cost, weight, 1));
    const core::Amount depreciation = TAVORO_TRY(allocate_amount(event.depreciation, weight, 1));
    row.cost = TAVORO_TRY(core::add_amounts(row.cost, cost));
    row.accumulated_depreciation =
        TAVORO_TRY(core::add_amounts(row.accumulated_depreciation, depreciation));
    if (event.effect == EventEffect::TransferIn) {
      row.branch = event.branch;
    } else if (event.effect == EventEffect::Disposal) {
      row.status = AssetStatus::Disposed;
      // Remembers that the asset was disposed of or written off, so that a cost brought to zero by
      // that event is not taken for a reversed acquisition further down.
      ended = true;
    } else if (event.effect == EventEffect::WriteOff) {
      row.status = AssetStatus::WrittenOff;
      ended = true;
    }
  }
  // Both sides are widened before the subtraction, so the difference cannot overflow on the way,
  // and safe_amount then checks that it fits an ordinary amount.
  row.carrying_amount = TAVORO_TRY(
      core::safe_amount(core::Wide{row.cost} - core::Wide{row.accumulated_depreciation}));
  // With no ending event, zero cost means that the acquisition no longer counts. An asset of
  // 100000 whose bill is voided has weight 0, so its cost stays 0 and it reads as reversed. The
  // same holds for an asset with no counting events.
  if (row.cost == 0 && !ended) row.status = AssetStatus::Reversed;
  return row;
}

// Every stored asset by tag, then id; with `stored`, each one's record as read
// too, which is the asset exactly as the register answers it.
core::Result<std::vector<Asset>> read_assets(BooksContext& books, std::vector<core::Json>* stored,
                                             const NamedAssets& named = {}) {
  std::vector<Asset> assets;
  // The holder comes from asset_holder_sql, which takes no date, so a register asked at a past day
  // shows the branch and amounts of that day but the holder of the latest handover.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT data," + asset_holder_sql("assets.id", "assets.custodian_employee_id") +
          " FROM assets" + named.where("id", 0) + " ORDER BY tag,id",
      named.params({}), [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view text = TAVORO_TRY(row.text(0));
        const std::optional<std::string> holder = TAVORO_TRY(owned_optional_text(row, 1));
        core::Json parsed = core::Json::parse(text, nullptr, false);
        // Parsing is set not to throw, so a damaged record must be caught here. The test for an
        // object also has to come before the assignment into "input" below, which needs an object
        // to write to.
        if (parsed.is_discarded() || !parsed.contains("input") || !parsed["input"].is_object()) {
          return std::unexpected(core::storage_error());
        }
        // Replaces the holder saved at registration before the record is read, so the Asset and
        // the stored JSON name the same person. Done after the read, the two would differ once an
        // asset had been handed over.
        parsed["input"]["custodianEmployee"] = optional_json(holder);
        auto read = core::read_record<Asset>(parsed);
        if (!read) return std::unexpected(core::storage_error());
        assets.push_back(std::move(*read));
        // Pushed only after the record has been read and added to `assets`, which keeps both lists
        // at the same length and in the same order; rows_at pairs them by index.
        if (stored != nullptr) stored->push_back(std::move(parsed));
        return RowFlow::Continue;
      }));
  return assets;
}

// The rows at the date; with `stored`, the stored record of each row's asset,
// in the rows' order.
core::Result<std::vector<AssetRow>> rows_at(BooksContext& books, const AssetFilter& filter,
                                            std::vector<core::Json>* stored) {
  NamedAssets named;
  if (filter.ids) named.ids = TAVORO_TRY(named_ids_param(*filter.ids));
  std::vector<core::Json> records;
  const std::vector<Asset> assets =
      TAVORO_TRY(read_assets(books, stored != nullptr ? &records : nullptr, named));
  const EntryMap entries = TAVORO_TRY(counted_entries(books, filter.as_at, named));
  const EventMap events = TAVORO_TRY(events_by_asset(books, entries, named));
  std::vector<AssetRow> rows;
  rows.reserve(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& asset = assets[i];
    // An asset posted after the day asked is left out altogether, rather than shown with zero
    // amounts.
    if (asset.posting_date > filter.as_at) continue;
    if (filter.class_id && *filter.class_id != asset.input.class_id) continue;
    const auto found = events.find(asset.id);
    // An asset without counting events gets an empty span, from which derive_row makes a reversed
    // row with zero amounts.
    const std::span<const CountedEvent> own =
        found == events.end() ? std::span<const CountedEvent>() : found->second;
    AssetRow row = TAVORO_TRY(derive_row(asset, own));
    // This filter has to wait for derive_row, since transfers decide the branch on the day;
    // filtering by the registered branch would miss assets moved in and keep those moved out. An
    // asset with no branch matches no branch filter.
    if (filter.branch && row.branch != filter.branch) continue;
    rows.push_back(std::move(row));
    // The index is that of the asset, not of the row: skipped assets leave their record behind, so
    // stored[k] keeps belonging to rows[k] for the caller.
    if (stored != nullptr) stored->push_back(std::move(records[i]));
  }
  return rows;
}

// The row's reply with the asset's stored record in place of writing it again.
core::Json register_row_json(const AssetRow& row, core::Json stored) {
  core::Json out = core::Json::object();
  out["asset"] = std::move(stored);
  out["branch"] = optional_json(row.branch);
  out["status"] = core::enum_word(kAssetStatusWords, row.status);
  out["cost"] = row.cost;
  out["accumulatedDepreciation"] = row.accumulated_depreciation;
  out["carryingAmount"] = row.carrying_amount;
  return out;
}

core::Result<core::Json> asset_register_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const AssetFilter filter = TAVORO_TRY(read_asset_filter(argument_at(args, 0)));
  std::vector<core::Json> stored;
  const std::vector<AssetRow> rows = TAVORO_TRY(rows_at(books, filter, &stored));
  core::Json out = core::Json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.push_back(register_row_json(rows[i], std::move(stored[i])));
  }
  return out;
}

core::Result<core::Json> asset_history_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string asset_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // There is no check that the asset exists, so an unknown id of valid form answers with an empty
  // array and not an error.
  const std::vector<AssetHistoryItem> items = TAVORO_TRY(asset_history(books, asset_id));
  core::Json out = core::Json::array();
  for (const AssetHistoryItem& item : items) out.push_back(asset_history_item_json(item));
  return out;
}

}  // namespace

// Builds an SQL expression for the person holding an asset: the receiver of the latest handover,
// or the registered one if there was none. Both arguments are spliced in as SQL, so they must be
// column names of the outer query and not values.
std::string asset_holder_sql(std::string_view asset_id, std::string_view registered) {
  const std::string handovers = " FROM asset_handovers h WHERE h.asset_id=" + std::string(asset_id);
  // EXISTS tells an asset never handed over from one whose latest handover names nobody. The
  // second has a null receiver and must stay null; a plain COALESCE would give it back to the
  // registered person. The id settles handovers that share a creation time.
  return "(CASE WHEN EXISTS(SELECT 1" + handovers + ") THEN (SELECT h.to_employee_id" + handovers +
         " ORDER BY h.created_at DESC,h.id DESC LIMIT 1) ELSE " + std::string(registered) + " END)";
}

core::Status check_asset_note(std::string_view text, std::string_view blank_message) {
  if (text.size() > kMostAssetTextBytes) return refuse_asset(core::kTextTooLong);
  // Trimming serves only this test. The caller keeps the note as it was typed, and the limit above
  // counts bytes, so accented letters use up more than one.
  if (trim_white_space(text).empty()) return refuse_asset(blank_message);
  return {};
}

core::Result<std::string> owned_text(const ColumnRow& row, int column) {
  // The view is good only while the row is being read, so text kept beyond the callback has to be
  // copied.
  const std::string_view text = TAVORO_TRY(row.text(column));
  return std::string(text);
}

core::Result<std::optional<std::string>> owned_optional_text(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  // A null column stays an empty optional, distinct from an empty text.
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*text));
}

core::Result<core::Amount> column_amount(const ColumnRow& row, int column) {
  const std::int64_t value = TAVORO_TRY(row.integer(column));
  // A stored integer can be larger than an amount may be, so each one is checked on the way in,
  // before any sum uses it.
  return core::safe_amount(value);
}

// The whole register is one document for claims, so registering an asset, undoing an asset entry
// and reversing a bill with assets all claim this same key.
core::Result<std::string> register_document_key() {
  return claim_doc_by_kind(ClaimKind::Asset, kRegisterDocument);
}

// This is also the stored form: register_asset saves it inside the `data` column, and read_assets
// looks for "input" and writes "custodianEmployee" by name. Renaming a key here would affect
// records already saved as well as replies.
core::Json asset_input_json(const AssetInput& in) {
  core::Json out = core::Json::object();
  out["tag"] = optional_json(in.tag);
  out["name"] = in.name;
  out["classId"] = in.class_id;
  out["branch"] = optional_json(in.branch);
  out["custodianEmployee"] = optional_json(in.custodian_employee);
  out["acquisitionDate"] = in.acquisition_date;
  out["cost"] = in.cost;
  // Null means that no residual was entered. The amount worked out from the class is kept apart,
  // as "residual" beside "input" in asset_json.
  out["residual"] = in.residual ? core::Json(*in.residual) : core::Json(nullptr);
  out["openingDepreciation"] = in.opening_depreciation;
  out["depreciatedTo"] = optional_json(in.depreciated_to);
  out["serial"] = optional_json(in.serial);
  out["notes"] = optional_json(in.notes);
  out["opening"] = in.opening;
  out["fundingAccount"] = optional_json(in.funding_account);
  out["billLineReference"] = optional_json(in.bill_line_reference);
  return out;
}

core::Json asset_json(const Asset& asset) {
  core::Json out = core::Json::object();
  out["id"] = asset.id;
  out["tag"] = asset.tag;
  out["input"] = asset_input_json(asset.input);
  // The class is saved whole with the asset, so the asset is read back with the policy it was
  // registered under, without looking the class up again.
  out["policy"] = asset_class_json(asset.policy);
  out["residual"] = asset.residual;
  out["postingDate"] = asset.posting_date;
  return out;
}

core::Result<AssetInput> read_asset_input_arg(const core::Json& argument) {
  return core::read_checked_record<AssetInput>(argument);
}

core::Json asset_row_json(const AssetRow& row) {
  core::Json out = core::Json::object();
  out["asset"] = asset_json(row.asset);
  out["branch"] = optional_json(row.branch);
  out["status"] = core::enum_word(kAssetStatusWords, row.status);
  out["cost"] = row.cost;
  out["accumulatedDepreciation"] = row.accumulated_depreciation;
  out["carryingAmount"] = row.carrying_amount;
  return out;
}

core::Result<AssetFilter> read_asset_filter(const core::Json& argument) {
  return core::read_checked_record<AssetFilter>(argument);
}

core::Result<std::vector<Asset>> list_assets(BooksContext& books) {
  // No date and no filter apply, so reversed and disposed assets are in this list too; the check
  // for a bill line already registered relies on seeing them all.
  return read_assets(books, nullptr);
}

core::Result<std::vector<AssetRow>> asset_rows_at(BooksContext& books, const AssetFilter& filter) {
  return rows_at(books, filter, nullptr);
}

core::Result<AssetRow> asset_row_at(BooksContext& books, std::string_view asset_id,
                                    std::string_view date) {
  const std::vector<AssetRow> rows = TAVORO_TRY(
      asset_rows_at(books, AssetFilter{std::string(date), std::nullopt, std::nullopt,
                                       std::vector<std::string>{std::string(asset_id)}}));
  for (const AssetRow& row : rows) {
    if (row.asset.id == asset_id) return row;
  }
  // Reached both for an id that is not in the register and for an asset posted after `date`, as
  // rows_at leaves out either.
  return std::unexpected(core::invalid_input(kAssetNotFoundAtDate));
}

core::Json asset_history_item_json(const AssetHistoryItem& item) {
  core::Json out = core::Json::object();
  out["eventId"] = item.event_id;
  out["entryId"] = item.entry_id;
  out["date"] = item.date;
  out["kind"] = item.kind;
  out["branch"] = optional_json(item.branch);
  out["cost"] = item.cost;
  out["depreciation"] = item.depreciation;
  out["note"] = item.note;
  out["reversed"] = item.reversed;
  out["reversalEntryId"] = optional_json(item.reversal_entry_id);
  return out;
}

// Lists each event of the asset whether or not its entry has been reversed, and marks the reversed
// ones from entry_state as it stands now. Unlike the rows above, it takes no date and weighs
// nothing. The sort is the one events_by_asset uses, so the history reads in the order the events
// apply.
core::Result<std::vector<AssetHistoryItem>> asset_history(BooksContext& books,
                                                          std::string_view asset_id) {
  std::vector<AssetHistoryItem> items;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT v.id,v.entry_id,e.date,v.kind,v.branch,v.cost,v.depreciation,e.memo,s.live,"
      "s.reversed_by FROM asset_events v JOIN entries e ON e.id=v.entry_id "
      "JOIN entry_state s ON s.entry_id=e.id WHERE v.asset_id=? ORDER BY e.date,e.seq,v.rowid",
      {std::string(asset_id)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        AssetHistoryItem item;
        item.event_id = TAVORO_TRY(owned_text(row, 0));
        item.entry_id = TAVORO_TRY(owned_text(row, 1));
        const std::string date = TAVORO_TRY(owned_text(row, 2));
        item.date = TAVORO_TRY(core::parse_iso_date(date));
        item.kind = TAVORO_TRY(owned_text(row, 3));
        item.branch = TAVORO_TRY(owned_optional_text(row, 4));
        item.cost = TAVORO_TRY(column_amount(row, 5));
        item.depreciation = TAVORO_TRY(column_amount(row, 6));
        item.note = TAVORO_TRY(owned_text(row, 7));
        const std::int64_t live = TAVORO_TRY(row.integer(8));
        item.reversed = live == 0;
        item.reversal_entry_id = TAVORO_TRY(owned_optional_text(row, 9));
        items.push_back(std::move(item));
        return RowFlow::Continue;
      }));
  return items;
}

BindingTable asset_register_bindings() {
  // Static storage keeps the array alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"assetRegister", asset_register_body},
      {"assetHistory", asset_history_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
