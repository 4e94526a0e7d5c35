// Dimension commands: argument reading and replies around the dimension store,
// the save and the dimensions file.
#include "db/books/dimensions/dimension_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/query_records.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/books/dimensions/dimensions_csv.hpp"
#include "db/books/dimensions/save_dimension.hpp"

namespace tavoro::db {
namespace {

// Absent or null lists every dimension.
core::Result<DimensionQuery> read_dimension_query_arg(const core::Json& argument) {
  if (argument.is_null()) return DimensionQuery{};
  return core::read_checked_record<DimensionQuery>(argument);
}

// Listing and exporting share this, so the file holds the dimensions the same argument would list.
core::Result<std::vector<Dimension>> queried_dimensions(BooksContext& books,
                                                        std::span<const core::Json> args) {
  const DimensionQuery query = TAVORO_TRY(read_dimension_query_arg(argument_at(args, 0)));
  // Ids cannot be combined with the other filters. What counts is whether kind or archived was
  // given at all, so archived false beside ids is a combination as well.
  TAVORO_TRY(require_ids_alone(query.ids, query.kind || query.archived, "dimensions",
                               "a kind or an archived state"));
  return list_dimensions(books, query.kind, query.archived, query.ids);
}

core::Json dimension_list_json(std::span<const Dimension> dimensions) {
  core::Json reply = core::Json::array();
  for (const Dimension& dimension : dimensions) reply.push_back(serialize_dimension(dimension));
  return reply;
}

}  // namespace

static core::Result<core::Json> branch_scope_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json>) {
  // No scope and an empty one differ: null means the session is not restricted by branch, while an
  // empty array would be a restriction that names none.
  const std::optional<std::span<const std::string>> scope = session_branch_scope(books);
  if (!scope) return core::Json(nullptr);
  core::Json reply = core::Json::array();
  for (const std::string& id : *scope) reply.push_back(id);
  return reply;
}

static core::Result<core::Json> list_dimensions_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::vector<Dimension> dimensions = TAVORO_TRY(queried_dimensions(books, args));
  return dimension_list_json(dimensions);
}

static core::Result<core::Json> save_dimension_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const SaveDimension input =
      TAVORO_TRY(core::read_checked_record<SaveDimension>(argument_at(args, 0)));
  // The reply is built from what the save returns, not from the input, so the caller sees the
  // trimmed code, the id and the default mark as stored.
  const Dimension saved = TAVORO_TRY(save_dimension(books, input));
  return serialize_dimension(saved);
}

static core::Result<core::Json> import_dimensions_csv_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // Parsing and the header check run before the transaction, so a file that fails either opens no
  // write.
  const std::vector<CsvRecord> records = TAVORO_TRY(read_dimensions_csv(text));
  TAVORO_TRY(check_dimensions_csv_header(records));
  // Filled inside the body, which itself can return just a status, and read once the transaction
  // has succeeded.
  std::vector<Dimension> saved;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // subspan(1) steps over the header and needs at least one record, so it has to stay behind the
    // header check. With a header and three rows, the import gets three.
    saved = TAVORO_TRY(import_dimensions_csv(inner, std::span(records).subspan(1)));
    return {};
  };
  // An error from the import fails the whole write, so a refused file leaves none of its
  // dimensions saved.
  TAVORO_TRY(write_transaction(books, body));
  return dimension_list_json(saved);
}

static core::Result<core::Json> export_dimensions_csv_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json> args) {
  const std::vector<Dimension> dimensions = TAVORO_TRY(queried_dimensions(books, args));
  std::string text = TAVORO_TRY(write_dimensions_csv(dimensions));
  return core::Json(std::move(text));
}

BindingTable dimension_bindings() {
  // Static, so a view of the rows outlives the call. Each name is matched to a body that ignores
  // the method name it is handed.
  static constexpr MethodBinding kBindings[] = {
      {"branchScope", branch_scope_command},
      {"listDimensions", list_dimensions_command},
      {"saveDimension", save_dimension_command},
      {"importDimensionsCsv", import_dimensions_csv_command},
      {"exportDimensionsCsv", export_dimensions_csv_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
