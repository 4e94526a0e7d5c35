// The stock CSV export: every item with its derived figures, or every
// movement in number order with whether it counts and the entry it posted
// through.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::string_view kStockItemsCsvHeader =
    "id,name,unit,quantity,average_cost_minor,stock_value_minor,cost_known,price_minor,"
    "reorder_level,track_quantity,archived,stock_account_id,cogs_account_id,tax_class,created_at,"
    "updated_at,sku";
inline constexpr std::string_view kStockMovesCsvHeader =
    "id,seq,item_id,date,kind,quantity,unit_cost_minor,balance,invoice_id,entry_id,"
    "stock_account_id,counter_account_id,note,etims_state,etims_error,created_at,location_id,"
    "effective,transfer_event_id";

// The header line and one record per item or movement, each line ended by
// CR LF.
core::Result<std::string> stock_export_csv(BooksContext& books, StockExportKind kind);

BindingTable stock_export_bindings();

}  // namespace tavoro::db
