// Linking this cloud book's eTIMS station, unlinking it and setting how long it
// may stay silent. The station links itself under its verified session with a
// member signed in; a different KRA device takes over only once the documents
// the previous one reserved are finished, and its unreserved claims go.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_reply.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/company.hpp"
#include "db/tax/station/station_methods.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditEtimsStationLinked{"etims.station_linked", kAuditOpen};
const AuditAction kAuditEtimsStationUnlinked{"etims.station_unlinked", kAuditOpen};
const AuditAction kAuditEtimsStationConfigured{"etims.station_configured", kAuditOpen};

// Counted in bytes, not characters, and applied to each identity text separately.
constexpr std::size_t kMaxIdentityTextBytes = 256;
constexpr std::uint32_t kMinOfflineSeconds = 60;
// Seven days in seconds: 7 * 24 * 3,600 = 604,800. This bound and the minimum are spelled out in
// kOfflineTimeRange, so changing either means changing that sentence too.
constexpr std::uint32_t kMaxOfflineSeconds = 604'800;

constexpr std::string_view kIdentityIncomplete = "The station identity is incomplete";
constexpr std::string_view kPinMustMatch = "The station KRA PIN must match these Kenyan books";
constexpr std::string_view kOfflineTimeRange =
    "Choose an offline warning time from one minute to seven days";
constexpr std::string_view kLinkFirst = "Link an eTIMS station first";

// Reads the status afresh instead of building it from what a method just wrote, so a reply after a
// change shows the row as it is now stored.
core::Result<core::Json> answer_status(BooksContext& books) {
  const EtimsStationStatus status = TAVORO_TRY(etims_station_status(books));
  return serialize_etims_station_status(status);
}

// Stops at the first text that fails; the sentence is the same for all of them, so the reply does
// not tell which one it was.
core::Status check_identity_texts(const EtimsStationIdentity& identity) {
  for (const std::string* text : {&identity.install_id, &identity.device_id, &identity.serial,
                                  &identity.tin, &identity.bhf_id, &identity.name}) {
    TAVORO_TRY(check_required_text(*text, kMaxIdentityTextBytes, kIdentityIncomplete));
  }
  return {};
}

// Only Kenyan books registered to the PIN the station's KRA device signs for.
core::Status check_station_pin(BooksContext& books, const EtimsStationIdentity& identity) {
  const Company company = TAVORO_TRY(require_company(books));
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  // The PIN comparison is exact, so a difference in case or spacing refuses the link, as does a
  // profile without a tax id. The tax id is tested for presence before it is dereferenced.
  if (company.pack_id != "ke" || !profile.tax_id || *profile.tax_id != identity.tin) {
    return std::unexpected(core::invalid_input(kPinMustMatch));
  }
  return {};
}

// The device the book was last linked to, when there is a station row.
core::Result<std::optional<std::string>> last_linked_device(BooksContext& books) {
  // Unlinking clears only link_json, so device_id still names the former station here. That is how
  // a takeover is recognised after the old link is gone.
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT device_id FROM etims_station WHERE id=1"));
  if (!row) return std::nullopt;
  const std::string_view device = TAVORO_TRY(row_str(*row, "device_id"));
  return std::string(device);
}

// Counts reserved claims whose document is in any state but COMPLETED or FAILED. With one reserved
// document SUBMITTED and another COMPLETED the count is 1 and the link is refused; once the first
// reaches either final state it is 0.
core::Status check_no_unfinished_reservation(BooksContext& books) {
  const SqlValue count = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COUNT(*) FROM etims_station_claims c JOIN etims_outbox o ON o.id=c.doc_id "
      "WHERE c.reserved=1 AND o.state NOT IN ('COMPLETED','FAILED')"));
  const auto* reserved = std::get_if<std::int64_t>(&count);
  if (reserved == nullptr) return std::unexpected(core::storage_error());
  if (*reserved > 0) return std::unexpected(core::etims_station_conflict());
  return {};
}

// The identity of the verified station asking to link, once the books and the
// signed-in member allow it.
core::Result<EtimsStationIdentity> station_to_link(BooksContext& books) {
  const LocalEtimsStation* session = local_etims_station(books);
  // The identity comes from the session alone. The desktop's own books have no station session,
  // and a session may carry no identity; both are refused before anything is read from the books.
  if (session == nullptr || !session->identity) return std::unexpected(core::forbidden());
  const EtimsStationIdentity& identity = *session->identity;
  TAVORO_TRY(check_identity_texts(identity));
  TAVORO_TRY(check_station_pin(books, identity));
  // link_etims_station dereferences session_actor for linked_by without testing it again, so this
  // check has to stay ahead of that.
  if (!books.session_actor) return std::unexpected(core::forbidden());
  // Returned by value: the caller moves from its own copy and leaves the session's identity
  // intact.
  return identity;
}

// A different device drops the claims it did not reserve; the stored offline
// time stays.
core::Status store_link(BooksContext& books, const EtimsStationLink& link,
                        const std::optional<std::string>& previous_device) {
  const core::Json link_json = serialize_etims_station_link(link);
  const std::string link_text = TAVORO_TRY(compact_json_text(link_json));
  // The caller passes a device only when it differs from the one now linking, so the delete needs
  // no device filter. Reserved claims stay, including those of finished documents.
  if (previous_device) {
    TAVORO_TRY(sql_execute(books.connection, "DELETE FROM etims_station_claims WHERE reserved=0"));
  }
  // The table holds one row, id 1. The 300 seconds apply only when that row is first inserted; the
  // conflict branch leaves offline_after_seconds out, so a book configured to 600 still has 600
  // after linking again.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO etims_station(id,device_id,link_json,offline_after_seconds) "
                         "VALUES(1,?,?,300) ON CONFLICT(id) DO UPDATE SET "
                         "device_id=excluded.device_id, link_json=excluded.link_json",
                         {link.station.device_id, link_text}));
  const core::Json detail{
      {"link", link_json},
      {"previousDevice", previous_device ? core::Json(*previous_device) : core::Json(nullptr)}};
  return write_audit_log(books, kAuditEtimsStationLinked, detail);
}

core::Result<core::Json> link_etims_station(BooksContext& books) {
  EtimsStationIdentity identity = TAVORO_TRY(station_to_link(books));
  const EtimsStationStatus status = TAVORO_TRY(etims_station_status(books));
  // The whole identity is compared, not just the device: the same device with a changed name is a
  // conflict too, and the book must be unlinked before it can link again.
  if (status.link) {
    // Linking again from the linked station changes nothing.
    if (status.link->station == identity) return serialize_etims_station_status(status);
    return std::unexpected(core::etims_station_conflict());
  }
  std::optional<std::string> previous_device = TAVORO_TRY(last_linked_device(books));
  // A device returning after an unlink is no takeover. Clearing the value skips the reservation
  // check, keeps its unreserved claims and records previousDevice as null.
  if (previous_device && *previous_device == identity.device_id) previous_device.reset();
  if (previous_device) TAVORO_TRY(check_no_unfinished_reservation(books));

  std::string link_id = TAVORO_TRY(new_id(books));
  std::string now = TAVORO_TRY(clock_now_text(books));
  // The identity is moved into the link here, so the device comparison above must come first. Each
  // linking gets a new id, even for the same device.
  const EtimsStationLink link{.id = std::move(link_id),
                              .station = std::move(identity),
                              .linked_by = *books.session_actor,
                              .linked_at = std::move(now),
                              .last_seen_at = std::nullopt};
  TAVORO_TRY(store_link(books, link, previous_device));
  return answer_status(books);
}

core::Result<core::Json> unlink_etims_station(BooksContext& books) {
  const EtimsStationStatus status = TAVORO_TRY(etims_station_status(books));
  // With no link there is nothing to change, so the current status is returned and no audit entry
  // is written.
  if (!status.link) return serialize_etims_station_status(status);
  // The row itself stays, with its device_id and offline time, and the claims are not touched; the
  // next link depends on all of these.
  TAVORO_TRY(sql_execute(books.connection, "UPDATE etims_station SET link_json=NULL WHERE id=1"));
  // Taken from the status read before the update, since the stored link no longer exists by now.
  const core::Json detail{{"linkId", status.link->id},
                          {"station", serialize_etims_station_identity(status.link->station)}};
  TAVORO_TRY(write_audit_log(books, kAuditEtimsStationUnlinked, detail));
  return answer_status(books);
}

core::Result<core::Json> configure_etims_station(BooksContext& books, std::uint32_t seconds) {
  // Both ends are allowed: 60 and 604,800 pass, 59 and 604,801 do not.
  if (seconds < kMinOfflineSeconds || seconds > kMaxOfflineSeconds) {
    return std::unexpected(core::invalid_input(kOfflineTimeRange));
  }
  const EtimsStationStatus status = TAVORO_TRY(etims_station_status(books));
  // A present link also means row 1 exists, so the update below has a row to change.
  if (!status.link) return std::unexpected(core::invalid_input(kLinkFirst));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE etims_station SET offline_after_seconds=? WHERE id=1",
                         {std::int64_t{seconds}}));
  TAVORO_TRY(write_audit_log(books, kAuditEtimsStationConfigured,
                             core::Json{{"offlineAfterSeconds", seconds}}));
  return answer_status(books);
}

core::Result<core::Json> station_status_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json>) {
  return answer_status(books);
}

// Arguments are ignored: a caller cannot name the station to link, which is taken from the
// session.
core::Result<core::Json> station_link_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json>) {
  return write_transaction_reply(books, link_etims_station);
}

core::Result<core::Json> station_unlink_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json>) {
  return write_transaction_reply(books, unlink_etims_station);
}

core::Result<core::Json> station_configure_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  // Read before the write begins, so a malformed argument fails without starting one.
  const std::uint32_t seconds = TAVORO_TRY(read_checked_count_arg(argument_at(args, 0)));
  return write_transaction_reply(
      books, [seconds](BooksContext& inner) { return configure_etims_station(inner, seconds); });
}

}  // namespace

BindingTable etims_station_link_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"etimsStationStatus", station_status_command},
      {"etimsStationLink", station_link_command},
      {"etimsStationUnlink", station_unlink_command},
      {"etimsStationConfigure", station_configure_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
