// Refresh of documents whose status derives from claimed rows. Leave requests and
// shift swaps arrive with the HR domains; their refresh goes here then.
#include "db/sync/claims.hpp"

namespace tavoro::db {

core::Status refresh_claimed_documents(BooksContext&, std::span<const std::string>) {
  return {};
}

}  // namespace tavoro::db
