#include "db/ai/reads.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/hidden_text.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/ai/actor.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/find_page.hpp"
#include "db/ai/hidden_book_names.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/text_within.hpp"
#include "db/ai/typed_in_thread.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kNoAccountingDate =
    "This record list has no accounting date. Remove the period filter.";
constexpr std::size_t kFindFilterValues = 50;
constexpr std::size_t kFindSearchLimit = 120;
constexpr std::uint32_t kFindPageDefault = 50;
// Every row read goes to the remote assistant: a page of 60,000 invoices was
// 22 MB of reply. A larger limit reads this many; `next_cursor` says there is
// more.
constexpr std::uint32_t kFindPageLimit = 200;

core::EngineError find_outside(std::string_view message) {
  return core::out_of_coverage(message);
}

// The conditions of one read and their parameters, bound in the order added.
struct FindConditions {
  std::vector<std::string> clauses{"1=1"};
  std::vector<SqlValue> params;

  void add(std::string clause) { clauses.push_back(std::move(clause)); }
  void add(std::string clause, SqlValue param) {
    clauses.push_back(std::move(clause));
    params.push_back(std::move(param));
  }
  std::string joined() const {
    std::string out;
    for (const std::string& clause : clauses) out += (out.empty() ? "" : " AND ") + clause;
    return out;
  }
};

bool acting_person_approves(const BooksContext& books) {
  if (!books.session_actor) return true;
  const auto& grants = books.session_actor->permissions;
  return std::ranges::find(grants, "approvals.approve") != grants.end();
}

// The period to resolve: the query's own, or the filter's dates without a preset.
core::Result<ReadPeriod> requested_find_period(const FindQuery& query) {
  const bool filter_dates = query.filter.from || query.filter.to;
  if (query.period && filter_dates) {
    return std::unexpected(core::invalid_input("Choose dates in period or filter, not both."));
  }
  if (query.period) return *query.period;
  return ReadPeriod{std::nullopt, query.filter.from, query.filter.to};
}

core::Status add_date_conditions(FindConditions& where, const CollectionProjection& list,
                                 ResolvedReadPeriod& period,
                                 std::optional<std::string_view> record_id) {
  if (record_id) {
    if (period.from) return std::unexpected(find_outside(kNoAccountingDate));
    where.add("d.id=?", std::string(*record_id));
    period.source = PeriodSource::Document;
    return {};
  }
  if (list.date.empty()) {
    if (period.from) return std::unexpected(find_outside(kNoAccountingDate));
    return {};
  }
  where.add(std::string(list.date) + "<=?", period.to);
  if (period.from) where.add(std::string(list.date) + ">=?", *period.from);
  return {};
}

// The visibility sentence of the scope.
core::Result<std::string_view> add_own_records(FindConditions& where, BooksContext& books,
                                               const CollectionProjection& list, bool mine) {
  static constexpr std::array<std::string_view, 3> kApproverLists{"requests", "approval_journals",
                                                                  "approvals"};
  const bool approver_list = std::ranges::find(kApproverLists, list.entity) != kApproverLists.end();
  if (!mine && (acting_person_approves(books) || !approver_list)) return "All permitted records";
  if (list.requester.empty()) {
    return std::unexpected(find_outside("This list has no requester field."));
  }
  std::string user = TAVORO_TRY(ai_actor_id(books));
  where.add(std::string(list.requester) + "=?", std::move(user));
  return "Own records only";
}

std::string like_pattern(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') escaped += '\\';
    escaped += c;
  }
  return "%" + escaped + "%";
}

// The test of one text column against the search's pattern. While names are
// not shared the column is read as the assistant is shown it (phone numbers
// hidden, names as their aliases but those the person typed in the thread);
// where the search cannot meet an alias or the marker, the written text is
// tested first and only the rows it finds are shown.
struct SearchTest {
  std::string sql;
  std::vector<SqlValue> params;
};

SearchTest search_test(std::string_view column, const std::string& search,
                       const std::optional<HiddenBookNames>& hidden) {
  const std::string pattern = like_pattern(search);
  const std::string written = std::string(column) + " LIKE ? ESCAPE '\\'";
  if (!hidden) return {written, {pattern}};
  const std::string shown = "tavoro_shown_text(" + std::string(column) + ",?) LIKE ? ESCAPE '\\'";
  if (core::search_may_reach_replacements(search, hidden->names)) {
    return {shown, {hidden->pairs_json, pattern}};
  }
  return {"(" + written + " AND " + shown + ")", {pattern, hidden->pairs_json, pattern}};
}

// A contact is found by its phone or tax number only while names are shared:
// how many rows a guess finds is an answer too.
core::Status add_search(FindConditions& where, BooksContext& books,
                        const CollectionProjection& list, const std::optional<std::string>& text) {
  if (!text) return {};
  TAVORO_TRY(require_text_within(*text, kFindSearchLimit));
  const std::optional<HiddenBookNames> hidden =
      TAVORO_TRY(hidden_book_names(books, typed_in_thread(books)));
  if (!list.search.empty()) {
    SearchTest test = search_test(list.search_column, *text, hidden);
    std::string clause(list.search);
    clause.replace(clause.find("{}"), 2, test.sql);
    where.add(std::move(clause));
    std::ranges::move(test.params, std::back_inserter(where.params));
    for (auto more = std::ranges::count(list.search, '?'); more > 0; --more) {
      where.params.emplace_back(like_pattern(*text));
    }
    return {};
  }
  SearchTest test = search_test(list.name, *text, hidden);
  const bool by_numbers = list.entity == "contacts" && !hidden;
  where.add("(" + test.sql + (by_numbers ? " OR d.phone=? OR d.tax_id=?" : "") + ")");
  std::ranges::move(test.params, std::back_inserter(where.params));
  if (by_numbers) {
    where.params.emplace_back(*text);
    where.params.emplace_back(*text);
  }
  return {};
}

std::string placeholders(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

enum class FindIdList : std::uint8_t { Contact, Account, Item, Status };

std::string_view id_list_column(const CollectionProjection& list, FindIdList which) {
  switch (which) {
    case FindIdList::Contact:
      return list.contact;
    case FindIdList::Account:
      return list.entity == "statement_lines" ? "d.money_account_id" : "";
    case FindIdList::Item:
      return list.item;
    case FindIdList::Status:
      return list.status;
  }
  return "";
}

core::Status add_id_list(FindConditions& where, const CollectionProjection& list, FindIdList which,
                         const std::vector<std::string>& values) {
  if (values.size() > kFindFilterValues) {
    return std::unexpected(core::too_large("Use at most 50 filter values."));
  }
  if (values.empty()) return {};
  const bool entry_lines =
      list.entity == "entries" && (which == FindIdList::Contact || which == FindIdList::Account);
  const std::string in = " IN (" + placeholders(values.size()) + ")";
  if (entry_lines) {
    const std::string_view column = which == FindIdList::Contact ? "contact_id" : "account_id";
    where.add("EXISTS(SELECT 1 FROM entry_lines l WHERE l.entry_id=d.id AND l." +
              std::string(column) + in + ")");
  } else if (const std::string_view column = id_list_column(list, which); !column.empty()) {
    where.add(std::string(column) + in);
  } else {
    return std::unexpected(find_outside("This list does not support that filter."));
  }
  for (const std::string& value : values) where.params.emplace_back(value);
  return {};
}

core::Status add_amount_bound(FindConditions& where, const CollectionProjection& list,
                              const std::optional<std::string>& bound, std::string_view compare) {
  if (!bound) return {};
  if (list.amount.empty()) return std::unexpected(find_outside("This list has no amount filter."));
  const core::Amount minor = TAVORO_TRY(core::parse_money_decimal(*bound));
  where.add("abs(" + std::string(list.amount) + ")" + std::string(compare) + "?", minor);
  return {};
}

core::Status add_dimension(FindConditions& where, const CollectionProjection& list,
                           std::string_view column, const std::optional<std::string>& id) {
  if (!id) return {};
  if (list.own_dimensions) {
    where.add("d." + std::string(column) + "=?", *id);
  } else if (list.entity == "entries") {
    where.add("EXISTS(SELECT 1 FROM entry_lines line WHERE line.entry_id=d.id AND line." +
                  std::string(column) + "=?)",
              *id);
  } else {
    return std::unexpected(find_outside("This list has no accounting dimension filter."));
  }
  return {};
}

core::Status add_list_filters(FindConditions& where, const CollectionProjection& list,
                              const ListQuery& filter) {
  TAVORO_TRY(add_id_list(where, list, FindIdList::Contact, filter.contact_ids));
  TAVORO_TRY(add_id_list(where, list, FindIdList::Account, filter.account_ids));
  TAVORO_TRY(add_id_list(where, list, FindIdList::Item, filter.item_ids));
  TAVORO_TRY(add_id_list(where, list, FindIdList::Status, filter.status));
  TAVORO_TRY(add_amount_bound(where, list, filter.min, ">="));
  TAVORO_TRY(add_amount_bound(where, list, filter.max, "<="));
  TAVORO_TRY(add_dimension(where, list, "branch_id", filter.branch_id));
  TAVORO_TRY(add_dimension(where, list, "department_id", filter.department_id));
  TAVORO_TRY(add_dimension(where, list, "project_id", filter.project_id));
  if (filter.location_id) {
    if (list.entity != "stock_moves") {
      return std::unexpected(find_outside("Use stock_by_location for location balances."));
    }
    where.add("d.location_id=?", *filter.location_id);
  }
  return {};
}

core::Json sql_value_json(const SqlValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

// A row as JSON, with the stored JSON of its pseudo-columns unpacked: `_data`
// merged into the row, the others kept under their own names. The row's own
// columns stand over the stored record's members: an employee's record writes
// its id null, and the row's id is the one its reads go by.
core::Result<core::Json> find_row_json(RowMap& row) {
  struct PackedColumn {
    std::string_view column;
    std::string_view key;  // empty: merged into the row
  };
  static constexpr std::array<PackedColumn, 4> kPacked{
      PackedColumn{"_data", ""}, PackedColumn{"_totals", "totals"}, PackedColumn{"_match", "match"},
      PackedColumn{"_steps", "steps"}};
  core::Json out = core::Json::object();
  for (const auto& [column, value] : row) {
    if (!column.starts_with('_')) out[column] = sql_value_json(value);
  }
  for (const PackedColumn& packed : kPacked) {
    const auto found = row.find(packed.column);
    if (found == row.end()) continue;
    const auto* text = std::get_if<std::string>(&found->second);
    if (text == nullptr) continue;
    core::Json value = core::parse_json(*text);
    if (value.is_discarded()) return std::unexpected(core::storage_error());
    if (!packed.key.empty()) {
      out[packed.key] = std::move(value);
    } else if (value.is_object()) {
      for (auto& [key, member] : value.items()) {
        if (!out.contains(key)) out[key] = std::move(member);
      }
    }
  }
  return out;
}

core::Status add_entry_lines(BooksContext& books, core::Json& row) {
  core::Json lines = core::Json::array();
  const std::string id = row.value("id", std::string());
  const std::vector<RowMap> stored = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT account_id AS accountId,amount,memo,contact_id AS contactId,branch_id AS branchId,"
      "department_id AS departmentId,project_id AS projectId FROM entry_lines WHERE entry_id=? "
      "ORDER BY line_no",
      {id}));
  for (const RowMap& line : stored) {
    core::Json one = core::Json::object();
    for (const auto& [column, value] : line) one[column] = sql_value_json(value);
    lines.push_back(std::move(one));
  }
  row["lines"] = std::move(lines);
  return {};
}

// The page's rows, unpacked, detailed and projected for the assistant.
core::Result<core::Json> find_page_rows(BooksContext& books, const AiFindCalls& calls,
                                        const AiEntityRow& entity, std::vector<RowMap>& stored,
                                        bool detailed) {
  core::Json rows = core::Json::array();
  for (RowMap& row : stored) {
    core::Json one = TAVORO_TRY(find_row_json(row));
    if (detailed && entity.read.key == "entries") TAVORO_TRY(add_entry_lines(books, one));
    core::Json projected = TAVORO_TRY(ai_project_read(
        books, calls.money_style, calls.record_members, entity.kind, std::move(one)));
    rows.push_back(std::move(projected));
  }
  return rows;
}

// While names are not shared, a sort by name is by the name as the assistant
// is shown it: the order of stored names would tell of a hidden one (a probe
// renamed letter by letter reads beside it).
// A name led by a unique number sorts as its number does, which is shown.
core::Status sort_by_shown_names(BooksContext& books, const CollectionProjection& list,
                                 FindOrder& order) {
  if (order.by != "name" || name_sorted_by_unique_number(list)) return {};
  const std::optional<HiddenBookNames> hidden =
      TAVORO_TRY(hidden_book_names(books, typed_in_thread(books)));
  if (!hidden) return {};
  order.column = "tavoro_shown_text(" + order.column + ",?)";
  order.column_params = {SqlValue{hidden->pairs_json}};
  return {};
}

// The cursor of the page after `last`, by its sort value and id as sorted.
std::string next_find_cursor(const CursorSeal& seal, std::string_view entity,
                             const FindOrder& order, const RowMap& last) {
  const auto stored = [&last](std::string_view column) {
    const auto found = last.find(column);
    return found == last.end() ? core::Json(nullptr) : sql_value_json(found->second);
  };
  return find_cursor(seal, entity, order, stored("_page_sort"), stored("_page_id"));
}

core::Result<const AiEntityRow*> catalogued_entity(BooksContext& books, const AiFindCalls& calls,
                                                   const FindQuery& query) {
  const AiEntityRow* entity = find_ai_row(ai_entities(), query.entity);
  if (entity == nullptr) {
    return std::unexpected(find_outside("Choose an entity in the registered catalogue."));
  }
  TAVORO_TRY(ai_require_read_permission(books, entity->read.method));
  TAVORO_TRY(calls.module_on(books, entity->read.block));
  return entity;
}

}  // namespace

core::Result<core::Json> books_find(BooksContext& books, const AiFindCalls& calls,
                                    const FindQuery& query,
                                    std::optional<std::string_view> record_id) {
  const AiEntityRow* entity = TAVORO_TRY(catalogued_entity(books, calls, query));
  const CollectionProjection* list = TAVORO_TRY(collection_projection(query.entity));
  const ListQuery& filter = query.filter;
  if (filter.include_pending && list->entity != "statement_lines") {
    return std::unexpected(find_outside(
        "Read statement_lines separately for pending transactions, or use a metric with "
        "includePending."));
  }
  if (query.fields && *query.fields != "concise" && *query.fields != "detailed") {
    return std::unexpected(core::invalid_input("Choose concise or detailed fields."));
  }
  const ReadPeriod requested = TAVORO_TRY(requested_find_period(query));
  ResolvedReadPeriod period = TAVORO_TRY(calls.resolve_period(books, requested));

  FindConditions where;
  TAVORO_TRY(add_date_conditions(where, *list, period, record_id));
  const std::string_view visibility = TAVORO_TRY(add_own_records(where, books, *list, filter.mine));
  if (filter.text) TAVORO_TRY(require_text_within(*filter.text, kFindSearchLimit));
  TAVORO_TRY(add_list_filters(where, *list, filter));
  // Tested after the plainer filters, so a shown text is worked out only for
  // the rows they keep.
  TAVORO_TRY(add_search(where, books, *list, filter.text));

  FindOrder order = TAVORO_TRY(find_order(*list, filter.sort));
  TAVORO_TRY(sort_by_shown_names(books, *list, order));
  const CursorSeal& seal = book_cursor_seal(books);
  std::optional<FindAfter> after = TAVORO_TRY(find_after(seal, query.entity, order, filter.cursor));
  const std::uint32_t page = filter.limit
                                 ? std::clamp<std::uint32_t>(*filter.limit, 1U, kFindPageLimit)
                                 : kFindPageDefault;
  // One row past the page says whether another follows, however the list has
  // changed since the count.
  FindConditions page_where = where;
  if (after) {
    page_where.add(std::move(after->clause));
    std::ranges::move(after->params, std::back_inserter(page_where.params));
  }
  // The order's column binds in the key columns, then the conditions, then the
  // order's terms.
  std::vector<SqlValue> page_params = order.column_params;
  std::ranges::move(page_where.params, std::back_inserter(page_params));
  page_params.insert(page_params.end(), order.column_params.begin(), order.column_params.end());
  page_params.emplace_back(static_cast<std::int64_t>(page) + 1);
  const std::string sql = "SELECT " + std::string(list->select) + find_key_columns(order) +
                          " FROM " + std::string(list->table) + " d WHERE " + page_where.joined() +
                          find_order_by(order) + " LIMIT ?";
  std::vector<RowMap> stored = TAVORO_TRY(query_all_rows(books.connection, sql, page_params));
  const bool more = stored.size() > page;
  // A first page that holds every row is the count: a search that matches few
  // rows of a long list walks it once, not twice.
  auto all = static_cast<std::uint64_t>(stored.size());
  if (after || more) {
    const SqlValue counted = TAVORO_TRY(query_scalar(
        books.connection,
        "SELECT COUNT(*) FROM " + std::string(list->table) + " d WHERE " + where.joined(),
        where.params));
    const auto* total = std::get_if<std::int64_t>(&counted);
    if (total == nullptr || *total < 0) return std::unexpected(core::storage_error());
    all = static_cast<std::uint64_t>(*total);
  }
  if (more) stored.pop_back();
  const core::Json next_cursor =
      more ? core::Json(next_find_cursor(seal, query.entity, order, stored.back()))
           : core::Json(nullptr);
  const bool detailed = query.fields == "detailed";
  core::Json rows = TAVORO_TRY(find_page_rows(books, calls, *entity, stored, detailed));
  const bool statement_lines = list->entity == "statement_lines";
  if (statement_lines) TAVORO_TRY(calls.statement_suggestions(books, rows));

  const auto returned = static_cast<std::uint64_t>(rows.size());
  const ReadScope scope = TAVORO_TRY(
      calls.describe_scope(books, period, filter, returned, all, visibility, entity->read.doc));
  const std::string id = TAVORO_TRY(new_id(books));

  core::Json reply = core::Json::object();
  reply["result_id"] = "r-" + id;
  reply["entity"] = query.entity;
  reply["deterministic_first"] = statement_lines;
  put_read_scope_entry(reply, scope);
  reply["rows"] = std::move(rows);
  reply["totals"] = nullptr;
  reply["next_cursor"] = next_cursor;
  return reply;
}

core::Result<core::Json> find_entity_rows(BooksContext& books, const AiFindCalls& calls,
                                          std::string_view entity, const ListQuery& filter) {
  return books_find(books, calls,
                    FindQuery{std::string(entity), filter, std::nullopt, std::nullopt});
}

}  // namespace tavoro::db
