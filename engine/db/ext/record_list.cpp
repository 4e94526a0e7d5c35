// One page of a list's records, newest first, narrowed by the record's state,
// its number or its indexed details. Pages follow the (created time, id) of the
// last record shown rather than an offset, so every page costs the same and a
// record added or discarded meanwhile never shifts the pages after it.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

enum class XrFilterOp : std::uint8_t { Eq, Gte, Lte };
inline constexpr std::array<std::string_view, 3> kXrFilterOpWords = {"eq", "gte", "lte"};

struct XrFilter {
  std::string field;
  XrFilterOp op = XrFilterOp::Eq;
  std::optional<core::RawJson> value;  // none for a JSON null, which is still a value
};

struct XrListQuery {
  std::string type;
  std::vector<XrFilter> filters;
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;
  std::optional<bool> include_discarded;
};

constexpr auto record_fields(core::RecordTag<XrFilter>) {
  using R = XrFilter;
  return core::fields(core::member<&R::field, core::as_text>("field"),
                      core::member<&R::op, core::as_word<XrFilterOp, kXrFilterOpWords>>("op"),
                      core::member<&R::value, core::as_raw>("value"));
}

constexpr auto record_fields(core::RecordTag<XrListQuery>) {
  using R = XrListQuery;
  return core::fields(core::member<&R::type, core::as_text>("type"),
                      core::member<&R::filters, core::as_list<core::as_record<XrFilter>>>(
                          "filters", core::Presence::Optional),
                      core::member<&R::cursor, core::as_text>("cursor"),
                      core::member<&R::limit, core::as_int<std::uint32_t>>("limit"),
                      core::member<&R::include_discarded, core::as_bool>("includeDiscarded"));
}

constexpr std::uint32_t kDefaultXrPageRows = 50;
constexpr std::uint32_t kMaxXrPageRows = 100;
constexpr std::size_t kMaxXrFilters = 8;

std::string_view xr_filter_sql_operator(XrFilterOp op) {
  switch (op) {
    case XrFilterOp::Eq:
      return "=";
    case XrFilterOp::Gte:
      return ">=";
    case XrFilterOp::Lte:
      return "<=";
  }
  return "=";
}

// The reader takes null as absent: a filters list given as null is refused
// rather than read as none, and a filter must name its value, null included.
bool xr_query_nulls_in_place(const core::Json& argument) {
  if (!argument.is_object()) return true;
  const auto filters = argument.find("filters");
  if (filters == argument.end()) return true;
  if (!filters->is_array()) return !filters->is_null();
  return std::ranges::all_of(*filters, [](const core::Json& filter) {
    return !filter.is_object() || filter.contains("value");
  });
}

core::Result<XrListQuery> read_xr_list_query(const core::Json& argument) {
  if (!xr_query_nulls_in_place(argument)) return std::unexpected(core::fields_error());
  return core::read_record<XrListQuery>(argument);
}

// The statement of one page, built clause by clause with its parameters in
// the order the clauses name them.
struct XrPageStatement {
  std::string sql;
  std::vector<SqlValue> params;
};

// The ids one exact filter matches, as a subquery over an index of its own.
struct XrNarrowing {
  std::string ids_sql;
  std::vector<SqlValue> params;
};

// Read in the list's order, a filter that few records pass walks the whole
// list before the page fills; up to this many matches, the page is read from
// the matching ids and sorted instead.
constexpr std::int64_t kMostNarrowedRecords = 2000;

core::Status add_xr_filter(BooksContext& ctx, const ext::RecordType& type, const XrFilter& filter,
                           XrPageStatement& statement, std::vector<XrNarrowing>& narrowings) {
  const std::string_view op = xr_filter_sql_operator(filter.op);
  const bool exact = filter.op == XrFilterOp::Eq;
  const core::Json value = filter.value ? filter.value->value() : core::Json(nullptr);
  if (filter.field == "state" || filter.field == "number") {
    if (!value.is_string())
      return std::unexpected(
          core::invalid_input(filter.field == "state" ? "Choose a state" : "Enter a number"));
    const bool state = filter.field == "state";
    statement.sql += state ? " AND d.state" : " AND r.number";
    statement.sql += op;
    statement.sql += "?";
    statement.params.emplace_back(value.get<std::string>());
    if (exact) {
      narrowings.push_back({state ? "SELECT record_id FROM xr_derived WHERE state=?"
                                  : "SELECT id FROM xr_records WHERE type=? AND number=?",
                            state ? std::vector<SqlValue>{value.get<std::string>()}
                                  : std::vector<SqlValue>{type.type, value.get<std::string>()}});
    }
    return {};
  }
  const auto field = std::ranges::find(type.fields, filter.field, &ext::Field::key);
  if (field == type.fields.end() || !field->index) return std::unexpected(core::unindexed_filter());
  const core::Json checked = TAVORO_TRY(check_xr_field_values(ctx, *field, value, false));
  const std::optional<XrIndexValue> indexed = xr_index_value(field->type, checked);
  if (!indexed) return std::unexpected(core::invalid_input("This detail cannot be filtered"));
  if (!indexed->numeric && filter.op != XrFilterOp::Eq && field->type != ext::FieldType::Date)
    return std::unexpected(core::invalid_input("Text details filter by an exact match"));
  statement.sql +=
      " AND EXISTS(SELECT 1 FROM xr_index x WHERE x.record_id=r.id AND x.field=? AND x.";
  statement.sql += indexed->numeric ? "v_num" : "v_text";
  statement.sql += op;
  statement.sql += "?)";
  statement.params.emplace_back(field->key);
  if (indexed->numeric) {
    statement.params.emplace_back(indexed->number);
  } else {
    statement.params.emplace_back(indexed->text);
  }
  if (exact) {
    narrowings.push_back({std::string("SELECT record_id FROM xr_index WHERE field=? AND ") +
                              (indexed->numeric ? "v_num=?" : "v_text=?"),
                          {statement.params.end() - 2, statement.params.end()}});
  }
  return {};
}

// The first exact filter that few records pass, if any.
core::Result<std::optional<XrNarrowing>> narrowest(BooksContext& ctx,
                                                   std::vector<XrNarrowing>& narrowings) {
  for (XrNarrowing& narrowing : narrowings) {
    std::vector<SqlValue> params = narrowing.params;
    params.emplace_back(kMostNarrowedRecords + 1);
    const std::int64_t matches = TAVORO_TRY(query_count(
        ctx.connection, "SELECT COUNT(*) AS n FROM (" + narrowing.ids_sql + " LIMIT ?)", params));
    if (matches <= kMostNarrowedRecords) return std::move(narrowing);
  }
  return std::nullopt;
}

core::Status add_xr_cursor(std::string_view cursor, XrPageStatement& statement) {
  // The id part keeps every bar after the first, so an id holding one still pages.
  const std::size_t bar = cursor.find('|');
  if (bar == std::string_view::npos)
    return std::unexpected(core::invalid_input("Invalid list cursor"));
  // As a row value the comparison is a range of the (type, created_at, id)
  // index, so a page deep in the list costs what the first one does.
  statement.sql += " AND (r.created_at,r.id)<(?,?)";
  statement.params.emplace_back(std::string(cursor.substr(0, bar)));
  statement.params.emplace_back(std::string(cursor.substr(bar + 1)));
  return {};
}

core::Result<core::Json> xr_page_reply(const ext::RecordType& type, const std::vector<RowMap>& rows,
                                       std::uint32_t limit) {
  core::Json page_rows = core::Json::array();
  std::optional<std::string> next_cursor;
  const std::size_t shown = std::min<std::size_t>(rows.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    const XrRecordRow row = TAVORO_TRY(read_record_row(rows[i]));
    core::Json reply = TAVORO_TRY(xr_record_reply(build_xr_record_view(type, row)));
    page_rows.push_back(std::move(reply));
    if (i + 1 == shown && rows.size() > limit) next_cursor = row.created_at + "|" + row.id;
  }
  core::Json page = core::Json::object();
  page["rows"] = std::move(page_rows);
  page["nextCursor"] = next_cursor ? core::Json(*next_cursor) : core::Json(nullptr);
  return page;
}

core::Result<core::Json> xr_list_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  const XrListQuery query = TAVORO_TRY(read_xr_list_query(argument_at(args, 0)));
  const XrList list = TAVORO_TRY(load_ext_list(books, query.type));
  TAVORO_TRY(require_ext_access(books, list.installed, "xrList", list.type.permissions.view));
  const std::uint32_t limit = query.limit.value_or(kDefaultXrPageRows);
  if (limit < 1 || limit > kMaxXrPageRows || query.filters.size() > kMaxXrFilters)
    return std::unexpected(
        core::invalid_input("Choose a limit from 1 to 100 and at most 8 filters"));

  XrPageStatement filters;
  std::vector<XrNarrowing> narrowings;
  for (const XrFilter& filter : query.filters)
    TAVORO_TRY(add_xr_filter(books, list.type, filter, filters, narrowings));
  const std::optional<XrNarrowing> narrow = TAVORO_TRY(narrowest(books, narrowings));
  // Narrowed, the list's own order is not taken from its index ("+r.type"),
  // so the few matching ids lead and are sorted.
  XrPageStatement statement{
      std::string(kXrRecordSelect) + (narrow ? " WHERE +r.type=?" : " WHERE r.type=?"),
      {query.type}};
  if (narrow) {
    statement.sql += " AND r.id IN (" + narrow->ids_sql + ")";
    statement.params.insert(statement.params.end(), narrow->params.begin(), narrow->params.end());
  }
  if (!query.include_discarded.value_or(false))
    statement.sql += " AND r.discarded=0 AND COALESCE(json_extract(d.data_json,'$.discarded'),0)=0";
  statement.sql += filters.sql;
  statement.params.insert(statement.params.end(), filters.params.begin(), filters.params.end());
  if (query.cursor) TAVORO_TRY(add_xr_cursor(*query.cursor, statement));
  statement.sql += " ORDER BY r.created_at DESC, r.id DESC LIMIT ?";
  statement.params.emplace_back(static_cast<std::int64_t>(limit) + 1);

  std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, statement.sql, statement.params));
  return xr_page_reply(list.type, rows, limit);
}

}  // namespace

BindingTable xr_list_bindings() {
  static constexpr MethodBinding kRows[] = {{"xrList", xr_list_body}};
  return kRows;
}

}  // namespace tavoro::db
