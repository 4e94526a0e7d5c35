// Which station holds an outbox document: the check every result a station
// records on a document passes, and whether a reservation has frozen it.
#include "db/tax/station/station_claims.hpp"

#include <cstdint>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {

core::Status require_station_claim(BooksContext& books, std::string_view doc_id, bool reserved) {
  // The desktop's own books have no station session: there is no claim to hold.
  if (local_etims_station(books) == nullptr) return {};
  const EtimsStationStatus status = TAVORO_TRY(etims_station_gate(books));
  const std::optional<RowMap> claim = TAVORO_TRY(query_first_row(
      books.connection, "SELECT device_id,reserved FROM etims_station_claims WHERE doc_id=?",
      {std::string(doc_id)}));
  if (!claim) return std::unexpected(core::etims_station_claim_required());
  const std::string_view holder = TAVORO_TRY(row_str(*claim, "device_id"));
  const std::int64_t held_reserved = TAVORO_TRY(row_int(*claim, "reserved"));
  if (holder != status.link->station.device_id || (reserved && held_reserved != 1)) {
    return std::unexpected(core::etims_station_claim_required());
  }
  return {};
}

core::Result<bool> etims_doc_reserved(BooksContext& books, std::string_view doc_id) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM etims_station_claims WHERE doc_id=? AND reserved=1",
      {std::string(doc_id)}));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace tavoro::db
