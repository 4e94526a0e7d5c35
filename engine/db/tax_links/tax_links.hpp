// What the books, sales and the entry ask of the tax domain: the station
// session a host serving cloud books attaches to a request, the linked eTIMS
// station's status and the station gate, what the practice view reads of the
// books' eTIMS outbox, and what credit notes ask of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/actor.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

// Who a station computer is: two identities are the same station only when all
// six texts are equal byte for byte.
struct EtimsStationIdentity {
  std::string install_id;
  std::string device_id;
  std::string serial;
  std::string tin;     // the KRA PIN the station's eTIMS device is registered to
  std::string bhf_id;  // the KRA branch id
  std::string name;

  bool operator==(const EtimsStationIdentity&) const = default;
};

// The station session of a request served for a shared cloud book, set by the
// host that serves it (never by the desktop) once the station computer has
// proved who it is, so what it holds is trusted. The key text is the host's
// name for the session; cloud references of fiscal documents are made from it.
// The identity is absent until the host has verified the station, the link id
// until the station has linked.
struct LocalEtimsStation {
  std::string key;
  std::optional<EtimsStationIdentity> identity;
  std::optional<std::string> link_id;
};

// The eTIMS session state of an open book; absent on the desktop.
struct EtimsSession {
  std::optional<LocalEtimsStation> local_etims_station;
};

inline void set_local_etims_station(BooksContext& books, std::optional<LocalEtimsStation> station) {
  books.state<EtimsSession>().local_etims_station = std::move(station);
}

// The request's station session; null when the request carries none.
inline const LocalEtimsStation* local_etims_station(const BooksContext& books) {
  const EtimsSession* session = books.find_state<EtimsSession>();
  return session && session->local_etims_station ? &*session->local_etims_station : nullptr;
}

// The station the book is linked to, kept as compact JSON in etims_station.
struct EtimsStationLink {
  std::string id;
  EtimsStationIdentity station;
  core::Actor linked_by;
  std::string linked_at;                    // RFC 3339, host clock
  std::optional<std::string> last_seen_at;  // the latest heartbeat; none before the first

  bool operator==(const EtimsStationLink&) const = default;
};

inline constexpr std::uint32_t kDefaultStationOfflineSeconds = 300;

struct EtimsStationStatus {
  std::optional<EtimsStationLink> link;  // none: no station is linked
  std::uint32_t offline_after_seconds = kDefaultStationOfflineSeconds;
  bool offline = true;
  std::optional<std::string> warning;
  std::int64_t waiting = 0;  // outbox documents neither COMPLETED nor FAILED
};

// installId, deviceId, serial, tin, bhfId, name.
core::Json serialize_etims_station_identity(const EtimsStationIdentity& identity);
// The link as stored and answered: id, station, linkedBy, linkedAt, lastSeenAt.
core::Json serialize_etims_station_link(const EtimsStationLink& link);
// Stored link text that does not read as a link is STORAGE_ERROR.
core::Result<EtimsStationLink> read_etims_station_link(std::string_view text);

// link, offlineAfterSeconds, offline, warning, waiting.
core::Json serialize_etims_station_status(const EtimsStationStatus& status);

// The station row (none: no link, 300 seconds), the waiting documents and,
// against the host clock, whether the station has been silent longer than its
// offline time. Read only.
core::Result<EtimsStationStatus> etims_station_status(BooksContext& books);

// The status when the request's station session is the linked station (its
// identity and link id), else FORBIDDEN. The entry runs it before every method
// of the station's grant under a session; the station's own methods run it
// again, so that they fail without one.
core::Result<EtimsStationStatus> etims_station_gate(BooksContext& books);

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
