// stockMoves, stockSetEtims and stockQuantityAt.
#include <nlohmann/json.hpp>
#include <variant>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"
#include "db/stock/moves/move_commands.hpp"
#include "db/stock/moves/stock_move_rows.hpp"

namespace tavoro::db {

// Stands outside the unnamed namespace because StockEtimsPatch does: lookup by argument type
// searches the namespace of the type and would not look into an unnamed one nested in it.
constexpr auto record_fields(core::RecordTag<StockEtimsPatch>) {
  using R = StockEtimsPatch;
  return core::fields(
      core::member<&R::state, core::as_word<StockEtimsState, kStockEtimsStateWords>>("state"),
      core::member<&R::error, core::as_text>("error"));
}

namespace {

// Both the number of rows when no limit is given and the most a caller can get.
constexpr std::int64_t kMostMoveRows = 100'000;
// Counted in bytes, not characters, so text outside ASCII reaches it sooner.
constexpr std::size_t kEtimsErrorBytes = 4'096;

// An empty member does not narrow the list, and the ones given must all hold. The ids stand apart:
// they are not to be combined with any other member.
struct StockMoveFilter {
  std::optional<std::string> location_id;
  std::optional<std::string> item_id;
  std::optional<std::string> invoice_id;
  std::optional<bool> pending_etims;
  std::optional<std::int64_t> limit;
  std::optional<std::string> from;
  std::optional<std::string> to;
  // The moves of these ids alone, each found by its key: what a change made.
  std::optional<std::vector<std::string>> ids;
};

constexpr auto record_fields(core::RecordTag<StockMoveFilter>) {
  using R = StockMoveFilter;
  return core::fields(core::member<&R::location_id, core::as_identifier>("locationId"),
                      core::member<&R::item_id, core::as_identifier>("itemId"),
                      core::member<&R::invoice_id, core::as_identifier>("invoiceId"),
                      core::member<&R::pending_etims, core::as_bool>("pendingEtims"),
                      core::member<&R::limit, core::as_int<std::int64_t>>("limit"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::ids, core::as_text_list>("ids"));
}

// The acting member's branches as a JSON array, or null for every branch.
core::Result<SqlValue> branch_scope_param(const BooksContext& books) {
  // No scope and an empty scope differ. None becomes SQL null and lets every movement through; an
  // empty one becomes [], which matches nothing. Under any scope a movement without a branch_id is
  // left out, since null is in no list.
  const std::optional<std::span<const std::string>> scope = session_branch_scope(books);
  if (!scope) return SqlValue();
  core::Json ids = core::Json::array();
  for (const std::string& id : *scope) ids.push_back(id);
  const std::string text = TAVORO_TRY(compact_json_text(ids));
  return SqlValue(text);
}

core::Result<core::Json> stock_moves_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  StockMoveFilter filter;
  if (!argument.is_null()) {
    filter = TAVORO_TRY(core::read_checked_record<StockMoveFilter>(argument));
  }
  // What counts is that a member is present, not its value: pendingEtims false or a limit of 0
  // beside the ids is still a filter.
  TAVORO_TRY(require_ids_alone(filter.ids,
                               filter.location_id || filter.item_id || filter.invoice_id ||
                                   filter.pending_etims || filter.limit || filter.from || filter.to,
                               "moves", "a filter"));
  // A limit out of range is replaced, not refused: 500 stays 500, while 0, -5 and 200000 all
  // become 100000.
  const std::int64_t limit = filter.limit && *filter.limit >= 1 && *filter.limit < kMostMoveRows
                                 ? *filter.limit
                                 : kMostMoveRows;
  // Pending changes three things: only effective movements in state 'pending' are listed, they
  // come in ascending seq so that a limit keeps the earliest, and each row gains kraHold.
  // Otherwise the newest come first.
  const bool pending = filter.pending_etims.value_or(false);
  const SqlValue scope = TAVORO_TRY(branch_scope_param(books));
  // The order here is the numbering in the SQL: the item is ?1, the limit ?3, the scope ?8. The
  // ids and the node follow as ?9 and ?10, so a new parameter belongs after them.
  std::vector<SqlValue> params{sql_optional_text(filter.item_id),
                               sql_optional_text(filter.invoice_id),
                               limit,
                               sql_optional_text(filter.location_id),
                               std::int64_t{pending ? 1 : 0},
                               sql_optional_text(filter.from),
                               sql_optional_text(filter.to),
                               scope};
  std::string_view named = "WHERE ";
  if (filter.ids) {
    named = "WHERE m.id IN (SELECT value FROM json_each(?9)) AND ";
    SqlValue ids = TAVORO_TRY(named_ids_param(*filter.ids));
    params.push_back(std::move(ids));
  } else {
    // A null holds place 9 when there are no ids, even though the SQL then has no ?9. Without it
    // the node would slide into that place and ?10 would be unbound.
    params.emplace_back();
  }
  const std::optional<SyncState> sync = TAVORO_TRY(read_sync_state(books));
  // Without sync state the node is null, which makes `elsewhere` 0 for every row, so nothing is
  // held.
  params.push_back(sync ? SqlValue(sync->node) : SqlValue());
  // A movement is reported to KRA by the device that recorded it: in the list
  // of those waiting for KRA, one that reached this device from another is
  // held, as the fiscal queue holds a peer's sale, so KRA takes it once.
  const std::string sql =
      "SELECT m.*," + std::string(kEffectiveMoveCondition) + " AS effective,(?10 IS NOT NULL AND " +
      inserted_by_other_node_sql("stock_moves", "m.id", "?10") +
      ") AS elsewhere FROM stock_moves m " + std::string(named) +
      "(?1 IS NULL OR m.item_id=?1) AND (?2 IS NULL OR m.invoice_id=?2) AND "
      "(?4 IS NULL OR m.location_id=?4) AND (?5=0 OR (m.etims_state='pending' AND " +
      std::string(kEffectiveMoveCondition) +
      ")) AND (?6 IS NULL OR m.date>=?6) AND (?7 IS NULL OR m.date<=?7) AND (?8 IS NULL OR "
      "m.branch_id IN (SELECT value FROM json_each(?8))) ORDER BY m.seq " +
      (pending ? "ASC" : "DESC") + " LIMIT ?3";
  core::Json out = core::Json::array();
  // A row that cannot be read ends the whole call with its error; no shortened list is returned.
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const StockMove move = TAVORO_TRY(read_stock_move_row(row));
    core::Json json = serialize_stock_move(move);
    // Held movements stay in the list and are only marked. Outside the pending list the kraHold
    // key is absent, not null.
    if (pending) {
      const std::int64_t elsewhere = TAVORO_TRY(row_int(row, "elsewhere"));
      json["kraHold"] = elsewhere != 0 ? core::Json("elsewhere") : core::Json(nullptr);
    }
    out.push_back(std::move(json));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return out;
}

core::Result<core::Json> stock_set_etims_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // Both arguments are read before the transaction opens, so a malformed call never starts a
  // write.
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const StockEtimsPatch patch =
      TAVORO_TRY(core::read_checked_record<StockEtimsPatch>(argument_at(args, 1)));
  // Measures the text as sent, before set_stock_move_etims trims it, so surrounding blanks count
  // towards the limit.
  if (patch.error) TAVORO_TRY(core::check_text_length(patch.error->size(), kEtimsErrorBytes));
  StockMove moved;
  // The movement is read back inside the transaction and kept in `moved`, which is serialized only
  // once the write has succeeded. An unknown id comes back as an error from inside the body.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    moved = TAVORO_TRY(set_stock_move_etims(inner, id, patch));
    return {};
  }));
  return serialize_stock_move(moved);
}

core::Result<core::Json> stock_quantity_at_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 1)));
  // The item itself is not used. The call is there for its error, because item_quantity_on answers
  // 0 for an id that does not exist.
  TAVORO_TRY(get_stock_item(books, id));
  const double quantity = TAVORO_TRY(item_quantity_on(books, id, std::nullopt, date));
  return core::Json(quantity);
}

}  // namespace

BindingTable stock_move_bindings() {
  // Static, so the array outlives the call and a table that merely refers to it stays valid.
  static constexpr MethodBinding kBindings[] = {
      {"stockMoves", stock_moves_body},
      {"stockSetEtims", stock_set_etims_body},
      {"stockQuantityAt", stock_quantity_at_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
