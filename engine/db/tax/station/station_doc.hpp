// The outbox document a station claims and reserves, and the fingerprint of
// its content that proves the station signs what the books hold.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The document as an EtimsDoc; an unknown id is INVALID_INPUT "eTIMS document
// not found", a row that does not read STORAGE_ERROR.
core::Result<core::Json> station_etims_doc(BooksContext& books, std::string_view doc_id);

// SHA-256, as 64 lower-case hexadecimal digits, of the compact JSON text of
// {kind, originalRef, input: the stored payload} taken from an EtimsDoc.
core::Result<std::string> etims_doc_content_digest(const core::Json& doc);

}  // namespace tavoro::db
