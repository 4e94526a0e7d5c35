// What the request files share beside the public header: the messages several
// operations use, small JSON helpers and the claimed write every change of a
// request goes through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/requests/requests.hpp"

namespace tavoro::db {

inline constexpr std::string_view kRequestDocKind = "request";
inline constexpr std::string_view kRequestNotFound = "Request not found";
inline constexpr std::string_view kTextTooLong = "This text is too long. Shorten it and try again.";
inline constexpr std::size_t kMaxNoteBytes = 2048;

inline core::EngineError refuse(std::string_view message) {
  return core::invalid_input(message);
}

inline core::Json request_text(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

std::string_view request_kind_word(RequestKind kind);

// The grant fulfilment and undo ask for the kind.
std::string_view request_kind_grant(RequestKind kind);

// A required note: at most 2,048 bytes, not blank once trimmed (absent counts
// as blank), else INVALID_INPUT `blank`.
core::Status require_note(const std::optional<std::string>& note, std::string_view blank);

// One write holding the claim of the request (and of its approval submission
// when `with_submission`) under `action`, then the body.
core::Status claimed_request_write(BooksContext& books, std::string_view request_id,
                                   bool with_submission, std::string_view action,
                                   const WriteBody& body);

// Requires the request's live fulfilment in a view, else INVALID_INPUT.
core::Result<RequestFulfilment> read_request_fulfilment(const core::Json& value);

}  // namespace tavoro::db
