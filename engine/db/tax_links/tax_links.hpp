// What dispatch needs of the tax subsystem while its eTIMS station records have
// not landed: the link of the station this book is linked to, what the practice
// view reads of the books' eTIMS outbox, and this device's own station, which a
// host that runs one sets for the session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

struct EtimsStationIdentity {
  std::string install_id;
  std::string device_id;
  std::string serial;
  std::string tin;
  std::string branch_code;
  std::string name;
};

// The station session of a request served for a shared cloud book, set by the
// host that serves it (never by the desktop). The key text is the host's name
// for the session; cloud references of fiscal documents are made from it.
struct LocalEtimsStation {
  std::string key;
  EtimsStationIdentity identity;
  std::string link_id;
};

// The eTIMS session state of an open book; absent on the desktop.
struct EtimsSession {
  std::optional<LocalEtimsStation> local_etims_station;
};

inline void set_local_etims_station(BooksContext& books, std::optional<LocalEtimsStation> station) {
  books.state<EtimsSession>().local_etims_station = std::move(station);
}

// This device's station; null when the host runs none.
inline const LocalEtimsStation* local_etims_station(const BooksContext& books) {
  const EtimsSession* session = books.find_state<EtimsSession>();
  return session && session->local_etims_station ? &*session->local_etims_station : nullptr;
}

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

// The fiscal documents of the outbox: all of them, those waiting for KRA
// (pending or submitted, no error) with the creation time of the oldest, and
// those that failed (rejected, or stopped short of completion by an error).
struct EtimsOutboxSummary {
  std::int64_t total = 0;
  std::int64_t waiting = 0;
  std::int64_t failed = 0;
  std::optional<std::string> oldest_waiting;
};

core::Result<EtimsOutboxSummary> etims_outbox_summary(BooksContext& books);

// The sale documents KRA completed: the invoices signed through eTIMS.
core::Result<std::int64_t> etims_signed_sale_count(BooksContext& books);

}  // namespace tavoro::db
