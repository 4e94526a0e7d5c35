// Business ids and the per-business names derived from them.
#include "core/books_layout.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tavoro::core {

// Plain range comparisons keep this independent of the locale, so an accented or upper-case letter
// is refused.
bool is_business_id(std::string_view text) {
  if (text.size() < kMinBusinessIdChars || text.size() > kMaxBusinessIdChars) return false;
  return std::ranges::all_of(
      text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

Result<BooksLayout> books_layout(std::string_view business_id) {
  // Checked before any name is built, so no folder or lock name ever holds a separator or dot from
  // the caller's text.
  if (!is_business_id(business_id)) return std::unexpected(invalid_input(kInvalidBusinessId));
  const std::string id(business_id);
  return BooksLayout{id, std::string(kBooksRoot), std::string(kBooksRoot) + "/" + id,
                     std::string(kBooksWorkerPrefix) + id, std::string(kBooksLockPrefix) + id};
}

// Undoes the worker name of books_layout. The rest after the prefix is checked again, so the bare
// prefix or one followed by "../x" gives nothing.
std::optional<std::string> business_id_from_worker_name(std::string_view worker_name) {
  if (!worker_name.starts_with(kBooksWorkerPrefix)) return std::nullopt;
  const std::string_view id = worker_name.substr(kBooksWorkerPrefix.size());
  if (!is_business_id(id)) return std::nullopt;
  return std::string(id);
}

// Member names go out in camel case: worker_name becomes "workerName".
Json to_json(const BooksLayout& layout) {
  return Json{{"businessId", layout.business_id},
              {"root", layout.root},
              {"folder", layout.folder},
              {"workerName", layout.worker_name},
              {"lockName", layout.lock_name}};
}

}  // namespace tavoro::core
