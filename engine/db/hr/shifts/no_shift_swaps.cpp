// Until shift swaps are kept, no shift has an open swap to cancel. The swaps
// area replaces this file with the real cancellation.
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {

core::Status cancel_open_shift_swaps(BooksContext&, std::string_view, std::string_view) {
  return {};
}

}  // namespace tavoro::db
