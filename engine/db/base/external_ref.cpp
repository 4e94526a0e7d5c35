// externalRef texts and the reference families. Table names and statements come
// only from the family table below; the reference itself is always bound.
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

struct RefFamily {
  std::string_view family;
  std::string_view table;
  std::string_view query;
};

constexpr std::array<RefFamily, 6> kRefFamilies = {{
    {"bill", "bills", "SELECT id FROM bills WHERE external_ref=?"},
    {"contact", "contacts", "SELECT id FROM contacts WHERE external_ref=?"},
    {"creditNote", "credit_notes", "SELECT id FROM credit_notes WHERE external_ref=?"},
    {"invoice", "invoices", "SELECT id FROM invoices WHERE external_ref=?"},
    {"item", "stock_items", "SELECT id FROM stock_items WHERE external_ref=?"},
    {"payment", "invoice_payments", "SELECT id FROM invoice_payments WHERE external_ref=?"},
}};

const RefFamily* find_family(std::string_view family) {
  const auto* found = std::ranges::find(kRefFamilies, family, &RefFamily::family);
  return found == kRefFamilies.end() ? nullptr : found;
}

bool is_external_ref_char(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || std::string_view("-_./:#").contains(c);
}

}  // namespace

core::Result<std::optional<std::string>> parse_external_ref(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty() || trimmed.size() > kMaxExternalRefChars ||
      !std::ranges::all_of(trimmed, is_external_ref_char)) {
    return std::unexpected(core::invalid_input(kBadExternalRef));
  }
  return std::string(trimmed);
}

std::optional<std::string_view> external_ref_table(std::string_view family) {
  const RefFamily* found = find_family(family);
  if (found == nullptr) return std::nullopt;
  return found->table;
}

core::Result<std::string_view> external_ref_query(std::string_view family) {
  const RefFamily* found = find_family(family);
  if (found == nullptr) return std::unexpected(core::invalid_input("Unknown reference family"));
  return found->query;
}

core::Result<std::optional<std::string>> find_by_external_ref(std::string_view family,
                                                              std::string_view reference,
                                                              const ExternalRefQuery& run_query) {
  const std::string_view sql = TAVORO_TRY(external_ref_query(family));
  std::optional<std::string> id = TAVORO_TRY(run_query(sql, reference));
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

}  // namespace tavoro::db
