// Where received goods are held: a location is a branch dimension, so the
// branch of a purchase's dims is its stock location. The stock domain sits
// below the books, so the dimension and branch-scope checks the books make of
// every document are made here with the same SQL over the dimensions table.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

core::Status check_dimension_kind(BooksContext& books, const std::optional<std::string>& id,
                                  std::string_view kind) {
  if (!id) return {};
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM dimensions WHERE id=? AND kind=?",
                              {*id, std::string(kind)}));
  if (std::holds_alternative<std::monostate>(found)) {
    return std::unexpected(core::invalid_input(kChooseLocationDimensions));
  }
  return {};
}

core::Result<std::optional<std::string>> first_id(BooksContext& books, std::string_view sql,
                                                  SqlParams params = {}) {
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, sql, params));
  if (std::holds_alternative<std::monostate>(found)) return std::nullopt;
  if (const auto* id = std::get_if<std::string>(&found)) return *id;
  return std::unexpected(core::storage_error());
}

// The branch a document without one takes: for a member limited to some
// branches the default, else the first unarchived one of them by code and id;
// for anyone else the default or only unarchived branch.
core::Result<std::optional<std::string>> scope_branch(BooksContext& books) {
  const auto& actor = books.session_actor;
  if (actor && actor->branch_ids) {
    core::Json ids = core::Json::array();
    for (const std::string& id : *actor->branch_ids) ids.push_back(id);
    const std::string list = TAVORO_TRY(compact_json_text(ids));
    return first_id(books,
                    "SELECT id FROM dimensions WHERE kind='branch' AND archived=0 AND id IN "
                    "(SELECT value FROM json_each(?)) ORDER BY is_default DESC,code,id LIMIT 1",
                    {list});
  }
  return first_id(books,
                  "SELECT id FROM dimensions WHERE kind='branch' AND archived=0 AND (is_default=1 "
                  "OR (SELECT count(*) FROM dimensions WHERE kind='branch' AND archived=0)=1) "
                  "ORDER BY is_default DESC LIMIT 1");
}

bool in_member_scope(const BooksContext& books, const std::optional<std::string>& branch) {
  const auto& actor = books.session_actor;
  if (!actor || !actor->branch_ids) return true;
  return branch && std::ranges::find(*actor->branch_ids, *branch) != actor->branch_ids->end();
}

}  // namespace

core::Result<core::Dims> stock_location_dims(BooksContext& books, core::Dims dims) {
  if (dims.branch == kStockInTransitId) {
    return std::unexpected(core::invalid_input(kUseTransferForTransit));
  }
  TAVORO_TRY(check_dimension_kind(books, dims.branch, "branch"));
  TAVORO_TRY(check_dimension_kind(books, dims.department, "department"));
  TAVORO_TRY(check_dimension_kind(books, dims.project, "project"));
  if (!dims.branch) dims.branch = TAVORO_TRY(scope_branch(books));
  if (!in_member_scope(books, dims.branch)) return std::unexpected(core::branch_forbidden());
  if (dims.branch) return dims;
  dims.branch = TAVORO_TRY(first_id(
      books, "SELECT id FROM dimensions WHERE kind='branch' AND is_default=1 AND archived=0"));
  if (dims.branch) return dims;
  const std::string location(kDefaultStockLocationId);
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT OR IGNORE INTO dimensions(id,kind,code,name,archived,is_default) "
                         "VALUES(?,'branch','STOCK-DEFAULT','Default location',0,1)",
                         {location}));
  dims.branch = location;
  return dims;
}

}  // namespace tavoro::db
