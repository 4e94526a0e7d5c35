// The attachment store: files kept in the book itself, money files that back
// journal entries (scope money) and people files (scope hr). A file is checked
// once, when it is stored; linking moves only the entry it backs, and never out
// of or into a locked period. Every change is one statement in its own write
// transaction, nested inside the caller's write when there is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/request_limits.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxMediaTypeBytes = 128;

enum class AttachmentScope : std::uint8_t { Money, Hr };

struct AttachmentMeta {
  std::string id;
  std::optional<std::string> entry_id;
  std::string mime;
  std::int64_t size = 0;
  std::string created_at;

  bool operator==(const AttachmentMeta&) const = default;
};

struct StoredAttachment {
  AttachmentMeta meta;
  std::vector<std::uint8_t> bytes;
};

struct NewAttachment {
  std::span<const std::uint8_t> bytes;
  std::string_view mime;
  std::optional<std::string> entry_id;
};

// A type, "/" and a subtype, at most 128 bytes: the type of ASCII letters, the
// subtype of ASCII letters, digits, ".", "+" and "-", neither empty.
bool is_media_type(std::string_view mime);

// Checks and stores one file; the new id. In order: "The file is empty",
// "Attachments can be at most 1572864 bytes", "Unknown file type" (all
// INVALID_INPUT); with an entry, "Entry not found" or PERIOD_LOCKED; for a money
// file of a member limited to some branches, every line of the entry on one of
// the member's branches (BRANCH_FORBIDDEN, an entry without lines too), and the
// file stamped with the member's branch. No audit event.
core::Result<std::string> store_attachment(BooksContext& books, const NewAttachment& upload,
                                           AttachmentScope scope);

// store_attachment for a money file.
core::Result<std::string> check_entry_attachment(BooksContext& books, const NewAttachment& upload);

// Links a stored file to an entry, in order: a people file is INVALID_INPUT
// "This file belongs to a people record"; the HR rules for a change; the entry
// must exist and be open; "Attachment not found"; a file already on an entry
// leaves it only when that entry is open too. No audit event.
core::Status check_attachment_access(BooksContext& books, std::string_view attachment_id,
                                     std::string_view entry_id);

// The file after the HR rules for reading and the caller's branch scope; none
// when there is no such file.
core::Result<std::optional<StoredAttachment>> load_attachment(BooksContext& books,
                                                              std::string_view id);

// The files of an entry, oldest first, those of one instant in the order they
// were stored. Sizes come from the store; the bytes are never read.
core::Result<std::vector<AttachmentMeta>> list_attachments(BooksContext& books,
                                                           std::string_view entry_id);

// Deletes a file after the HR rules for a change, the branch scope and, for a
// linked file, the lock of its entry. An unknown id deletes nothing.
core::Status delete_attachment(BooksContext& books, std::string_view id);

// {id, entryId (or null), mime, size, createdAt}.
core::Json serialize_attachment_meta(const AttachmentMeta& meta);

// The meta of a file served for viewing, followed by how to show it:
// disposition ("inline" or "attachment") and contentType (see attachment_view).
core::Json serialize_served_attachment_meta(const StoredAttachment& file);

}  // namespace tavoro::db
