/*
 * Builds, reads and stores the files HR works with, and makes names for them. hr_pdf_file and
 * read_document_file both end in an HrFile whose name went through safe_file_name, and
 * serialize_hr_file turns such a file into the reply. Going in, read_hr_attachment_input checks
 * the argument and store_hr_attachment passes it to the attachment store in the HR scope.
 * file_name_slug only builds text for a name.
 */
#include "db/hr/documents/hr_file.hpp"

#include <nlohmann/json.hpp>

#include <optional>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/text_pdf.hpp"
#include "db/books/attachments/attachment_commands.hpp"
#include "db/books/attachments/attachment_store.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<HrAttachmentInput>) {
  using R = HrAttachmentInput;
  return core::list_fields(core::member<&R::mime, core::as_text>("mime"),
                           core::member<&R::bytes, as_file_bytes>("bytes"));
}

core::Json serialize_hr_file(const HrFile& file) {
  core::Json bytes = core::Json::array();
  // Reserving one slot a byte spares regrowing the array while a large file is copied in.
  bytes.get_ref<core::Json::array_t&>().reserve(file.bytes.size());
  for (const std::uint8_t byte : file.bytes) bytes.push_back(byte);
  core::Json reply = core::Json::object();
  reply["name"] = file.name;
  reply["mime"] = file.mime;
  reply["bytes"] = std::move(bytes);
  return reply;
}

// "José K" gives "jos--k" after the prefix: é is two bytes, the first adding a dash and the second
// nothing, and the space adds another. Runs of dashes inside are kept.
std::string file_name_slug(std::string_view prefix, std::string_view text) {
  std::string slug;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') {
      slug += static_cast<char>(byte - 'A' + 'a');
    } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      slug += c;
    } else if (byte < 0x80 || byte >= 0xC0) {
      // One dash per character: a character outside ASCII is one lead byte
      // and its continuation bytes, which add nothing.
      slug += '-';
    }
  }
  const std::string head = std::string(prefix) + "-";
  const std::size_t first = slug.find_first_not_of('-');
  if (first == std::string::npos) return head;
  const std::size_t last = slug.find_last_not_of('-');
  return head + slug.substr(first, last - first + 1);
}

// "../a/b..pdf" becomes "-a-b.pdf": both leading dots are dropped, the slashes turn to dashes and
// the second dot of the pair is skipped.
std::string safe_file_name(std::string_view text, std::string_view fallback) {
  std::string name;
  name.reserve(text.size());
  for (const char c : text) {
    // Unsigned, because a signed char would make every byte of a non-ASCII letter negative and so
    // pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    const bool separator = c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    const char kept = separator ? '-' : c;
    if (kept == '.' && !name.empty() && name.back() == '.') continue;
    if ((kept == '.' || kept == ' ') && name.empty()) continue;
    name.push_back(kept);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // The fallback is returned as given, without this cleaning.
  return name.empty() ? std::string(fallback) : name;
}

HrFile hr_pdf_file(std::string_view stem, std::string_view title,
                   std::span<const std::string> lines) {
  const std::string pdf = core::write_text_pdf(title, lines, core::LETTER_LAYOUT);
  // The ending is added after cleaning, so a blank stem still gives "document.pdf".
  return HrFile{.name = safe_file_name(stem) + ".pdf",
                .mime = "application/pdf",
                .bytes = std::vector<std::uint8_t>(pdf.begin(), pdf.end())};
}

core::Result<HrFile> read_document_file(BooksContext& books, std::string_view attachment_id,
                                        std::string_view file_name) {
  std::optional<StoredAttachment> stored = TAVORO_TRY(load_attachment(books, attachment_id));
  if (!stored) return std::unexpected(core::not_found("File not found"));
  return HrFile{.name = safe_file_name(file_name),
                .mime = std::move(stored->meta.mime),
                .bytes = std::move(stored->bytes)};
}

core::Result<HrAttachmentInput> read_hr_attachment_input(const core::Json& argument) {
  return core::read_checked_record<HrAttachmentInput>(argument);
}

core::Result<std::string> store_hr_attachment(BooksContext& books, const HrAttachmentInput& input) {
  return store_attachment(
      books, NewAttachment{.bytes = input.bytes, .mime = input.mime, .entry_id = std::nullopt},
      AttachmentScope::Hr);
}

}  // namespace tavoro::db
