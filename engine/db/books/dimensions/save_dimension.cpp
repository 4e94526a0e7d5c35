// The dimension save: its checks and writes, all inside one write transaction.
#include "db/books/dimensions/save_dimension.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditDimensionSave{"dimension.save", kAuditOpen};

// These checks need nothing of the stored dimension and come before any write.
core::Status check_dimension_save_input(BooksContext& books, const SaveDimension& input) {
  // Branches are also the stock locations, which work without the module.
  if (input.kind != DimensionKind::Branch) TAVORO_TRY(feature_enabled(books, "dimensions"));
  TAVORO_TRY(check_required_text(input.code, kMaxDimensionCodeBytes, kEnterDimensionCode));
  TAVORO_TRY(check_required_text(input.name, kMaxDimensionNameBytes, kEnterDimensionName));
  // A flag left out counts as false here, so a department or project can be saved without naming
  // it.
  if (input.is_default.value_or(false) && input.kind != DimensionKind::Branch) {
    return std::unexpected(core::invalid_input(kOnlyBranchDefault));
  }
  return {};
}

// Leaving out the dimension's own id lets it be saved again under the code it has. Codes are
// unique within a kind only, so a branch and a project may share one, and archived dimensions keep
// theirs taken.
core::Status check_dimension_code_free(BooksContext& books, DimensionKind kind,
                                       const std::string& code, const std::string& id) {
  const SqlValue taken = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM dimensions WHERE kind=? AND code=? AND id<>?",
                   {std::string(dimension_kind_word(kind)), code, id}));
  if (std::holds_alternative<std::monostate>(taken)) return {};
  return std::unexpected(core::invalid_input(kDimensionCodeUsed));
}

core::Result<Dimension> write_dimension_row(BooksContext& books, const SaveDimension& input) {
  TAVORO_TRY(check_dimension_save_input(books, input));
  std::string id;
  std::optional<Dimension> stored;
  if (input.id) {
    id = *input.id;
    // An id with no row is not an error: stored stays empty, and the insert below creates the
    // dimension under that id.
    stored = TAVORO_TRY(find_dimension(books, id));
    // The update part of the write below doesn't set the kind, so without this check a changed
    // kind would be dropped without a word.
    if (stored && stored->kind != input.kind) {
      return std::unexpected(core::invalid_input(kDimensionKindKept));
    }
  } else {
    id = TAVORO_TRY(new_id(books));
  }
  // Trimmed before the check for a free code, so " HQ " and HQ count as the same code.
  const std::string code(trim_white_space(input.code));
  const std::string name(trim_white_space(input.name));
  TAVORO_TRY(check_dimension_code_free(books, input.kind, code, id));

  // A flag left out keeps the stored value, or is false for a new dimension.
  const bool archived = input.archived.value_or(stored && stored->archived);
  const bool wants_default = input.is_default.value_or(stored && stored->is_default);
  // Archiving wins over the default mark: a save asking for both stores an archived branch without
  // it.
  const bool is_default = wants_default && !archived;
  // The old mark is cleared before the row is written, so no two rows hold it at once. This clears
  // the dimension's own mark too, and the write sets it again.
  if (is_default) {
    TAVORO_TRY(
        sql_execute(books.connection, "UPDATE dimensions SET is_default=0 WHERE is_default=1"));
  }
  const std::string_view kind_word = dimension_kind_word(input.kind);
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO dimensions(id,kind,code,name,archived,is_default) "
                         "VALUES(?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET code=excluded.code,"
                         "name=excluded.name,archived=excluded.archived,is_default=excluded."
                         "is_default",
                         {id, std::string(kind_word), code, name, std::int64_t{archived ? 1 : 0},
                          std::int64_t{is_default ? 1 : 0}}));
  // Archiving the default HQ while WEST is active moves the mark to WEST. A mark that is still
  // there is left alone, and when every branch is archived the inner query finds none and nothing
  // is marked.
  if (input.kind == DimensionKind::Branch) {
    // The first branch of a book, or a branch save that took the mark away,
    // leaves documents without a branch somewhere to fall into.
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE dimensions SET is_default=1 WHERE id=(SELECT id FROM dimensions WHERE "
        "kind='branch' AND archived=0 ORDER BY code,id LIMIT 1) AND NOT EXISTS(SELECT 1 FROM "
        "dimensions WHERE is_default=1)"));
  }
  const core::Json detail = {{"id", id}, {"kind", kind_word}, {"archived", archived}};
  TAVORO_TRY(write_audit_log(books, kAuditDimensionSave, detail));
  // Read again because the update above may have marked this very row: a first branch saved with
  // isDefault false is answered as the default.
  std::optional<Dimension> saved = TAVORO_TRY(find_dimension(books, id));
  if (!saved) return std::unexpected(core::storage_error());
  return std::move(*saved);
}

}  // namespace

core::Result<Dimension> save_dimension(BooksContext& books, const SaveDimension& input) {
  Dimension saved;
  // The body can only answer a status, so the dimension is handed out through saved, which is
  // returned only once the transaction has succeeded.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(write_dimension_row(inner, input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return saved;
}

}  // namespace tavoro::db
