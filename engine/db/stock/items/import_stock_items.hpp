// Many stock items at once from rows the interface read out of a file: every
// row checked before anything is written, rows whose item is already in the
// book skipped, then one write that creates the items, values all opening
// stock in one entry against opening balances and records each item's
// opening movement against that entry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostImportRows = 20'000;
inline constexpr std::string_view kImportRowCount = "Import between 1 and 20,000 items at a time";

struct StockImportRow {
  std::optional<std::uint32_t> row;
  std::string name;
  std::optional<std::string> sku;
  std::optional<std::string> unit;
  std::optional<core::Amount> cost;
  std::optional<core::Amount> price;
  std::optional<core::TaxClass> tax_class;
  std::optional<double> opening_quantity;
  std::optional<bool> track_quantity;
};

struct StockImportInput {
  std::optional<std::string> location_id;
  std::string date;
  std::vector<StockImportRow> items;
  std::optional<bool> etims;
};

struct StockImportResult {
  std::int64_t created = 0;
  std::vector<std::string> skipped;
  core::Amount value = 0;
  std::optional<std::string> entry_id;
};

// The input check, then the record; a malformed argument is the shared fields
// message.
core::Result<StockImportInput> read_stock_import_input(const core::Json& argument);

// The checks, reading only, then the write in one write transaction.
core::Result<StockImportResult> import_stock_items(BooksContext& books,
                                                   const StockImportInput& input);

core::Json serialize_stock_import_result(const StockImportResult& result);

// Each account's sum over the lines, accounts that net to nothing left out.
core::Result<std::map<std::string, core::Amount>> net_lines_by_account(
    std::span<const core::JournalLine> lines);

}  // namespace tavoro::db
