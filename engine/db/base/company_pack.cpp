/*
 * Reads the company record's text from meta and hands back only its packId, keeping a missing
 * record apart from a damaged one.
 */
#include "db/base/company_pack.hpp"

#include <nlohmann/json.hpp>

#include "core/damaged_record.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::optional<std::string>> company_pack_id(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, kCompanyMetaKey));
  if (!text) return std::nullopt;
  const core::Json company = core::parse_json(*text);
  // Only an object is searched. For other JSON end() is a mere filler, and the is_object test
  // below comes first so that it is not dereferenced.
  const auto pack = company.is_object() ? company.find("packId") : company.end();
  if (!company.is_object() || pack == company.end() || !pack->is_string()) {
    return std::unexpected(core::damaged_record(kCompanyRecordName));
  }
  return pack->get_ref<const std::string&>();
}

}  // namespace tavoro::db
