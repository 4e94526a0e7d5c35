// Stand-in: The eTIMS station status, waiting for the station link records.
#include "db/tax/tax.hpp"

namespace tavoro::db {

core::Result<EtimsStationStatus> etims_station_status(BooksContext&) {
  return EtimsStationStatus{};
}

}  // namespace tavoro::db
