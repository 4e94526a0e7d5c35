// Purchase lines brought in from CSV: the rows of one file become draft bills,
// or draft purchase orders, grouped by the file's own document reference. The
// whole file is one write: every document is created or none is.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/csv/purchase_lines_csv.hpp"

namespace tavoro::db {

// The ids created, in creation order; the list of the other kind stays empty.
struct PurchaseCsvImport {
  std::vector<std::string> bill_ids;
  std::vector<std::string> purchase_order_ids;

  bool operator==(const PurchaseCsvImport&) const = default;
};

core::Json purchase_csv_import_json(const PurchaseCsvImport& import);

// The header row checked and dropped: INVALID_INPUT when the first row is not
// the 21 headings, or when no data row is left or one is not 21 cells wide.
core::Result<std::span<const PurchaseCsvRow>> purchase_csv_data_rows(
    std::span<const PurchaseCsvRow> rows);

// Turns the data rows into documents and creates them, in ascending order of
// their references, inside the caller's write. The first refusal ends it.
core::Result<PurchaseCsvImport> import_purchases_csv(BooksContext& books,
                                                     std::span<const PurchaseCsvRow> data_rows,
                                                     bool orders);

// importPurchaseLines.
BindingTable purchase_lines_import_bindings();

}  // namespace tavoro::db
