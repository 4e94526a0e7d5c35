// Reading the pack of the company record.
#include "db/neighbours/books_company.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/store.hpp"

namespace tavoro::db {

// A missing record gives an empty optional and no error, so callers can tell a book without a
// company from a damaged record.
core::Result<std::optional<std::string>> company_pack_id(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, "company"));
  if (!text) return std::nullopt;
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // test turns into an error.
  const core::Json company = core::Json::parse(*text, nullptr, false);
  if (company.is_discarded() || !company.is_object()) {
    return std::unexpected(storage_error());
  }
  const auto pack = company.find("packId");
  if (pack == company.end() || !pack->is_string()) {
    return std::unexpected(storage_error());
  }
  return pack->get_ref<const std::string&>();
}

}  // namespace tavoro::db
