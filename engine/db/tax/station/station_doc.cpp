// The station reads outbox rows as the outbox hands them out (EtimsDoc), so
// what it fingerprints is what every signing side reads.
#include "db/tax/station/station_doc.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

core::Result<core::Json> station_etims_doc(BooksContext& books, std::string_view doc_id) {
  const EtimsDoc doc = TAVORO_TRY(get_etims_doc(books, doc_id));
  return serialize_etims_doc(doc);
}

core::Result<std::string> etims_doc_content_digest(const core::Json& doc) {
  const auto member = [&doc](std::string_view key) {
    const auto found = doc.find(std::string(key));
    return found == doc.end() ? core::Json(nullptr) : *found;
  };
  const core::Json content{{"kind", member("kind")},
                           {"originalRef", member("originalRef")},
                           {"input", member("payload")}};
  const std::string text = TAVORO_TRY(compact_json_text(content));
  return core::to_hex_lower(core::sha256(text));
}

}  // namespace tavoro::db
