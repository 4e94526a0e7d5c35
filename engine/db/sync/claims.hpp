// Document claims of device sync as the write transaction needs them: after a
// claim is written, the stored status of claimed documents that derive it from
// their ledger rows is brought up to date.
#pragma once

#include <span>
#include <string>

#include "core/error.hpp"

namespace tavoro::db {

struct BooksContext;

// Re-derives the status of each claimed leave request and shift swap from its
// ledger and decision rows, ignoring rows of lost claims; other kinds are left
// as they are. Neither kind is in the book yet, so for now nothing is touched.
core::Status refresh_claimed_documents(BooksContext& ctx, std::span<const std::string> docs);

}  // namespace tavoro::db
