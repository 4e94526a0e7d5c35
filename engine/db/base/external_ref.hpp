// The externalRef of records made from outside the interface: its text rule, the
// six reference families with their tables (a closed mapping, the only source of
// those table names) and the look-up of a record by its reference.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxExternalRefChars = 100;

// Absent gives none. A text is trimmed of white space and must then be 1 to 100
// ASCII letters, digits or - _ . / : #, else INVALID_INPUT
// "externalRef is 1 to 100 letters, digits or - _ . / : #".
core::Result<std::optional<std::string>> parse_external_ref(std::optional<std::string_view> text);

// The table holding the records of a family, or none outside the six.
std::optional<std::string_view> external_ref_table(std::string_view family);

// The fixed statement "SELECT id FROM {table} WHERE external_ref=?" of a family;
// INVALID_INPUT "Unknown reference family" outside the six.
core::Result<std::string_view> external_ref_query(std::string_view family);

// Runs one of those fixed statements with the reference as its one bound
// parameter: the text of the first row's id, none without a row, or the storage
// error. A stored id that is not text is to be reported as an invalid identifier.
using ExternalRefQuery = std::function<core::Result<std::optional<std::string>>(
    std::string_view sql, std::string_view reference)>;

// The id of the family's record made with the reference, or none. The id read
// must be a valid identifier.
core::Result<std::optional<std::string>> find_by_external_ref(std::string_view family,
                                                              std::string_view reference,
                                                              const ExternalRefQuery& run_query);

}  // namespace tavoro::db
