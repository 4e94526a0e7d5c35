// Stand-in: Releasing a reversed entry's bank matches, waiting for unmatching with reconciliations:
// a reversed entry keeps its match group.
#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {

core::Status unmatch_reversed_entry(BooksContext&, const core::SealedEntry&) {
  return {};
}

}  // namespace tavoro::db
