// The access gates of the dispatcher head: the extension guard (reserved
// source references, the public surface of api keys and extensions) and the
// self-service gate with its leaver rule (the eTIMS station gate is the tax
// domain's, in db/tax_links); also two small readers the public surface and
// command bodies share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/hr_links.hpp"

namespace tavoro::db {

// Only workflow runs may mark documents as made from extension records; api
// keys and extensions may call only their surface, with the method's grant, and
// never a method that needs a signed-in person; an api key only its allowed
// methods when the host lists them.
core::Status extension_guard(const BooksContext& books, std::string_view method,
                             std::span<const core::Json> args);

enum class SelfServiceAccess { Read, Write };

// The caller's employee as of the books' today, once the caller is linked to
// one whose access has not ended; else NOT_LINKED or LEAVER_READ_ONLY. May record
// the link a session claims.
core::Result<EmployeeAsOf> check_self_service_access(BooksContext& books, SelfServiceAccess access);

// The leaver rule on its own: a death on or before today ends access; a leaver
// may not write, and reads until the exit date after a death, else until the end
// of February of the year after the exit.
core::Status check_employment_access(const EmployeeAsOf& employee, std::string_view today,
                                     SelfServiceAccess access);

// Absent stays absent; a text is read with core::parse_iso_date.
core::Result<std::optional<std::string>> parse_optional_date(std::optional<std::string_view> text);

}  // namespace tavoro::db
