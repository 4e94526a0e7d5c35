// The HR rules every HR and payroll computation uses: the company's country
// pack (the Kenyan one for a company on "ke", the empty pack otherwise) with the
// owner's overrides of the HR settings applied, worked out afresh on each call.
// Saving the settings refuses an override that cannot be applied; one stored
// before that check stops every reader with a message naming it and where it
// is changed, until the settings are saved without it.
#pragma once

#include <memory>
#include <span>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/settings.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

// Reads the book only. Each override must be a whole Override with a note,
// must not touch a "verified" flag, must reach a place the pack's JSON form
// already has, and the result must read back as a pack whose rest-day interval
// and overtime rates are in range; each failure is INVALID_INPUT with its own
// message, the first bad override deciding.
core::Result<pack_ke::HrPack> effective_hr_pack(BooksContext& books);

// Whether the overrides, applied in order to the company's pack, give rules
// every reader can use; INVALID_INPUT naming the first override that does not.
core::Status check_pack_overrides(BooksContext& books, std::span<const Override> overrides);

// The same rules without a copy, for readers asked once per employee of a pay
// run: worked out again only when the company record or the stored HR settings
// differ from those of the last call on this book.
core::Result<std::shared_ptr<const pack_ke::HrPack>> shared_effective_hr_pack(BooksContext& books);

}  // namespace tavoro::db
