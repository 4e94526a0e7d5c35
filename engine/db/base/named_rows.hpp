// The narrow form of a list read: given `ids`, a list answers the rows of
// those ids alone, each found by its key, in the list's own order and shape.
// A change's planning, its checks and its undo read what they name this way,
// so their cost follows the change and not the size of the list.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// The argument of a list that reads no argument of its own but its ids:
// {"ids": [...]} for those rows alone, anything else for the whole list. What
// else a caller passes is left unread, as these lists always left it (the home
// asks for the repeating invoices with {"today"}).
core::Result<std::optional<std::vector<std::string>>> read_named_ids(const core::Json& argument);

// The ids bound as one JSON text, for `id IN (SELECT value FROM json_each(?))`.
core::Result<SqlValue> named_ids_param(std::span<const std::string> ids);

// Appends " WHERE <column> IN (the ids)" to a list's statement, and the ids
// to its parameters, for a list read narrowed to those ids.
core::Status where_id_in(std::string& sql, std::vector<SqlValue>& params, std::string_view column,
                         std::span<const std::string> ids);

// INVALID_INPUT "Give the <records>' ids or <filter>, not both" when a list is
// given its ids and one of the filters that select rows of their own.
core::Status require_ids_alone(const std::optional<std::vector<std::string>>& ids,
                               bool other_filter, std::string_view records,
                               std::string_view filter);

}  // namespace tavoro::db
