/*
 * Answers what the asset register needs to know of one bill line. The line's id leads to its bill
 * and its position there, and the figures are then taken from the bill as loaded, with the net
 * worked out by the purchase line check.
 */
#include "db/purchases/bills/asset_bill_side.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {
namespace {

class PurchasesAssetBillSide final : public AssetBillSide {
 public:
  core::Result<std::optional<AssetBillLine>> bill_line(BooksContext& books,
                                                       std::string_view line_id) const override {
    const std::optional<RowMap> row = TAVORO_TRY(
        query_first_row(books.connection, "SELECT bill_id,line_no FROM bill_lines WHERE id=?",
                        {std::string(line_id)}));
    // An unknown id is an empty answer, not an error.
    if (!row) return std::optional<AssetBillLine>();
    const std::string_view bill_id = TAVORO_TRY(row_str(*row, "bill_id"));
    const std::int64_t line_no = TAVORO_TRY(row_int(*row, "line_no"));
    const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
    AssetBillLine line;
    line.bill_id = bill.id;
    line.recorded = bill.status == BillStatus::Open || bill.status == BillStatus::PartiallyPaid ||
                    bill.status == BillStatus::Paid;
    // For a draft, void or otherwise unposted bill the caller gets just the bill's id and recorded
    // as false.
    if (!line.recorded) return line;
    // Positions count from zero: in a bill of three lines, 0 to 2 are valid and 3 means the stored
    // rows disagree.
    if (line_no < 0 || static_cast<std::size_t>(line_no) >= bill.input.lines.size()) {
      return std::unexpected(core::storage_error());
    }
    const PurchaseLineInput& input = bill.input.lines[static_cast<std::size_t>(line_no)];
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(input));
    line.issue_date = bill.input.issue_date;
    line.account_id = input.account_id;
    line.has_item = input.item_id.has_value();
    line.net = checked.net;
    // The line's own branch wins over the bill's.
    line.branch = input.dims.branch_id ? input.dims.branch_id : bill.input.dims.branch_id;
    line.entry_id = bill.entry_id;
    return line;
  }
};

}  // namespace

const AssetBillSide& purchases_asset_bill_side() {
  static const PurchasesAssetBillSide kSide;
  return kSide;
}

}  // namespace tavoro::db
