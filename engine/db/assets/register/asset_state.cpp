// The register's records and the state of assets at a date. Nothing is kept
// as a balance: each asset's cost, depreciation, branch and status are derived
// again from its events, each weighed by the reversal chain of its entry up to
// the date, so every reader of the register agrees on what an asset is worth.
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/assets/asset_fields.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::core {

constexpr auto record_fields(RecordTag<db::AssetFilter>) {
  using F = db::AssetFilter;
  return list_fields(member<&F::as_at, as_text>("asAt"),
                     member<&F::class_id, as_optional<as_text>>("classId", Presence::Optional),
                     member<&F::branch, as_optional<as_text>>("branch", Presence::Optional));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

core::Json optional_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// One event as the derivation reads it.
struct CountedEvent {
  std::string entry_id;
  std::string kind;
  std::optional<std::string> branch;
  core::Amount cost = 0;
  core::Amount depreciation = 0;
};

// For each asset entry that a reversal chain reaches, the sum of the chain's
// signs over the links dated on or before `as_at` (the entry itself aside):
// a reversal counts -1, its reversal +1, and so on.
core::Result<std::unordered_map<std::string, std::int64_t>> reversal_adjustments(
    BooksContext& books, std::string_view as_at) {
  std::unordered_map<std::string, std::int64_t> adjustments;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "WITH RECURSIVE chain(root,id,date,sign) AS ("
      "SELECT r.reverses_id,r.id,r.date,-1 FROM entries r "
      "WHERE r.reverses_id IN (SELECT entry_id FROM asset_events) "
      "UNION ALL SELECT c.root,e.id,e.date,-c.sign FROM entries e JOIN chain c "
      "ON e.reverses_id=c.id) "
      "SELECT root,SUM(sign) FROM chain WHERE date<=?1 GROUP BY root",
      {std::string(as_at)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string root = TAVORO_TRY(owned_text(row, 0));
        const std::int64_t sum = TAVORO_TRY(row.integer(1));
        adjustments[root] = sum;
        return RowFlow::Continue;
      }));
  return adjustments;
}

core::Result<std::unordered_map<std::string, std::vector<CountedEvent>>> events_by_asset(
    BooksContext& books, std::string_view as_at) {
  std::unordered_map<std::string, std::vector<CountedEvent>> events;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT v.asset_id,v.entry_id,v.kind,v.branch,v.cost,v.depreciation FROM asset_events v "
      "JOIN entries e ON e.id=v.entry_id WHERE e.date<=?1 ORDER BY v.asset_id,e.date,e.seq,v.rowid",
      {std::string(as_at)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string asset_id = TAVORO_TRY(owned_text(row, 0));
        CountedEvent event;
        event.entry_id = TAVORO_TRY(owned_text(row, 1));
        event.kind = TAVORO_TRY(owned_text(row, 2));
        event.branch = TAVORO_TRY(owned_optional_text(row, 3));
        event.cost = TAVORO_TRY(column_amount(row, 4));
        event.depreciation = TAVORO_TRY(column_amount(row, 5));
        events[asset_id].push_back(std::move(event));
        return RowFlow::Continue;
      }));
  return events;
}

core::Result<AssetRow> derive_row(const Asset& asset, std::span<const CountedEvent> events,
                                  const std::unordered_map<std::string, std::int64_t>& adjust) {
  AssetRow row;
  row.asset = asset;
  row.branch = asset.input.branch;
  bool ended = false;
  for (const CountedEvent& event : events) {
    const auto found = adjust.find(event.entry_id);
    const std::int64_t weight = 1 + (found == adjust.end() ? 0 : found->second);
    if (weight == 0) continue;
    const core::Amount cost = TAVORO_TRY(allocate_amount(event.cost, weight, 1));
    const core::Amount depreciation = TAVORO_TRY(allocate_amount(event.depreciation, weight, 1));
    row.cost = TAVORO_TRY(core::add_amounts(row.cost, cost));
    row.accumulated_depreciation =
        TAVORO_TRY(core::add_amounts(row.accumulated_depreciation, depreciation));
    if (event.kind == "transfer_in") {
      row.branch = event.branch;
    } else if (event.kind == "disposal") {
      row.status = AssetStatus::Disposed;
      ended = true;
    } else if (event.kind == "write_off") {
      row.status = AssetStatus::WrittenOff;
      ended = true;
    }
  }
  row.carrying_amount = TAVORO_TRY(
      core::safe_amount(core::Wide{row.cost} - core::Wide{row.accumulated_depreciation}));
  if (row.cost == 0 && !ended) row.status = AssetStatus::Reversed;
  return row;
}

core::Result<core::Json> asset_register_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const AssetFilter filter = TAVORO_TRY(read_asset_filter(argument_at(args, 0)));
  const std::vector<AssetRow> rows = TAVORO_TRY(asset_rows_at(books, filter));
  core::Json out = core::Json::array();
  for (const AssetRow& row : rows) out.push_back(asset_row_json(row));
  return out;
}

core::Result<core::Json> asset_history_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string asset_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<AssetHistoryItem> items = TAVORO_TRY(asset_history(books, asset_id));
  core::Json out = core::Json::array();
  for (const AssetHistoryItem& item : items) out.push_back(asset_history_item_json(item));
  return out;
}

}  // namespace

core::Status check_asset_note(std::string_view text, std::string_view blank_message) {
  if (text.size() > kMostAssetTextBytes) return refuse_asset(core::kTextTooLong);
  if (trim_white_space(text).empty()) return refuse_asset(blank_message);
  return {};
}

core::Result<std::string> owned_text(const ColumnRow& row, int column) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  return std::string(text);
}

core::Result<std::optional<std::string>> owned_optional_text(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*text));
}

core::Result<core::Amount> column_amount(const ColumnRow& row, int column) {
  const std::int64_t value = TAVORO_TRY(row.integer(column));
  return core::safe_amount(value);
}

core::Result<std::string> register_document_key() {
  return claim_doc_by_kind(ClaimKind::Asset, kRegisterDocument);
}

core::Json asset_input_json(const AssetInput& in) {
  core::Json out = core::Json::object();
  out["tag"] = optional_json(in.tag);
  out["name"] = in.name;
  out["classId"] = in.class_id;
  out["branch"] = optional_json(in.branch);
  out["custodianEmployee"] = optional_json(in.custodian_employee);
  out["acquisitionDate"] = in.acquisition_date;
  out["cost"] = in.cost;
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

core::Result<core::Amount> allocate_amount(core::Amount amount, core::Amount numerator,
                                           core::Amount denominator) {
  if (denominator < 1) return refuse_asset("Invalid allocation denominator");
  const core::Wide product = core::Wide{amount} * core::Wide{numerator};
  const core::Wide magnitude = product < 0 ? -product : product;
  const core::Wide quotient = (magnitude + denominator / 2) / denominator;
  const core::Wide result = product < 0 ? -quotient : quotient;
  if (result > std::numeric_limits<std::int64_t>::max() ||
      result < std::numeric_limits<std::int64_t>::min()) {
    return refuse_asset("Amount is too large");
  }
  return core::safe_amount(result);
}

core::Result<std::vector<Asset>> list_assets(BooksContext& books) {
  std::vector<Asset> assets;
  TAVORO_TRY(query_each_column_row(books.connection, "SELECT data FROM assets ORDER BY tag,id", {},
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view text = TAVORO_TRY(row.text(0));
                                     const core::Json parsed =
                                         core::Json::parse(text, nullptr, false);
                                     if (parsed.is_discarded())
                                       return std::unexpected(core::storage_error());
                                     auto read = core::read_record<Asset>(parsed);
                                     if (!read) return std::unexpected(core::storage_error());
                                     assets.push_back(std::move(*read));
                                     return RowFlow::Continue;
                                   }));
  return assets;
}

core::Result<std::vector<AssetRow>> asset_rows_at(BooksContext& books, const AssetFilter& filter) {
  const std::vector<Asset> assets = TAVORO_TRY(list_assets(books));
  const auto adjustments = TAVORO_TRY(reversal_adjustments(books, filter.as_at));
  const auto events = TAVORO_TRY(events_by_asset(books, filter.as_at));
  std::vector<AssetRow> rows;
  rows.reserve(assets.size());
  for (const Asset& asset : assets) {
    if (asset.posting_date > filter.as_at) continue;
    if (filter.class_id && *filter.class_id != asset.input.class_id) continue;
    const auto found = events.find(asset.id);
    const std::span<const CountedEvent> own =
        found == events.end() ? std::span<const CountedEvent>() : found->second;
    AssetRow row = TAVORO_TRY(derive_row(asset, own, adjustments));
    if (filter.branch && row.branch != filter.branch) continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

core::Result<AssetRow> asset_row_at(BooksContext& books, std::string_view asset_id,
                                    std::string_view date) {
  const std::vector<AssetRow> rows =
      TAVORO_TRY(asset_rows_at(books, AssetFilter{std::string(date), std::nullopt, std::nullopt}));
  for (const AssetRow& row : rows) {
    if (row.asset.id == asset_id) return row;
  }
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
  static constexpr MethodBinding kBindings[] = {
      {"assetRegister", asset_register_body},
      {"assetHistory", asset_history_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
