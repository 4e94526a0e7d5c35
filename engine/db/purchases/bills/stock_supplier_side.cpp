#include "db/purchases/bills/stock_supplier_side.hpp"

#include "core/result.hpp"
#include "db/purchases/bills/bill_record.hpp"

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
};

}  // namespace

const StockSupplierSide& purchases_stock_supplier_side() {
  static const PurchasesStockSupplierSide kSide;
  return kSide;
}

}  // namespace tavoro::db
