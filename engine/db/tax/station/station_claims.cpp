// Stand-in: no station can claim a document before the station records land.
#include "db/tax/station/station_claims.hpp"

namespace tavoro::db {

core::Status require_station_claim(BooksContext&, std::string_view, bool) {
  return {};
}

core::Result<bool> etims_doc_reserved(BooksContext&, std::string_view) {
  return false;
}

}  // namespace tavoro::db
