// The externalRef of records made from outside the interface: its text rule, the
// six reference families and the look-up of a record by its reference, which
// the domain keeping each family answers.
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

// One of the six families: bill, contact, creditNote, invoice, item, payment.
bool is_external_ref_family(std::string_view family);

// The id of a family's record made with the reference, or none, as the domain
// that keeps that family answers it (a storage failure passes through).
using ExternalRefLookup = std::function<core::Result<std::optional<std::string>>(
    std::string_view family, std::string_view reference)>;

// The id of the family's record made with the reference, or none; INVALID_INPUT
// "Unknown reference family" outside the six. The id read must be a valid
// identifier.
core::Result<std::optional<std::string>> find_by_external_ref(std::string_view family,
                                                              std::string_view reference,
                                                              const ExternalRefLookup& look_up);

}  // namespace tavoro::db
