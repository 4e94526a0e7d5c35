// Stand-in: The eTIMS station status, waiting for the station records: no link.
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {

core::Result<EtimsStationStatus> etims_station_status(BooksContext&) {
  return EtimsStationStatus{};
}

}  // namespace tavoro::db
