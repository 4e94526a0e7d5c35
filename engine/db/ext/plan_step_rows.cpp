#include "db/ext/plan_step_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

struct WatchedTable {
  std::string_view name;
  // The key column whose values the snapshot keeps; empty: the highest rowid.
  // These tables write a row again under its old key when a draft is saved
  // again, so a new rowid there is not a new row.
  std::string_view key;
};

// The order of the snapshot's markers and of the records within a step.
constexpr std::array<WatchedTable, 30> kWatchedTables{{{"entries", ""},
                                                       {"invoices", ""},
                                                       {"invoice_payments", ""},
                                                       {"quotes", ""},
                                                       {"contacts", ""},
                                                       {"rules", ""},
                                                       {"recurring_invoices", ""},
                                                       {"stock_moves", ""},
                                                       {"etims_outbox", ""},
                                                       {"bills", ""},
                                                       {"bill_lines", "id"},
                                                       {"supplier_payments", ""},
                                                       {"purchase_orders", ""},
                                                       {"purchase_order_lines", "id"},
                                                       {"goods_receipts", ""},
                                                       {"goods_receipt_lines", ""},
                                                       {"requests", ""},
                                                       {"approval_policies", ""},
                                                       {"dimensions", ""},
                                                       {"assets", ""},
                                                       {"asset_events", ""},
                                                       {"asset_runs", ""},
                                                       {"budgets", ""},
                                                       {"payment_runs", ""},
                                                       {"payment_run_lines", ""},
                                                       {"payment_run_files", ""},
                                                       {"stock_transfers", ""},
                                                       {"stock_transfer_events", ""},
                                                       {"approval_journals", ""},
                                                       {"approval_submissions", "submission_id"}}};

constexpr std::string_view kStockMoves = "stock_moves";
constexpr std::array<std::string_view, 4> kStockOutKinds{"sale", "return_out", "discard",
                                                         "adjust_out"};
constexpr std::int64_t kLargestMilli = std::numeric_limits<std::int64_t>::max();

core::Result<PlanStepMarker> take_table_marker(BooksContext& books, const WatchedTable& table) {
  const std::string name(table.name);
  if (table.key.empty()) {
    const SqlValue newest =
        TAVORO_TRY(query_scalar(books.connection, "SELECT COALESCE(MAX(rowid),0) FROM " + name));
    const auto* rowid = std::get_if<std::int64_t>(&newest);
    if (rowid == nullptr) return std::unexpected(core::storage_error());
    return PlanStepMarker(*rowid);
  }
  const SqlValue keys = TAVORO_TRY(query_scalar(
      books.connection, "SELECT json_group_array(" + std::string(table.key) + ") FROM " + name));
  const auto* text = std::get_if<std::string>(&keys);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return PlanStepMarker(*text);
}

// The rows a marker did not hold: those past its rowid, or those whose key is
// not among its keys whatever their rowid.
std::pair<std::string, SqlValue> rows_since_query(const WatchedTable& table,
                                                  const PlanStepMarker& marker) {
  const std::string select = "SELECT * FROM " + std::string(table.name) + " WHERE ";
  if (const auto* rowid = std::get_if<std::int64_t>(&marker)) {
    return {select + "rowid>? ORDER BY rowid", SqlValue(*rowid)};
  }
  const std::string key = table.key.empty() ? "id" : std::string(table.key);
  return {select + key + " NOT IN (SELECT value FROM json_each(?)) ORDER BY rowid",
          SqlValue(std::get<std::string>(marker))};
}

std::optional<std::string> created_text_column(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

// Thousandths to the nearest, halves away from zero, held within 64 bits on
// both sides so that turning the sign of an outgoing movement cannot overflow.
std::int64_t whole_thousandths(double quantity) {
  const double scaled = std::round(quantity * 1000.0);
  if (std::isnan(scaled)) return 0;
  // 2^63, the first double past the largest 64-bit integer.
  constexpr double kPastLargest = 9223372036854775808.0;
  if (scaled >= kPastLargest) return kLargestMilli;
  if (scaled <= -kPastLargest) return -kLargestMilli;
  return static_cast<std::int64_t>(scaled);
}

std::int64_t whole_thousandths(std::int64_t quantity) {
  std::int64_t milli = 0;
  if (__builtin_mul_overflow(quantity, std::int64_t{1000}, &milli)) {
    return quantity > 0 ? kLargestMilli : -kLargestMilli;
  }
  return std::clamp(milli, -kLargestMilli, kLargestMilli);
}

// A movement's signed quantity in thousandths, negative for the kinds that take
// stock out; none when the stored quantity is not a number.
std::optional<std::int64_t> stock_move_milli(const RowMap& row) {
  const auto found = row.find("quantity");
  if (found == row.end()) return std::nullopt;
  std::int64_t milli = 0;
  if (const auto* real = std::get_if<double>(&found->second)) {
    milli = whole_thousandths(*real);
  } else if (const auto* whole = std::get_if<std::int64_t>(&found->second)) {
    milli = whole_thousandths(*whole);
  } else {
    return std::nullopt;
  }
  const std::optional<std::string> kind = created_text_column(row, "kind");
  if (kind && std::ranges::find(kStockOutKinds, *kind) != kStockOutKinds.end()) milli = -milli;
  return milli;
}

core::Result<changes::AiCreatedRecord> created_row_record(std::string_view table, const RowMap& row,
                                                          std::size_t step) {
  changes::AiCreatedRecord record;
  record.table = std::string(table);
  record.id = TAVORO_TRY(row_string(row, "id"));
  record.step = step;
  record.item_id = created_text_column(row, "item_id");
  if (table == kStockMoves) record.quantity_milli = stock_move_milli(row);
  record.entry_id = created_text_column(row, "entry_id");
  record.submission_id = created_text_column(row, "submission_id");
  record.date = created_text_column(row, "date");
  return record;
}

}  // namespace

core::Result<std::vector<PlanStepMarker>> take_plan_step_snapshot(BooksContext& books) {
  std::vector<PlanStepMarker> snapshot;
  snapshot.reserve(kWatchedTables.size());
  for (const WatchedTable& table : kWatchedTables) {
    PlanStepMarker marker = TAVORO_TRY(take_table_marker(books, table));
    snapshot.push_back(std::move(marker));
  }
  return snapshot;
}

core::Result<std::vector<changes::AiCreatedRecord>> load_created_record_rows(
    BooksContext& books, std::span<const PlanStepMarker> snapshot, std::size_t step) {
  std::vector<changes::AiCreatedRecord> created;
  const std::size_t watched = std::min(snapshot.size(), kWatchedTables.size());
  for (std::size_t t = 0; t < watched; ++t) {
    const WatchedTable& table = kWatchedTables[t];
    const auto [sql, bound] = rows_since_query(table, snapshot[t]);
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, {bound}));
    for (const RowMap& row : rows) {
      changes::AiCreatedRecord record = TAVORO_TRY(created_row_record(table.name, row, step));
      created.push_back(std::move(record));
    }
  }
  return created;
}

}  // namespace tavoro::db
