// What dispatch needs of the tax subsystem while its eTIMS station records have
// not landed: the link of the station this book is linked to.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct EtimsStationLink {
  std::string id;
  EtimsStationIdentity station;
};

// The book's eTIMS station status, as far as the station gate reads it.
struct EtimsStationStatus {
  std::optional<EtimsStationLink> link;  // none: no station is linked
};

// No station can be linked before the station records land: no link.
core::Result<EtimsStationStatus> etims_station_status(BooksContext& books);

}  // namespace tavoro::db
