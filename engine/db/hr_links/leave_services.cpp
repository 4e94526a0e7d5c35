// Stand-in: Placeholder of leave type seeding; the leave layer replaces it when it lands.
#include "db/hr_links/leave_services.hpp"

namespace tavoro::db {

core::Status seed_leave_types(BooksContext&) {
  return {};
}

}  // namespace tavoro::db
