// The eTIMS outbox as everything below the tax domain reads it: one queued
// fiscal document as the engine hands it out (EtimsDoc), the reads of one row
// and of a filtered list, the queue positions (which sync apply takes too for
// rows from another device), and the counts the books, sales and purchases
// ask of it.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/etims_signed.hpp"
#include "db/tax_links/held_by_claim.hpp"

namespace tavoro::db {

inline constexpr std::string_view kEtimsDocNotFound = "eTIMS document not found";

enum class EtimsState : std::uint8_t { PendingEtims, Pending, Submitted, Completed, Failed };
inline constexpr std::array<std::string_view, 5> kEtimsStateWords{
    "pending_etims", "PENDING", "SUBMITTED", "COMPLETED", "FAILED"};

std::optional<EtimsState> parse_etims_state(std::string_view word);
std::string_view etims_state_name(EtimsState state);
std::optional<EtimsDocumentKind> parse_etims_doc_kind(std::string_view word);
std::string_view serialize_etims_doc_kind(EtimsDocumentKind kind);

// Neither signed nor rejected: still to be worked.
constexpr bool etims_state_open(EtimsState state) {
  return state != EtimsState::Completed && state != EtimsState::Failed;
}

// Whether this device sends the document to KRA. Waiting: its claim on it is
// not ruled yet (another device may have queued the same sale first, or taken
// it over). Elsewhere: another device's claim stands, and that device sends it.
// Stranded: as elsewhere, but nothing has come from that device for
// kEtimsStrandedAfterMs, so this device may take the document over. Reclaim:
// this device's claim on the unsent document is older than kEtimsReclaimAfterMs,
// so another device may have taken it over meanwhile: it is claimed again, and
// sent once the space takes that claim.
enum class EtimsHold : std::uint8_t { None, Waiting, Elsewhere, Stranded, Reclaim };

// The claim a fiscal document is held under: a sale's is its invoice's, so two
// devices queuing one invoice apart meet as a conflict; any other document's
// is its own id.
core::Result<std::string> etims_sale_claim_key(std::string_view invoice_id);

struct EtimsDoc {
  std::string id;
  std::string ref;
  EtimsDocumentKind kind = EtimsDocumentKind::Sale;
  std::string invoice_id;
  std::optional<std::string> original_ref;
  std::int64_t seq = 0;
  EtimsState state = EtimsState::PendingEtims;
  core::Json payload;
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  std::uint32_t attempts = 0;
  std::optional<std::string> next_attempt_at;
  std::optional<std::string> error_code;
  std::optional<std::string> error;
  std::optional<std::string> offline_url;
  std::optional<EtimsSigned> signed_data;
  std::string created_at;
  std::string updated_at;
  // Which device sends it: KRA takes a document once.
  EtimsHold hold = EtimsHold::None;
};

core::Result<std::string> etims_doc_claim_key(const EtimsDoc& doc);

// A SELECT * row of etims_outbox, its hold left as none. A payload or signature that does not read,
// an unknown kind or state, or attempts beyond 32 bits is STORAGE_ERROR; a total beyond the safe
// range INVALID_AMOUNT.
core::Result<EtimsDoc> read_etims_doc_row(const RowMap& row);

// Every key always written, in the record's order.
core::Json serialize_etims_doc(const EtimsDoc& doc);

// INVALID_INPUT kEtimsDocNotFound for an unknown id.
core::Result<EtimsDoc> get_etims_doc(BooksContext& books, std::string_view id);

// In seq order: the invoice's documents when one is named, and only the open
// ones when asked. One row that does not read fails the list.
core::Result<std::vector<EtimsDoc>> list_etims_outbox(BooksContext& books,
                                                      const std::optional<std::string>& invoice_id,
                                                      bool open_only);

// The next queue position of this copy of the book, inside the caller's write;
// the sequence keeps only its newest row, and never hands a number out twice.
core::Result<std::int64_t> next_etims_sequence(BooksContext& books);

inline constexpr std::string_view kEtimsSaleClaimPrefix = "etimsdoc:sale@";

// Inside the undo of a lost claim on an invoice's sale: the sale document the
// claim queued here, while it is unsent or rejected, is given up for the one of
// the device whose claim won, which this device then sends nowhere.
core::Status withdraw_lost_etims_sale(BooksContext& books, std::string_view invoice_id,
                                      std::string_view claim_id);

// The item's quantity on the invoice's fiscal credit notes: with `booked_only`
// those KRA signed and the books booked, else every one KRA has not rejected;
// `leave_out` is a document not to count (the one being checked).
core::Result<double> etims_outbox_credited_quantity(BooksContext& books,
                                                    std::string_view invoice_id,
                                                    std::string_view item_id, bool booked_only,
                                                    std::optional<std::string_view> leave_out);

}  // namespace tavoro::db
