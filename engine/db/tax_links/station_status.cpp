// The linked eTIMS station as the book records it: the link's stored form, the
// status every station method answers (offline is worked out at each read from
// the host clock, never stored) and the gate that admits only the linked station.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {

// Names the JSON keys a stored identity is read by. serialize_etims_station_identity writes the
// same six, so a key changed in one must change in the other or stored links stop reading.
constexpr auto record_fields(core::RecordTag<EtimsStationIdentity>) {
  using R = EtimsStationIdentity;
  return core::fields(core::member<&R::install_id, core::as_text>("installId"),
                      core::member<&R::device_id, core::as_text>("deviceId"),
                      core::member<&R::serial, core::as_text>("serial"),
                      core::member<&R::tin, core::as_text>("tin"),
                      core::member<&R::bhf_id, core::as_text>("bhfId"),
                      core::member<&R::name, core::as_text>("name"));
}

constexpr auto record_fields(core::RecordTag<EtimsStationLink>) {
  using R = EtimsStationLink;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::station, core::as_record<EtimsStationIdentity>>("station"),
                      core::member<&R::linked_by, core::actor_from_json>("linkedBy"),
                      core::member<&R::linked_at, core::as_text>("linkedAt"),
                      core::member<&R::last_seen_at, core::as_text>("lastSeenAt"));
}

namespace {

constexpr std::string_view kLinkToSend = "Link an eTIMS station to send the waiting invoices.";
constexpr std::string_view kStationOffline =
    "The eTIMS station is offline. Invoices can still issue and will wait in the queue.";
constexpr std::int64_t kMsPerSecond = 1000;

// An absent text is written as an explicit null, so its key stays in the object.
core::Json optional_text_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// The stored row's link and offline time; none when the book has no row.
struct StationRow {
  std::optional<EtimsStationLink> link;
  std::uint32_t offline_after_seconds = kDefaultStationOfflineSeconds;
};

// A missing row is not an error: it reads as no link and 300 seconds. A row can also carry its own
// offline time without a link, when link_json is NULL.
core::Result<StationRow> read_station_row(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT link_json,offline_after_seconds FROM etims_station WHERE id=1"));
  StationRow station;
  if (!row) return station;
  const std::optional<std::string> link_text = TAVORO_TRY(row_text(*row, "link_json"));
  if (link_text) station.link = TAVORO_TRY(read_etims_station_link(*link_text));
  const std::int64_t seconds = TAVORO_TRY(row_int(*row, "offline_after_seconds"));
  // The column is read as 64 bits and kept as 32 unsigned ones: -1 would become 4294967295 in the
  // cast below, so a value outside the range is a storage error.
  if (seconds < 0 || seconds > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  station.offline_after_seconds = static_cast<std::uint32_t>(seconds);
  return station;
}

// Counts by exclusion, so a document in a state other than the two final ones is waiting, whatever
// that state is called.
core::Result<std::int64_t> waiting_documents(BooksContext& books) {
  const SqlValue count = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT COUNT(*) FROM etims_outbox WHERE state NOT IN ('COMPLETED','FAILED')"));
  const auto* number = std::get_if<std::int64_t>(&count);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// A heartbeat exactly the offline time ago still counts as online, and so does
// one the host clock places in the future.
core::Result<bool> silent_too_long(const EtimsStationLink& link, std::int64_t now_ms,
                                   std::uint32_t offline_after_seconds) {
  // Before the first heartbeat the silence runs from the time of linking, so a new link starts out
  // online.
  const std::optional<std::int64_t> seen_ms =
      rfc3339_ms(link.last_seen_at ? *link.last_seen_at : link.linked_at);
  if (!seen_ms) return std::unexpected(core::storage_error());
  // Division drops the fraction: with a limit of 300, a silence of 300999 ms is 300 seconds and
  // still online, while 301000 ms is 301 and offline. A time in the future gives zero or less.
  const std::int64_t elapsed_seconds = (now_ms - *seen_ms) / kMsPerSecond;
  return elapsed_seconds > static_cast<std::int64_t>(offline_after_seconds);
}

}  // namespace

core::Json serialize_etims_station_identity(const EtimsStationIdentity& identity) {
  return core::Json{{"installId", identity.install_id}, {"deviceId", identity.device_id},
                    {"serial", identity.serial},        {"tin", identity.tin},
                    {"bhfId", identity.bhf_id},         {"name", identity.name}};
}

core::Json serialize_etims_station_link(const EtimsStationLink& link) {
  return core::Json{{"id", link.id},
                    {"station", serialize_etims_station_identity(link.station)},
                    {"linkedBy", core::actor_to_json(link.linked_by)},
                    {"linkedAt", link.linked_at},
                    {"lastSeenAt", optional_text_json(link.last_seen_at)}};
}

// Text that is not JSON, that repeats a key or that does not fit the record ends in the same
// storage error; which of these it was is not passed on.
core::Result<EtimsStationLink> read_etims_station_link(std::string_view text) {
  const auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed) return std::unexpected(core::storage_error());
  auto link = core::read_record<EtimsStationLink>(*parsed);
  if (!link) return std::unexpected(core::storage_error());
  return std::move(*link);
}

core::Json serialize_etims_station_status(const EtimsStationStatus& status) {
  return core::Json{
      {"link", status.link ? serialize_etims_station_link(*status.link) : core::Json(nullptr)},
      {"offlineAfterSeconds", status.offline_after_seconds},
      {"offline", status.offline},
      {"warning", optional_text_json(status.warning)},
      {"waiting", status.waiting}};
}

core::Result<EtimsStationStatus> etims_station_status(BooksContext& books) {
  StationRow row = TAVORO_TRY(read_station_row(books));
  EtimsStationStatus status;
  status.offline_after_seconds = row.offline_after_seconds;
  status.waiting = TAVORO_TRY(waiting_documents(books));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(books));
  // Without a link the status keeps its default of offline, and the warning depends on the queue:
  // an unlinked book with nothing waiting carries none.
  if (!row.link) {
    if (status.waiting > 0) status.warning = std::string(kLinkToSend);
    return status;
  }
  status.offline = TAVORO_TRY(silent_too_long(*row.link, now_ms, row.offline_after_seconds));
  if (status.offline) status.warning = std::string(kStationOffline);
  // The link is moved out last, as the silence check above still reads it.
  status.link = std::move(row.link);
  return status;
}

core::Result<EtimsStationStatus> etims_station_gate(BooksContext& books) {
  const LocalEtimsStation* session = local_etims_station(books);
  // A request without a station session is refused before the book is queried at all.
  if (session == nullptr) return std::unexpected(core::forbidden());
  EtimsStationStatus status = TAVORO_TRY(etims_station_status(books));
  // A matching identity is not enough: the link id must match too, so a session from an earlier
  // link is refused once the same station is linked again under a new id. Each presence test must
  // stay ahead of the dereference it guards.
  if (!status.link || !session->identity || *session->identity != status.link->station ||
      !session->link_id || *session->link_id != status.link->id) {
    return std::unexpected(core::forbidden());
  }
  return status;
}

}  // namespace tavoro::db
