// Business ids and the names a business's books go by on a device: the folder
// under the books root, the engine worker's name and the lock that keeps the
// books open in one place at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMinBusinessIdChars = 8;
inline constexpr std::size_t kMaxBusinessIdChars = 32;
inline constexpr std::string_view kInvalidBusinessId = "Choose a valid business and try again.";
inline constexpr std::string_view kBooksRoot = "tavoro-books";
inline constexpr std::string_view kBooksWorkerPrefix = "tavoro-books-worker:";
inline constexpr std::string_view kBooksLockPrefix = "tavoro-books-lock:";

// 8 to 32 characters, each a lower-case ASCII letter or an ASCII digit. Such an
// id is also a safe folder name on every system the books may live on: no
// separator, no dot, no reserved device name (those are all shorter).
bool is_business_id(std::string_view text);

struct BooksLayout {
  std::string business_id;
  std::string root;         // the folder holding every business's books
  std::string folder;       // root, "/" and the business id
  std::string worker_name;  // the engine worker that serves these books
  std::string lock_name;    // held while the books are open or being removed
};

// INVALID_INPUT kInvalidBusinessId for a text that is not a business id.
Result<BooksLayout> books_layout(std::string_view business_id);

// The business a worker name of books_layout serves; nothing for any other name.
std::optional<std::string> business_id_from_worker_name(std::string_view worker_name);

Json to_json(const BooksLayout& layout);

}  // namespace tavoro::core
