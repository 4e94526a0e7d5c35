// A file HR hands to the interface: a people file opened, a letter or contract
// written. The engine keeps the bytes and the type the uploader declared; it
// never decides how they are shown (see db/books/attachments/attachment_view).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct HrFile {
  std::string name;
  std::string mime;
  std::vector<std::uint8_t> bytes;

  bool operator==(const HrFile&) const = default;
};

// {name, mime, bytes}, the bytes as an array of numbers 0 to 255.
core::Json serialize_hr_file(const HrFile& file);

// A name the user's system may save under, made from a title or an id: path
// separators and control characters become "-", runs of dots shrink to one,
// and leading dots and spaces go, so the name can never climb out of a folder
// or hide itself. Nothing usable left gives `fallback`.
std::string safe_file_name(std::string_view text, std::string_view fallback = "document");

// "review-amina-otieno-2026" of "review" and "Amina Otieno 2026": the text in
// lower-case ASCII letters and digits, every other character one dash, dashes
// at the ends dropped; the prefix alone (with its dash) when nothing is left.
std::string file_name_slug(std::string_view prefix, std::string_view text);

// A printed HR document: the title and the lines in the HR letter layout, named
// after the stem (cleaned) with ".pdf". Same text, same bytes.
HrFile hr_pdf_file(std::string_view stem, std::string_view title,
                   std::span<const std::string> lines);

// The stored file under that name (cleaned): NOT_FOUND "File not found" when the
// attachment is gone. The HR and branch rules of the store apply first.
core::Result<HrFile> read_document_file(BooksContext& books, std::string_view attachment_id,
                                        std::string_view file_name);

// The argument of addHrAttachment: {mime, bytes} or the two values in order.
struct HrAttachmentInput {
  std::string mime;
  std::vector<std::uint8_t> bytes;
};

core::Result<HrAttachmentInput> read_hr_attachment_input(const core::Json& argument);

// Stores the file as a people file (scope hr) under the type it was declared
// with; the store's size, emptiness and type rules apply. The new id.
core::Result<std::string> store_hr_attachment(BooksContext& books, const HrAttachmentInput& input);

}  // namespace tavoro::db
