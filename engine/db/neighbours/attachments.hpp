// What the books host needs of the attachment store while the books domain,
// which owns it, has not landed: storing a file against a journal entry and
// loading one back. Until then both answer as a method no command group serves
// ("Unknown database request"), after the host has put the call through the
// dispatcher head's checks like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

struct StoredAttachment {
  std::string id;
  std::optional<std::string> entry_id;
  std::string mime;
  std::int64_t size = 0;
  std::string created_at;
  std::vector<std::uint8_t> bytes;
};

struct NewAttachment {
  std::span<const std::uint8_t> bytes;
  std::string_view mime;
  std::optional<std::string> entry_id;
};

// Checks the file for the area "money" and stores it in a write; the new id.
core::Result<std::string> check_entry_attachment(BooksContext& books,
                                                 const NewAttachment& attachment);

core::Result<StoredAttachment> load_attachment(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
