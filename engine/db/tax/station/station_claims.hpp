// What the outbox's result methods ask of the station's claims on documents.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Under a station session, the session's station must hold the document's
// claim (and, when `reserved`, have reserved it), else
// ETIMS_STATION_CLAIM_REQUIRED; without a session there is nothing to hold.
core::Status require_station_claim(BooksContext& books, std::string_view doc_id, bool reserved);

// Whether a station has reserved the document, which fixes its reference and
// payload and keeps it from being discarded, whatever the session.
core::Result<bool> etims_doc_reserved(BooksContext& books, std::string_view doc_id);

}  // namespace tavoro::db
