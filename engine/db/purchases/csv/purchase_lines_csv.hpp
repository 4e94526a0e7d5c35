// The purchase-lines CSV file: one fixed 21-column layout shared by the bills and
// purchase orders exports and by the import that reads them back, its row writer
// (payment runs write their purchase lines through it too) and its reader.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::db {

inline constexpr std::size_t kPurchaseLineColumns = 21;

// The header row, spelled and ordered as the import compares it.
inline constexpr std::array<std::string_view, kPurchaseLineColumns> kPurchaseLineHeadings = {
    "Document",    "Supplier",         "SupplierNumber",   "Date",
    "DueDate",     "AccountCode",      "ItemKey",          "Description",
    "Quantity",    "UnitPriceMinor",   "DiscountMinor",    "TaxClass",
    "TaxRateBps",  "PriceIncludesVat", "VatOverrideMinor", "OverrideNote",
    "Branch",      "Department",       "Project",          "Notes",
    "AttachmentId"};

// Positions (from 0) of the columns that may hold a plain number as it is.
inline constexpr std::array<std::size_t, 5> kPurchaseLineNumberColumns = {8, 9, 10, 12, 14};

// The largest file the import reads, checked before reading.
inline constexpr std::size_t kMostPurchaseCsvBytes = 1'048'576;
inline constexpr std::size_t kMostPurchaseCsvCellBytes = 4'096;
// The header and 10,000 data rows.
inline constexpr std::size_t kMostPurchaseCsvRows = 10'001;

using PurchaseCsvRow = std::vector<std::string>;

// Appends one line of the 21 cells, each made safe for spreadsheets, ended by
// CR LF. The first cell the export rule refuses ends the line with its error and
// leaves `out` as it was.
core::Status write_purchase_lines_csv_row(std::string& out,
                                          std::span<const std::string, kPurchaseLineColumns> cells);

// The header line as the export writes it.
std::string purchase_lines_csv_header();

// The rows of a purchase-lines file: RFC 4180 quoting, LF, CR LF or a lone CR as
// line ends, leading byte-order marks skipped, rows of empty cells dropped. The
// apostrophe the export puts before formula-like text is taken off again, so a
// supplier "-Acme" comes back as itself. INVALID_INPUT on bad quoting, an open
// quote at the end, or a cell, row or file beyond the limits above.
core::Result<std::vector<PurchaseCsvRow>> read_purchase_lines_csv(std::string_view text);

// The cell without the export's leading apostrophe: removed when what follows
// it starts, perhaps after white space, like a formula.
std::string_view unguard_purchase_csv_cell(std::string_view cell);

}  // namespace tavoro::db
