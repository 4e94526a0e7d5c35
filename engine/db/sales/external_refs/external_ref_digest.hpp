// What makes a call with an externalRef safe to repeat: the record it made keeps
// a digest of the argument it was read from. The same argument again answers the
// first record; another argument under that reference is refused, so a caller
// that reused a reference by mistake learns of it instead of getting a record
// that is not what it sent.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// SHA-256 (lower-case hex) of the argument's canonical JSON text, so member
// order and spacing do not make two equal arguments differ.
core::Result<std::string> argument_digest(const core::Json& argument);

// Passes when the family's record made with the reference kept this digest, or
// kept none (made before digests were kept, or imported); INVALID_INPUT
// `refusal` when it kept another.
core::Status check_external_ref_digest(BooksContext& books, std::string_view family,
                                       std::string_view reference, std::string_view digest,
                                       std::string_view refusal);

// Keeps the digest of a record just made with the reference; call it inside the
// write that makes the record.
core::Status keep_external_ref_digest(BooksContext& books, std::string_view family,
                                      std::string_view reference, std::string_view digest);

}  // namespace tavoro::db
