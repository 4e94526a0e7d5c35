// Placeholder of the device event chain: the chain's rows, hashes and device id
// arrive with it; until then no event is appended.
#include "db/device_events.hpp"

namespace tavoro::db {

core::Status append_recon_event(BooksContext&, std::string_view, const core::Json&) {
  return {};
}

}  // namespace tavoro::db
