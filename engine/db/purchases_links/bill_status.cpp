/*
 * Works out a bill's status by testing posting first, then whether the entry lives, then the
 * payments.
 */
#include "db/purchases_links/bill_status.hpp"

namespace tavoro::db {

std::string_view derived_bill_status(std::string_view stored, bool posted, bool entry_live,
                                     core::Amount paid, core::Amount total) {
  if (!posted) return stored;
  if (!entry_live) return "void";
  // Tested before `paid < 1`, so a live bill with a total of 0 reads as paid, not open.
  if (paid >= total) return "paid";
  return paid < 1 ? "open" : "partially_paid";
}

}  // namespace tavoro::db
