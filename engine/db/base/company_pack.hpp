// The company record's pack id, read below the domains: the HR rules and the
// module switches pick their defaults by it, and neither may reach the books
// domain that owns the rest of the record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kCompanyMetaKey = "company";
// How a damaged record is named to the user.
inline constexpr std::string_view kCompanyRecordName = "company record";

// `packId` of the company record kept under the meta key "company"; none while
// the book has no record. A stored text that is not a JSON object with a text
// packId fails naming the damaged company record, as read_company does.
core::Result<std::optional<std::string>> company_pack_id(BooksContext& books);

}  // namespace tavoro::db
