// externalRef texts and the reference families.
#include "db/base/external_ref.hpp"

#include <algorithm>
#include <array>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kBadExternalRef =
    "externalRef is 1 to 100 letters, digits or - _ . / : #";

// The closed set of reference families; each domain looks up its own records.
constexpr std::array<std::string_view, 6> kRefFamilies = {"bill",    "contact", "creditNote",
                                                          "invoice", "item",    "payment"};

// Only ASCII passes, so in an accepted text the byte count compared with the limit is also the
// character count.
bool is_external_ref_char(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || std::string_view("-_./:#").contains(c);
}

}  // namespace

core::Result<std::optional<std::string>> parse_external_ref(std::optional<std::string_view> text) {
  // Absent is a success holding nothing, while a present but blank text trims to empty and is
  // refused below.
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty() || trimmed.size() > kMaxExternalRefChars ||
      !std::ranges::all_of(trimmed, is_external_ref_char)) {
    return std::unexpected(core::invalid_input(kBadExternalRef));
  }
  return std::string(trimmed);
}

bool is_external_ref_family(std::string_view family) {
  // The match is exact, case included: "creditNote" is a family and "creditnote" is not.
  return std::ranges::find(kRefFamilies, family) != kRefFamilies.end();
}

core::Result<std::optional<std::string>> find_by_external_ref(std::string_view family,
                                                              std::string_view reference,
                                                              const ExternalRefLookup& look_up) {
  // Checked before the call, so look_up only ever receives one of the six families.
  if (!is_external_ref_family(family)) {
    return std::unexpected(core::invalid_input("Unknown reference family"));
  }
  std::optional<std::string> id = TAVORO_TRY(look_up(family, reference));
  // No record is a valid answer and skips this check; an id that fails it turns the whole look-up
  // into that error.
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

}  // namespace tavoro::db
