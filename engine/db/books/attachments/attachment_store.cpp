// Storing, linking, loading, listing and deleting attachments.
#include "db/books/attachments/attachment_store.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/attachments/attachment_access.hpp"
#include "db/books/attachments/attachment_view.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {
namespace {

// Keeps uploaded files as blobs in the attachments table and guards the changes made to them.
// Storing, linking and deleting each run as one body under write_transaction, so the checks and
// the write they protect see the same state; a body must use the inner context it is handed. A
// file is tied to at most one journal entry through entry_id, and the entries touched by a change
// go through load_entry_date first. Loading a file checks HR access and then branches before it
// fetches any bytes. The serializers at the end build the JSON for listing and for serving.
constexpr std::string_view kEmptyFile = "The file is empty";
constexpr std::string_view kUnknownFileType = "Unknown file type";
constexpr std::string_view kPeopleFile = "This file belongs to a people record";
constexpr std::string_view kAttachmentNotFound = "Attachment not found";

SqlValue text_value(std::string_view text) {
  return SqlValue(std::string(text));
}

core::Status refuse_attachment(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// An entry without lines is refused, because running over no rows would otherwise pass without
// having proved any branch. Lines in b1 and b2 fail for a member limited to b1.
core::Status check_entry_lines_in_scope(BooksContext& books, std::string_view entry_id) {
  bool any_line = false;
  const auto in_scope = [&](RowMap&& row) -> core::Result<RowFlow> {
    any_line = true;
    const std::optional<std::string> branch_id = TAVORO_TRY(row_text(row, "branch_id"));
    if (!branch_in_scope(books, branch_id)) {
      return std::unexpected(core::branch_forbidden());
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, "SELECT branch_id FROM entry_lines WHERE entry_id=?",
                            {text_value(entry_id)}, in_scope));
  if (!any_line) return std::unexpected(core::branch_forbidden());
  return {};
}

core::Status check_upload(const NewAttachment& upload) {
  if (upload.bytes.empty()) return refuse_attachment(kEmptyFile);
  if (upload.bytes.size() > kMaxAttachmentBytes) {
    return refuse_attachment("Attachments can be at most " + std::to_string(kMaxAttachmentBytes) +
                             " bytes");
  }
  if (!is_media_type(upload.mime)) return refuse_attachment(kUnknownFileType);
  return {};
}

// Keeps two cases apart: an unknown file is an error, while a known file tied to no entry gives an
// empty optional.
core::Result<std::optional<std::string>> stored_entry_of(BooksContext& books,
                                                         std::string_view attachment_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT entry_id FROM attachments WHERE id=?",
                                 {text_value(attachment_id)}));
  if (!row) return std::unexpected(core::invalid_input(kAttachmentNotFound));
  return row_text(*row, "entry_id");
}

core::Result<AttachmentMeta> read_meta_row(const RowMap& row) {
  AttachmentMeta meta;
  meta.id = TAVORO_TRY(row_str(row, "id"));
  meta.entry_id = TAVORO_TRY(row_text(row, "entry_id"));
  meta.mime = TAVORO_TRY(row_str(row, "mime"));
  meta.size = TAVORO_TRY(row_int(row, "size"));
  meta.created_at = TAVORO_TRY(row_str(row, "created_at"));
  return meta;
}

}  // namespace

// Splits at the first slash and accepts bare types only. "image/svg+xml" gives "image" and
// "svg+xml" and passes; "text/plain; charset=utf-8" fails on the semicolon, and a second slash
// fails as a subtype character. The part before the slash takes letters alone, so a digit or
// hyphen there is refused.
bool is_media_type(std::string_view mime) {
  if (mime.size() > kMaxMediaTypeBytes) return false;
  const std::size_t slash = mime.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = mime.substr(0, slash);
  const std::string_view subtype = mime.substr(slash + 1);
  const auto subtype_char = [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '+' || c == '-';
  };
  return !type.empty() && !subtype.empty() && std::ranges::all_of(type, is_ascii_letter) &&
         std::ranges::all_of(subtype, subtype_char);
}

core::Result<std::string> store_attachment(BooksContext& books, const NewAttachment& upload,
                                           AttachmentScope scope) {
  TAVORO_TRY(check_upload(upload));
  std::string id;
  // The entry's lock and scope are read inside the write, where a second writer
  // cannot change them before the file is tied to the entry.
  const WriteBody insert = [&](BooksContext& inner) -> core::Status {
    if (upload.entry_id) TAVORO_TRY(load_entry_date(inner, *upload.entry_id));
    std::optional<std::string> branch;
    // People files skip this and keep a null branch. A money file from an unlimited session has a
    // null branch too, which the file half of the branch query ignores, so its entry's lines and
    // its bills decide who reaches it.
    if (scope == AttachmentScope::Money && session_branch_scope(inner)) {
      if (upload.entry_id) TAVORO_TRY(check_entry_lines_in_scope(inner, *upload.entry_id));
      branch = TAVORO_TRY(DocumentBranchDefault().get(inner));
    }
    id = TAVORO_TRY(new_id(inner));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // The word "hr" written here is the one attachment_is_hr and the linking query compare with; a
    // different spelling would let people files pass as money files.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO attachments(id,entry_id,mime,bytes,created_at,scope,branch_id) "
        "VALUES(?,?,?,?,?,?,?)",
        {SqlValue(id), sql_optional_text(upload.entry_id), text_value(upload.mime),
         SqlValue(Blob(upload.bytes.begin(), upload.bytes.end())), SqlValue(now),
         text_value(scope == AttachmentScope::Money ? "money" : "hr"), sql_optional_text(branch)}));
    return {};
  };
  TAVORO_TRY(write_transaction(books, insert));
  return id;
}

// Stores the file as well as checking it, and fixes the scope to money.
core::Result<std::string> check_entry_attachment(BooksContext& books, const NewAttachment& upload) {
  return store_attachment(books, upload, AttachmentScope::Money);
}

// Ties the file to entry_id, replacing a link it may already have. Moving a file from entry A to
// entry B loads B and then A, and a failure for either leaves the link as it was.
core::Status check_attachment_access(BooksContext& books, std::string_view attachment_id,
                                     std::string_view entry_id) {
  const WriteBody link = [&](BooksContext& inner) -> core::Status {
    // The evidence's own sentence before the people file's: it says what to do.
    TAVORO_TRY(check_signed_contract_kept(inner, attachment_id));
    const SqlValue people_file = TAVORO_TRY(
        query_scalar(inner.connection, "SELECT 1 FROM attachments WHERE id=? AND scope='hr'",
                     {text_value(attachment_id)}));
    if (!std::holds_alternative<std::monostate>(people_file)) {
      return refuse_attachment(kPeopleFile);
    }
    // A money file can still be named by an employee document or a leave request, so the HR check
    // is needed even after people files are refused.
    TAVORO_TRY(check_hr_attachment_access(inner, attachment_id, AttachmentAccess::Change));
    TAVORO_TRY(load_entry_date(inner, entry_id));
    // Also catches an unknown file: without this the UPDATE would match no row and still report
    // success.
    const std::optional<std::string> current = TAVORO_TRY(stored_entry_of(inner, attachment_id));
    if (current) TAVORO_TRY(load_entry_date(inner, *current));
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE attachments SET entry_id=? WHERE id=?",
                           {text_value(entry_id), text_value(attachment_id)}));
    return {};
  };
  return write_transaction(books, link);
}

core::Result<std::optional<StoredAttachment>> load_attachment(BooksContext& books,
                                                              std::string_view id) {
  TAVORO_TRY(check_hr_attachment_access(books, id, AttachmentAccess::Read));
  TAVORO_TRY(check_attachment_branch(books, id));
  std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT *,length(bytes) AS size FROM attachments WHERE id=?",
      {text_value(id)}));
  if (!row) return std::optional<StoredAttachment>();
  // The pointer leads into row, so the blob can be moved out instead of copied, and row must stay
  // alive until the return. A value that is not a blob is reported as a storage error.
  const auto stored = row->find("bytes");
  auto* bytes = stored == row->end() ? nullptr : std::get_if<Blob>(&stored->second);
  if (bytes == nullptr) return std::unexpected(core::storage_error());
  AttachmentMeta meta = TAVORO_TRY(read_meta_row(*row));
  return StoredAttachment{std::move(meta), std::move(*bytes)};
}

core::Result<std::vector<AttachmentMeta>> list_attachments(BooksContext& books,
                                                           std::string_view entry_id) {
  std::vector<AttachmentMeta> files;
  const auto add = [&files](RowMap&& row) -> core::Result<RowFlow> {
    AttachmentMeta meta = TAVORO_TRY(read_meta_row(row));
    files.push_back(std::move(meta));
    return RowFlow::Continue;
  };
  // Only the length is fetched, not the contents. Files with the same creation time fall back to
  // rowid, which keeps their order stable. An entry without files gives an empty list.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id,entry_id,mime,length(bytes) AS size,created_at FROM "
                            "attachments WHERE entry_id=? ORDER BY created_at,rowid",
                            {text_value(entry_id)}, add));
  return files;
}

core::Status delete_attachment(BooksContext& books, std::string_view id) {
  const WriteBody remove = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_hr_attachment_access(inner, id, AttachmentAccess::Change));
    TAVORO_TRY(check_attachment_branch(inner, id));
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        inner.connection, "SELECT entry_id FROM attachments WHERE id=?", {text_value(id)}));
    // Deleting an unknown id succeeds, unlike linking one, so a repeated delete does not fail
    // here.
    if (!row) return {};
    const std::optional<std::string> entry = TAVORO_TRY(row_text(*row, "entry_id"));
    if (entry) TAVORO_TRY(load_entry_date(inner, *entry));
    TAVORO_TRY(
        sql_execute(inner.connection, "DELETE FROM attachments WHERE id=?", {text_value(id)}));
    return {};
  };
  return write_transaction(books, remove);
}

core::Json serialize_attachment_meta(const AttachmentMeta& meta) {
  core::Json json = core::Json::object();
  json["id"] = meta.id;
  json["entryId"] = meta.entry_id ? core::Json(*meta.entry_id) : core::Json(nullptr);
  json["mime"] = meta.mime;
  json["size"] = meta.size;
  json["createdAt"] = meta.created_at;
  return json;
}

core::Json serialize_served_attachment_meta(const StoredAttachment& file) {
  core::Json json = serialize_attachment_meta(file.meta);
  // The view depends on the bytes as well as the declared type, so these two fields are added only
  // where the contents are loaded; listings leave them out.
  const AttachmentView view = attachment_view(file.meta.mime, file.bytes);
  json["disposition"] = disposition_word(view.disposition);
  json["contentType"] = view.content_type;
  return json;
}

}  // namespace tavoro::db
