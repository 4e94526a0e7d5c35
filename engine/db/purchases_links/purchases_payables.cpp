// Stand-in: No bill and no supplier payment exists before the purchases ledger lands.
#include "db/purchases_links/purchases_payables.hpp"

namespace tavoro::db {

core::Result<std::vector<OpenBillPosition>> open_bill_positions(
    BooksContext&, std::string_view, const std::optional<std::string>&,
    const std::optional<DimensionFilter>&) {
  return std::vector<OpenBillPosition>{};
}

core::Result<std::vector<SupplierCredit>> supplier_payment_credits(
    BooksContext&, std::string_view, const std::optional<std::string>&) {
  return std::vector<SupplierCredit>{};
}

}  // namespace tavoro::db
