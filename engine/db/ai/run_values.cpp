#include "db/ai/run_values.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The tables whose new rows a step's receipt and undo speak of, in the order
// their records are listed within a step.
constexpr std::array<std::string_view, 30> kWatchedTables{"entries",
                                                          "invoices",
                                                          "invoice_payments",
                                                          "quotes",
                                                          "contacts",
                                                          "rules",
                                                          "recurring_invoices",
                                                          "stock_moves",
                                                          "etims_outbox",
                                                          "bills",
                                                          "bill_lines",
                                                          "supplier_payments",
                                                          "purchase_orders",
                                                          "purchase_order_lines",
                                                          "goods_receipts",
                                                          "goods_receipt_lines",
                                                          "requests",
                                                          "approval_policies",
                                                          "dimensions",
                                                          "assets",
                                                          "asset_events",
                                                          "asset_runs",
                                                          "budgets",
                                                          "payment_runs",
                                                          "payment_run_lines",
                                                          "payment_run_files",
                                                          "stock_transfers",
                                                          "stock_transfer_events",
                                                          "approval_journals",
                                                          "approval_submissions"};

constexpr std::string_view kStockMoves = "stock_moves";
constexpr std::size_t kDayLength = 10;  // YYYY-MM-DD
// A journal entry's seal: the hash over its content, id and time.
constexpr std::string_view kSealMember = "hash";
constexpr std::array<std::string_view, 4> kOutgoingKinds{"sale", "return_out", "discard",
                                                         "adjust_out"};

// A text column the table may not have: nothing when it is missing or null.
std::optional<std::string> column_text(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

// A stock movement's quantity in thousandths to the nearest (halves away from
// zero), negative for the kinds that take stock out.
core::Result<std::optional<std::int64_t>> stock_quantity_milli(const RowMap& row) {
  const auto found = row.find("quantity");
  if (found == row.end()) return std::unexpected(core::storage_error());
  double quantity = 0;
  if (const auto* real = std::get_if<double>(&found->second)) {
    quantity = *real;
  } else if (const auto* whole = std::get_if<std::int64_t>(&found->second)) {
    quantity = static_cast<double>(*whole);
  } else {
    return std::unexpected(core::storage_error());
  }
  auto milli = static_cast<std::int64_t>(std::llround(quantity * 1000.0));
  const std::optional<std::string> kind = column_text(row, "kind");
  if (kind && std::ranges::find(kOutgoingKinds, *kind) != kOutgoingKinds.end()) milli = -milli;
  return milli;
}

core::Result<changes::AiCreatedRecord> created_record(std::string_view table, const RowMap& row,
                                                      std::size_t step) {
  changes::AiCreatedRecord record;
  record.table = std::string(table);
  record.id = TAVORO_TRY(row_string(row, "id"));
  record.step = step;
  record.item_id = column_text(row, "item_id");
  if (table == kStockMoves) record.quantity_milli = TAVORO_TRY(stock_quantity_milli(row));
  record.entry_id = column_text(row, "entry_id");
  record.submission_id = column_text(row, "submission_id");
  record.date = column_text(row, "date");
  return record;
}

std::optional<std::size_t> created_position(const std::string& text,
                                            std::span<const changes::AiCreatedRecord> created) {
  for (std::size_t i = 0; i < created.size(); ++i) {
    if (created[i].id == text) return i;
  }
  return std::nullopt;
}

std::optional<std::string> run_name(const std::string& text, const RunNames& names) {
  if (const auto position = created_position(text, names.created)) {
    return "$created:" + std::to_string(*position);
  }
  for (std::size_t i = 0; i < names.created.size(); ++i) {
    if (names.created[i].submission_id == text) return "$submission:" + std::to_string(i);
  }
  const auto minted = std::ranges::find(names.minted_ids, text);
  if (minted != names.minted_ids.end()) {
    return "$id:" + std::to_string(minted - names.minted_ids.begin());
  }
  if (std::ranges::find(names.clock_reads, text) != names.clock_reads.end()) {
    return text.substr(0, kDayLength);
  }
  return std::nullopt;
}

// An object that is a created record: the position of its `id`.
std::optional<std::size_t> created_record_position(const core::Json& object,
                                                   const RunNames& names) {
  const auto id = object.find("id");
  if (id == object.end() || !id->is_string()) return std::nullopt;
  return created_position(id->get_ref<const std::string&>(), names.created);
}

// The seals of the created records the values show, each with its record's
// position.
using RunSeals = std::vector<std::pair<std::string, std::size_t>>;

void gather_run_seals(const core::Json& value, const RunNames& names, RunSeals& seals) {
  if (value.is_array()) {
    for (const core::Json& element : value) gather_run_seals(element, names, seals);
    return;
  }
  if (!value.is_object()) return;
  if (const std::optional<std::size_t> record = created_record_position(value, names)) {
    const auto seal = value.find(kSealMember);
    if (seal != value.end() && seal->is_string()) {
      seals.emplace_back(seal->get<std::string>(), *record);
    }
  }
  for (const auto& [key, member] : value.items()) gather_run_seals(member, names, seals);
}

core::Json canonical_sealed_value(const core::Json& value, const RunNames& names,
                                  const RunSeals& seals) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (const std::optional<std::string> name = run_name(text, names)) return *name;
    const auto seal = std::ranges::find(seals, text, &RunSeals::value_type::first);
    if (seal != seals.end()) return "$created:" + std::to_string(seal->second) + ":hash";
    return value;
  }
  if (value.is_array()) {
    core::Json array = core::Json::array();
    for (const core::Json& element : value) {
      array.push_back(canonical_sealed_value(element, names, seals));
    }
    return array;
  }
  if (!value.is_object()) return value;
  std::vector<std::string> keys;
  keys.reserve(value.size());
  for (const auto& [key, member] : value.items()) keys.push_back(key);
  std::ranges::sort(keys);
  core::Json object = core::Json::object();
  for (const std::string& key : keys) {
    object[key] = canonical_sealed_value(value.at(key), names, seals);
  }
  return object;
}

}  // namespace

core::Result<CreatedMarks> take_created_marks(BooksContext& books) {
  CreatedMarks marks;
  marks.rowids.reserve(kWatchedTables.size());
  for (const std::string_view table : kWatchedTables) {
    const std::string sql = "SELECT COALESCE(MAX(rowid),0) FROM " + std::string(table);
    const SqlValue newest = TAVORO_TRY(query_scalar(books.connection, sql));
    const auto* rowid = std::get_if<std::int64_t>(&newest);
    if (rowid == nullptr) return std::unexpected(core::storage_error());
    marks.rowids.push_back(*rowid);
  }
  return marks;
}

core::Result<std::vector<changes::AiCreatedRecord>> load_created_record_rows(
    BooksContext& books, const CreatedMarks& marks, std::size_t step) {
  if (marks.rowids.size() != kWatchedTables.size()) return std::unexpected(core::storage_error());
  std::vector<changes::AiCreatedRecord> created;
  for (std::size_t t = 0; t < kWatchedTables.size(); ++t) {
    const std::string sql =
        "SELECT * FROM " + std::string(kWatchedTables[t]) + " WHERE rowid>? ORDER BY rowid";
    const std::vector<RowMap> rows =
        TAVORO_TRY(query_all_rows(books.connection, sql, {marks.rowids[t]}));
    for (const RowMap& row : rows) {
      changes::AiCreatedRecord record = TAVORO_TRY(created_record(kWatchedTables[t], row, step));
      created.push_back(std::move(record));
    }
  }
  return created;
}

core::Result<std::vector<std::string>> load_created_seals(
    BooksContext& books, std::span<const changes::AiCreatedRecord> created) {
  std::vector<std::string> seals;
  seals.reserve(created.size());
  for (const changes::AiCreatedRecord& record : created) {
    std::string seal;
    if (record.table == "entries") {
      const SqlValue hash = TAVORO_TRY(
          query_scalar(books.connection, "SELECT hash FROM entries WHERE id=?", {record.id}));
      if (const auto* text = std::get_if<std::string>(&hash)) seal = *text;
    }
    seals.push_back(std::move(seal));
  }
  return seals;
}

core::Json canonical_run_value(const core::Json& value,
                               std::span<const changes::AiCreatedRecord> created) {
  return canonical_run_value(value,
                             RunNames{.created = created, .minted_ids = {}, .clock_reads = {}});
}

core::Json canonical_run_value(const core::Json& value, const RunNames& names) {
  return canonical_run_values(std::span(&value, 1), names).front();
}

std::vector<core::Json> canonical_run_values(std::span<const core::Json> values,
                                             const RunNames& names) {
  // A created record's seal is known wherever the values show the record, and
  // the next record of the chain names it too (an entry's prevHash).
  RunSeals seals;
  for (std::size_t i = 0; i < names.created_seals.size(); ++i) {
    if (!names.created_seals[i].empty()) seals.emplace_back(names.created_seals[i], i);
  }
  for (const core::Json& value : values) gather_run_seals(value, names, seals);
  std::vector<core::Json> canonical;
  canonical.reserve(values.size());
  for (const core::Json& value : values) {
    canonical.push_back(canonical_sealed_value(value, names, seals));
  }
  return canonical;
}

}  // namespace tavoro::db
