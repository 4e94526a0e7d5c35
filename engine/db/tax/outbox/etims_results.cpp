/*
 * Applies the signing side's reports to rows of etims_outbox. Each public operation puts its
 * checks and writes in one body run by write_transaction, so a refusal anywhere undoes what that
 * body wrote; those that answer a document read it again afterwards. Completion and later booking
 * are tied together by the error code "unposted": complete_etims_doc leaves it on a signed credit
 * note the books refuse, and post_signed_credit_note takes only rows that carry it. Once a row is
 * COMPLETED, patches, discards and takeovers are refused, and the later booking clears just its
 * two error columns.
 */
#include "db/tax/outbox/etims_results.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/stock/stock.hpp"
#include "db/tax/outbox/credit_note_booking.hpp"
#include "db/tax/outbox/etims_queue.hpp"
#include "db/tax/outbox/fiscal_checks.hpp"
#include "db/tax/station/station_claims.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditEtimsCreditUnposted{"etims.credit_unposted", kAuditOpen};
const AuditAction kAuditEtimsCreditPosted{"etims.credit_posted", kAuditOpen};

// These limits count bytes, as they are compared with std::string::size(), so text outside ASCII
// reaches them with fewer characters.
constexpr std::size_t kMostCuInvoiceNumberBytes = 256;
constexpr std::size_t kMostEtimsTextBytes = 4'096;
constexpr std::int64_t kMostAttempts = 1'000'000;
constexpr std::string_view kSignedCannotChange =
    "This eTIMS document is signed by KRA and cannot change";
// Stored in error_code and compared again by post_signed_credit_note. With another text here, rows
// already marked would read as booked and could no longer be posted.
constexpr std::string_view kUnposted = "unposted";
constexpr std::string_view kCreditPostAction = "etims.credit_post";

core::Status refuse_result(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Answers false for a patch that is not an object, because update_etims_doc asks this before it
// has checked the patch's shape.
bool patch_has_member(const core::Json& patch, std::string_view key) {
  return patch.is_object() && patch.contains(std::string(key));
}

// The progress texts of the signing side, each patched into its own column.
struct PatchedText {
  std::string_view member;
  std::string_view column;
};
constexpr std::array<PatchedText, 4> kPatchedTexts{{{"nextAttemptAt", "next_attempt_at"},
                                                    {"errorCode", "error_code"},
                                                    {"error", "error"},
                                                    {"offlineUrl", "offline_url"}}};

// A placeholder can bind a value but not a column name, so the name is joined into the SQL.
// Callers pass literals or a column from kPatchedTexts, never a key taken from the patch; keep it
// so.
core::Status set_outbox_column(BooksContext& books, std::string_view column, std::string_view id,
                               SqlValue value) {
  const std::string sql = "UPDATE etims_outbox SET " + std::string(column) + "=? WHERE id=?";
  TAVORO_TRY(sql_execute(books.connection, sql, {std::move(value), std::string(id)}));
  return {};
}

// JSON null turns into an empty SqlValue, which clears the column. Other values must be strings of
// at most 4,096 bytes, and the text is stored without trimming or parsing, even for nextAttemptAt.
core::Result<SqlValue> patched_text(const core::Json& value) {
  if (value.is_null()) return SqlValue();
  if (!value.is_string()) {
    return std::unexpected(core::invalid_input("Enter text or clear this field"));
  }
  const std::string text = value.get<std::string>();
  TAVORO_TRY(core::check_text_length(text.size(), kMostEtimsTextBytes));
  return SqlValue(text);
}

// Takes whole numbers from 0 to 1,000,000, both ends included; 1.5 is a JSON float and falls
// through to the refusal. An unsigned number is compared as uint64 first, so a value too large for
// int64 is refused before it is narrowed.
core::Result<SqlValue> patched_attempts(const core::Json& value) {
  if (value.is_number_integer()) {
    const bool in_range =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= kMostAttempts
            : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= kMostAttempts;
    if (in_range) return SqlValue(value.get<std::int64_t>());
  }
  return std::unexpected(core::invalid_input("Invalid attempt count"));
}

// Writes one member to its column. The state member is read without checks of its own:
// update_etims_doc must already have made sure that it is a string naming a known state, or the
// reads of value and *state below would not hold.
core::Status apply_patch_member(BooksContext& books, const EtimsDoc& doc, std::string_view member,
                                const core::Json& value) {
  if (member == "state") {
    const std::optional<EtimsState> state = parse_etims_state(value.get<std::string>());
    // A patch carries no signature, so it may not reach Completed; only write_completion sets that
    // state, together with signed_json.
    if (state == EtimsState::Completed) {
      return refuse_result("Use etimsCompleteDoc to store KRA's signature");
    }
    return set_outbox_column(books, "state", doc.id, std::string(etims_state_name(*state)));
  }
  if (member == "ref") {
    if (!value.is_string()) return refuse_result("Enter an eTIMS reference");
    const std::string ref = TAVORO_TRY(check_etims_ref(value.get<std::string>()));
    return set_outbox_column(books, "ref", doc.id, ref);
  }
  if (member == "payload") {
    // The check works on a copy because it can fill in lines from the invoice: a payload that
    // gives just a line's name is stored with its lineTotal too. The filled copy is what gets
    // saved. A credit note's payload was held to its invoice earlier, in recheck_credit_note.
    core::Json payload = value;
    if (doc.kind == EtimsDocumentKind::Sale) {
      const Invoice invoice = TAVORO_TRY(get_invoice(books, doc.invoice_id));
      TAVORO_TRY(check_fiscal_lines(invoice.lines, payload));
    }
    const std::string text = TAVORO_TRY(compact_json_text(payload));
    return set_outbox_column(books, "payload_json", doc.id, text);
  }
  if (member == "attempts") {
    const SqlValue attempts = TAVORO_TRY(patched_attempts(value));
    return set_outbox_column(books, "attempts", doc.id, attempts);
  }
  for (const PatchedText& text : kPatchedTexts) {
    if (member == text.member) {
      const SqlValue patched = TAVORO_TRY(patched_text(value));
      return set_outbox_column(books, text.column, doc.id, patched);
    }
  }
  return refuse_result("Unknown eTIMS document field");
}

// A credit note put back in play, or given a new payload, is held to what is
// left on its invoice again, itself left out of the sums.
core::Status recheck_credit_note(BooksContext& books, const EtimsDoc& doc,
                                 const core::Json& patch) {
  if (doc.kind != EtimsDocumentKind::CreditNote) return {};
  const auto state = patch.find("state");
  // Only leaving Failed counts as a revival. Failed to Failed, or Pending to Submitted, needs no
  // new check unless the patch also brings a payload.
  const bool revived = doc.state == EtimsState::Failed && state != patch.end() &&
                       parse_etims_state(state->get<std::string>()) != EtimsState::Failed;
  const auto payload = patch.find("payload");
  if (!revived && payload == patch.end()) return {};
  const Invoice invoice = TAVORO_TRY(get_invoice(books, doc.invoice_id));
  // The amount comes from the stored document, as a patch cannot change the total; the payload is
  // the patch's if it has one, otherwise the stored one.
  return check_etims_credit_note(books, invoice, payload != patch.end() ? *payload : doc.payload,
                                 doc.total, doc.id);
}

// Lengths are measured on the texts as given, blankness on trimmed copies, so an invoice number of
// two spaces is refused as absent. The trimmed copies are not kept.
core::Status check_signature_texts(const EtimsSigned& signed_data) {
  TAVORO_TRY(core::check_text_length(signed_data.invoice_number.size(), kMostCuInvoiceNumberBytes));
  TAVORO_TRY(core::check_text_length(signed_data.etims_url.size(), kMostEtimsTextBytes));
  if (trim_white_space(signed_data.invoice_number).empty() ||
      trim_white_space(signed_data.etims_url).empty()) {
    return refuse_result(
        "KRA's signature is missing the CU invoice number or the verification link");
  }
  return {};
}

// What one completion writes. An empty offline_url keeps the link already on the row, while an
// empty error_code or error clears what earlier attempts left there.
struct Completion {
  std::string signed_text;
  std::optional<std::string> offline_url;
  std::optional<std::string> error_code;
  std::optional<std::string> error;
  std::string now;
};

// The state condition makes the first signature final: a row that is already COMPLETED matches
// nothing and stays as it is. Clearing next_attempt_at takes away any retry time a patch had set.
core::Status write_completion(BooksContext& books, std::string_view id,
                              const Completion& completion) {
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE etims_outbox SET state='COMPLETED',signed_json=?,"
                         "offline_url=COALESCE(?,offline_url),error_code=?,error=?,"
                         "next_attempt_at=NULL,updated_at=? WHERE id=? AND state<>'COMPLETED'",
                         {completion.signed_text, sql_optional_text(completion.offline_url),
                          sql_optional_text(completion.error_code),
                          sql_optional_text(completion.error), completion.now, std::string(id)}));
  return {};
}

// Tells trouble with the database itself from a refusal by the books. Only a refusal may turn into
// an unposted credit note.
bool store_failure(const core::EngineError& error) {
  return error.code == "INVALID_DATABASE" || error.code == "STORAGE_ERROR";
}

// The first day a late booking can take: the latest of the credit note's own
// date, the invoice's and the day after the lock.
core::Result<std::string> first_booking_date(BooksContext& books, const Invoice& invoice,
                                             const std::string& signed_date) {
  // The dates are YYYY-MM-DD text, so the greater string is also the later day. Signed 2024-02-15
  // with a lock at 2024-02-20 gives 2024-02-21, provided the invoice is not dated later still.
  std::string date = std::max(signed_date, invoice.issue_date);
  const std::optional<std::string> lock = TAVORO_TRY(lock_in_force(books));
  if (lock) {
    // The lock day itself is closed, hence one day more.
    const std::string after_lock = TAVORO_TRY(core::add_days(*lock, 1));
    date = std::max(date, after_lock);
  }
  return date;
}

}  // namespace

core::Result<EtimsDoc> update_etims_doc(BooksContext& books, std::string_view id,
                                        const core::Json& patch) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(require_station_claim(inner, id, false));
    const bool reserved = TAVORO_TRY(etims_doc_reserved(inner, id));
    // A reserved document keeps its reference and payload, but its state, attempts and progress
    // texts can still be patched.
    if (reserved && (patch_has_member(patch, "ref") || patch_has_member(patch, "payload"))) {
      return refuse_result("A claimed fiscal document cannot be changed or renumbered");
    }
    const EtimsDoc doc = TAVORO_TRY(get_etims_doc(inner, id));
    if (doc.state == EtimsState::Completed) return refuse_result(kSignedCannotChange);
    if (!patch.is_object()) return refuse_result("Choose document fields to update");
    // The state is checked before anything else reads it, since recheck_credit_note and
    // apply_patch_member both take it as a known name.
    const auto state = patch.find("state");
    if (state != patch.end() &&
        (!state->is_string() || !parse_etims_state(state->get<std::string>()))) {
      return refuse_result("Unknown eTIMS state");
    }
    // Must come before the loop: it compares the patch with the document as loaded, and a refusal
    // here costs no writes.
    TAVORO_TRY(recheck_credit_note(inner, doc, patch));
    for (const auto& [member, value] : patch.items()) {
      TAVORO_TRY(apply_patch_member(inner, doc, member, value));
    }
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // An empty patch object reaches this line as well, so it changes nothing but the time stamp.
    return set_outbox_column(inner, "updated_at", id, now);
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_etims_doc(books, id);
}

core::Result<EtimsDoc> complete_etims_doc(BooksContext& books, std::string_view id,
                                          const EtimsSigned& signed_data,
                                          const std::optional<std::string>& offline_url) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(require_station_claim(inner, id, true));
    const EtimsDoc doc = TAVORO_TRY(get_etims_doc(inner, id));
    // Completion may be repeated: the first signature stays.
    if (doc.state == EtimsState::Completed) return {};
    // Checked only after the completed case has returned, so repeating a completion succeeds
    // whatever signature the repeat carries.
    TAVORO_TRY(check_signature_texts(signed_data));
    Completion completion;
    completion.now = TAVORO_TRY(clock_now_text(inner));
    completion.signed_text = TAVORO_TRY(compact_json_text(serialize_etims_signed(signed_data)));
    completion.offline_url = offline_url;
    if (doc.kind == EtimsDocumentKind::Sale) {
      // The invoice gets the same text as the outbox row. The IS NULL condition leaves a signature
      // already on the invoice in place.
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE invoices SET etims_json=? WHERE id=? AND etims_json IS NULL",
                             {completion.signed_text, doc.invoice_id}));
      TAVORO_TRY(mark_invoice_sale_moves_for_etims(inner, doc.invoice_id));
      return write_completion(inner, id, completion);
    }
    // Worked out before the booking starts, because the audit entry needs the date even when the
    // booking is refused.
    const std::string date = TAVORO_TRY(credit_note_signed_date(inner, doc));
    const WriteBody booking = [&](BooksContext& nested) -> core::Status {
      return book_etims_credit_note(nested, doc, signed_data.invoice_number, date);
    };
    // The booking has a write transaction of its own inside the outer one, so a refusal comes back
    // as a value to look at and the outer body can go on to store the signature.
    const core::Status booked = write_transaction(inner, booking);
    // A database failure ends the whole completion instead of being recorded as a refusal, so the
    // document is not marked signed and the call can be made again.
    if (!booked && store_failure(booked.error())) return booked;
    if (!booked) {
      // KRA's signature is kept all the same; the books take the credit note later.
      completion.error_code = std::string(kUnposted);
      completion.error = booked.error().message;
    }
    // Follows the booking because its outcome decides the two error columns: both empty when
    // booked, "unposted" and the reason when refused.
    TAVORO_TRY(write_completion(inner, id, completion));
    if (!booked) {
      TAVORO_TRY(
          write_audit_log(inner, kAuditEtimsCreditUnposted,
                          {{"docId", doc.id}, {"date", date}, {"reason", booked.error().message}}));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_etims_doc(books, id);
}

core::Result<EtimsDoc> post_signed_credit_note(BooksContext& books, std::string_view id,
                                               const std::optional<std::string>& date,
                                               const std::optional<std::string>& note) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const EtimsDoc doc = TAVORO_TRY(get_etims_doc(inner, id));
    if (doc.kind != EtimsDocumentKind::CreditNote || doc.state != EtimsState::Completed) {
      return refuse_result("Only a credit note KRA signed can be recorded");
    }
    // An empty error_code differs from "unposted" too, so a credit note booked at completion, or
    // by an earlier call here, is refused and cannot be booked twice.
    if (doc.error_code != kUnposted)
      return refuse_result("This credit note is already in the books");
    if (note) TAVORO_TRY(core::check_text_length(note->size(), kMostEtimsTextBytes));
    // A completed row has to carry its signature, whose invoice number the booking needs; without
    // one the stored data is at fault, not the input.
    if (!doc.signed_data) return std::unexpected(core::storage_error());
    // Two devices booking the same signed credit note apart meet as a conflict:
    // the space takes the first and the other undoes its entry.
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::EtimsDoc, doc.id));
    TAVORO_TRY(claim_documents(inner, {key}, kCreditPostAction, {{"docId", doc.id}}));
    const std::string signed_date = TAVORO_TRY(credit_note_signed_date(inner, doc));
    std::string booking_date;
    if (date) {
      // A date from the caller is checked as a calendar day but not moved past the lock, unlike
      // the default below; whether the books take it is left to the booking.
      booking_date = TAVORO_TRY(core::parse_iso_date(*date));
    } else {
      const Invoice invoice = TAVORO_TRY(get_invoice(inner, doc.invoice_id));
      booking_date = TAVORO_TRY(first_booking_date(inner, invoice, signed_date));
    }
    // Here a refused booking ends the body, unlike in complete_etims_doc: the claim is undone with
    // it and the credit note stays unposted for another try.
    TAVORO_TRY(book_etims_credit_note(inner, doc, doc.signed_data->invoice_number, booking_date));
    // The signed document keeps the stamp KRA's answer left on it: two devices
    // booking it apart then write the same row, and neither is refused the
    // other's change by the trigger that keeps a signed document final.
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE etims_outbox SET error_code=NULL,error=NULL WHERE id=?",
                           {std::string(id)}));
    // Both dates are logged, as the booking day can be later than the signed one.
    return write_audit_log(inner, kAuditEtimsCreditPosted,
                           {{"docId", doc.id},
                            {"date", booking_date},
                            {"signedDate", signed_date},
                            {"note", note ? core::Json(*note) : core::Json(nullptr)}});
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_etims_doc(books, id);
}

core::Status discard_etims_doc(BooksContext& books, std::string_view id) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const bool reserved = TAVORO_TRY(etims_doc_reserved(inner, id));
    if (reserved) return refuse_result("Keep claimed fiscal documents for recovery");
    const EtimsDoc doc = TAVORO_TRY(get_etims_doc(inner, id));
    if (doc.state != EtimsState::Failed) {
      return refuse_result("Only eTIMS documents KRA rejected can be removed");
    }
    // Unreserved claims go along with the document; left behind, they would name a document that
    // no longer exists. Reserved ones were ruled out at the top.
    TAVORO_TRY(sql_execute(inner.connection,
                           "DELETE FROM etims_station_claims WHERE doc_id=? AND reserved=0",
                           {std::string(id)}));
    TAVORO_TRY(
        sql_execute(inner.connection, "DELETE FROM etims_outbox WHERE id=?", {std::string(id)}));
    return {};
  };
  return write_transaction(books, body);
}

core::Result<EtimsDoc> take_over_etims_doc(BooksContext& books, std::string_view id) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const EtimsDoc doc = TAVORO_TRY(get_etims_doc(inner, id));
    if (doc.state == EtimsState::Completed) {
      return refuse_result("This eTIMS document is signed by KRA and cannot change");
    }
    // None and Waiting both mean that this device is the sender already, so a claim would change
    // nothing.
    if (doc.hold == EtimsHold::None || doc.hold == EtimsHold::Waiting) {
      return refuse_result("This device sends this document to KRA already");
    }
    // Only Stranded and Reclaim get past this point; any other hold still has a device expected to
    // send the document.
    if (doc.hold != EtimsHold::Stranded && doc.hold != EtimsHold::Reclaim) {
      return refuse_result(
          "The device that queued this document was seen in the last 14 days and sends it to "
          "KRA");
    }
    // The claim makes this device the document's sender on every device, the
    // one that queued it too once it comes back; two devices taking it over
    // apart meet as a conflict like any other. It changes no row of the
    // document, so a signature another device records meanwhile stays whole.
    const std::string key = TAVORO_TRY(etims_doc_claim_key(doc));
    TAVORO_TRY(claim_documents(inner, {key}, "etims.take_over", {{"docId", doc.id}}));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_etims_doc(books, id);
}

}  // namespace tavoro::db
