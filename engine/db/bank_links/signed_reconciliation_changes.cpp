// The books ask whether a signed reconciliation still agrees with them through
// the check the bank installed; one process serves every open book with it.
#include <atomic>

#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {
namespace {

std::atomic<const SignedReconciliationCheck*> installed_signed_reconciliation_check{nullptr};

}  // namespace

void install_signed_reconciliation_check(const SignedReconciliationCheck& check) {
  installed_signed_reconciliation_check.store(&check, std::memory_order_release);
}

core::Result<bool> reconciliation_changed_since_sign_off(BooksContext& books,
                                                         std::string_view reconciliation_id) {
  const SignedReconciliationCheck* check =
      installed_signed_reconciliation_check.load(std::memory_order_acquire);
  if (check == nullptr) return std::unexpected(core::storage_error());
  return check->changed_since_sign_off(books, reconciliation_id);
}

}  // namespace tavoro::db
