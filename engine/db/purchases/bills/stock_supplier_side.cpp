#include "db/purchases/bills/stock_supplier_side.hpp"

#include "core/result.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/post_bill.hpp"

namespace tavoro::db {
namespace {

class PurchasesStockSupplierSide final : public StockSupplierSide {
 public:
  core::Result<std::optional<StockSupplier>> find_or_create_supplier(
      BooksContext& books, const std::optional<std::string>& contact_id,
      const std::optional<std::string>& name) const override {
    const std::optional<Contact> contact = TAVORO_TRY(tavoro::db::find_or_create_supplier(
        books, contact_id ? std::optional<std::string_view>(*contact_id) : std::nullopt,
        name ? std::optional<std::string_view>(*name) : std::nullopt));
    if (!contact) return std::nullopt;
    return StockSupplier{contact->id, contact->name};
  }

  core::Result<std::string> post_stock_purchase(BooksContext& books,
                                                const StockPurchaseLine& line) const override {
    PurchasePosting posting;
    posting.date = line.date;
    posting.memo = line.memo;
    posting.payables_account_id = line.counter_account_id;
    posting.contact_id = line.contact_id;
    posting.note = line.note;
    posting.stock_flag = line.etims;
    posting.kind = line.kind;
    const StockLine stock{line.item_id, line.quantity, line.unit_cost, line.net, line.dims};
    const LineTax tax{line.net, line.vat, line.rate_bps, line.tax_class, line.dims};
    return post_bill_lines(books, posting, std::span<const StockLine>(&stock, 1), {},
                           std::span<const LineTax>(&tax, 1));
  }
};

}  // namespace

const StockSupplierSide& purchases_stock_supplier_side() {
  static const PurchasesStockSupplierSide kSide;
  return kSide;
}

}  // namespace tavoro::db
