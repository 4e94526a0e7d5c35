// Stand-in: The purchase path of recording money, before bills exist.
#include "db/purchases_links/money_purchase.hpp"

namespace tavoro::db {

core::Result<core::SealedEntry> record_money_purchase(BooksContext&, const RecordMoneyInput&,
                                                      const Account&, const Account&) {
  return std::unexpected(core::invalid_input(kPurchasesNotYetRecorded));
}

}  // namespace tavoro::db
