// What the signing side reports back on a queued document: progress and
// corrections, KRA's signature (a sale's fixed on its invoice, a credit note
// booked or marked unposted), the removal of a rejected document, and the
// later booking of a signed credit note the books refused at first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/tax_links/etims_outbox.hpp"
#include "db/tax_links/etims_signed.hpp"

namespace tavoro::db {

// Patches the document's columns member by member; the first refused member
// undoes the whole patch.
core::Result<EtimsDoc> update_etims_doc(BooksContext& books, std::string_view id,
                                        const core::Json& patch);

// Stores KRA's signature; a document completed already is answered unchanged.
core::Result<EtimsDoc> complete_etims_doc(BooksContext& books, std::string_view id,
                                          const EtimsSigned& signed_data,
                                          const std::optional<std::string>& offline_url);

// Books a signed credit note marked unposted, on `date` or, without one, on
// the first day the books allow.
core::Result<EtimsDoc> post_signed_credit_note(BooksContext& books, std::string_view id,
                                               const std::optional<std::string>& date,
                                               const std::optional<std::string>& note);

// Removes a document KRA rejected.
core::Status discard_etims_doc(BooksContext& books, std::string_view id);

// Makes this device the sender of a document held by a device from which
// nothing has come for kEtimsStrandedAfterMs, or claims again one this device
// holds under a claim older than kEtimsReclaimAfterMs, by claiming it. Refused for a
// signed document, one this device sends already, and one whose device was
// seen within that time.
core::Result<EtimsDoc> take_over_etims_doc(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
