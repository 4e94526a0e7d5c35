// Stand-in: The eTIMS station status and outbox, waiting for the eTIMS records: no link, empty.
#include "db/tax/tax.hpp"

namespace tavoro::db {

core::Result<EtimsStationStatus> etims_station_status(BooksContext&) {
  return EtimsStationStatus{};
}

core::Result<EtimsOutboxSummary> etims_outbox_summary(BooksContext&) {
  return EtimsOutboxSummary{};
}

}  // namespace tavoro::db
