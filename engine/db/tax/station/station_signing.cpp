// What the linked station does while it signs: it says it is alive, claims each
// open document before signing it (the first claim wins) and reserves a claimed
// document once it has proved it read the content the books hold. Each runs
// the station gate itself, so a request without a station session fails.
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_reply.hpp"
#include "db/tax/station/station_claims.hpp"
#include "db/tax/station/station_doc.hpp"
#include "db/tax/station/station_methods.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

// The tests compare this text whole, behind the "INVALID_INPUT: " that core::invalid_input puts
// before it, so reword both together.
constexpr std::string_view kDocumentChanged =
    "The cloud fiscal document changed. Read it again before signing";

// The gate comes first, so a refused session leaves the stored link as it was. Only last_seen_at
// changes in the copied link; the station's identity and the link time are written back as read.
core::Result<core::Json> record_heartbeat(BooksContext& books) {
  const EtimsStationStatus status = TAVORO_TRY(etims_station_gate(books));
  EtimsStationLink link = *status.link;
  link.last_seen_at = TAVORO_TRY(clock_now_text(books));
  const std::string link_text = TAVORO_TRY(compact_json_text(serialize_etims_station_link(link)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE etims_station SET link_json=? WHERE id=1",
                         {link_text}));
  // Read again after the update, so the reply judges the station by the new time. A station silent
  // from 09:30 that calls at 10:00 is told it is online.
  const EtimsStationStatus after = TAVORO_TRY(etims_station_status(books));
  return serialize_etims_station_status(after);
}

core::Result<core::Json> claim_etims_doc(BooksContext& books, const std::string& doc_id,
                                         const std::string& device_id) {
  core::Json doc = TAVORO_TRY(station_etims_doc(books, doc_id));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // A second claim of the same document inserts nothing and is no error, so the first device and
  // the first claimed_at stay.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO etims_station_claims(doc_id,device_id,claimed_at) "
                         "VALUES(?,?,?) ON CONFLICT(doc_id) DO NOTHING",
                         {doc_id, device_id, now}));
  // The insert succeeds even when another device already holds the row, so this check decides who
  // won. False accepts a claim that is not reserved yet.
  TAVORO_TRY(require_station_claim(books, doc_id, false));
  return doc;
}

core::Result<core::Json> reserve_etims_doc(BooksContext& books, const std::string& doc_id,
                                           const std::string& digest) {
  TAVORO_TRY(require_station_claim(books, doc_id, false));
  // The claim check passes for the desktop's own books, which have no station session, so the gate
  // is what refuses them here.
  TAVORO_TRY(etims_station_gate(books));
  core::Json doc = TAVORO_TRY(station_etims_doc(books, doc_id));
  // The digest is computed from the document as stored now. A payload changed since the claim
  // gives another digest, and the row is not marked reserved.
  const std::string expected = TAVORO_TRY(etims_doc_content_digest(doc));
  if (digest != expected) return std::unexpected(core::invalid_input(kDocumentChanged));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE etims_station_claims SET reserved=1 WHERE doc_id=?", {doc_id}));
  return doc;
}

core::Result<core::Json> heartbeat_command(BooksContext& books, std::string_view,
                                           std::span<const core::Json>) {
  return write_transaction_reply(books, record_heartbeat);
}

core::Result<core::Json> claim_command(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const std::string doc_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  return write_transaction_reply(books, [&](BooksContext& inner) -> core::Result<core::Json> {
    // The device id comes from the stored link and not from the arguments, so a caller cannot
    // claim under another device's name.
    const EtimsStationStatus status = TAVORO_TRY(etims_station_gate(inner));
    return claim_etims_doc(inner, doc_id, status.link->station.device_id);
  });
}

core::Result<core::Json> reserve_command(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const std::string doc_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string digest = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  return write_transaction_reply(
      books, [&](BooksContext& inner) { return reserve_etims_doc(inner, doc_id, digest); });
}

}  // namespace

BindingTable etims_station_signing_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"etimsStationHeartbeat", heartbeat_command},
      {"etimsStationClaim", claim_command},
      {"etimsStationReserve", reserve_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
