// Reading the audit log back for auditLog: the query's checks, one page of rows
// below a cursor, and each row's stored detail parsed back into JSON where the
// caller may read it.
#include <charconv>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/audit_privacy.hpp"
#include "db/base/query_records.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Counted in bytes, so an id with multi-byte characters reaches the limit with fewer of them.
constexpr std::size_t kMaxActorIdBytes = 256;
// Bounds used when from or to is absent. Dates in YYYY-MM-DD form sort as text in date order, so
// the query can keep one shape with or without a range.
constexpr std::string_view kEarliestDate = "0000-01-01";
constexpr std::string_view kLatestDate = "9999-12-31";

// A row id of at least 1 in plain decimal digits.
core::Result<std::int64_t> parse_audit_cursor(std::string_view text) {
  std::int64_t id = 0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, id);
  // Digits must reach the end of the text: "1.5" stops at the point and is refused, text without
  // digits or too large for 64 bits sets fault, and "0" and "-1" fall to the last test.
  if (fault != std::errc() || stop != end || id < 1) {
    return std::unexpected(core::invalid_input("Invalid audit cursor"));
  }
  return id;
}

core::Status check_audit_query(const AuditLogQuery& query, std::uint32_t limit) {
  if (limit < 1 || limit > kMaxAuditPageRows) {
    return std::unexpected(core::invalid_input("Choose an audit limit from 1 to 500"));
  }
  // Comparing the strings is enough, as dates in this form sort by day. Equal dates pass and mean
  // a single day.
  if (query.from && query.to && *query.from > *query.to) {
    return std::unexpected(core::invalid_input("The start date must be on or before the end date"));
  }
  return {};
}

core::Json audit_text_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// A NULL column becomes JSON null, but text that does not parse is a storage error. Used for both
// the detail and its classes, so either one can fail the row.
core::Result<core::Json> stored_detail(const std::optional<std::string>& text) {
  if (!text) return core::Json(nullptr);
  core::Json parsed = core::parse_json(*text);
  if (parsed.is_discarded()) return std::unexpected(core::storage_error());
  return parsed;
}

core::Result<core::Json> audit_row_json(const BooksContext& ctx, const RowMap& row) {
  const auto id = row.find("id");
  // The id is checked by hand because it must be an integer. It leaves as a decimal string, the
  // same form parse_audit_cursor accepts.
  if (id == row.end() || !std::holds_alternative<std::int64_t>(id->second)) {
    return std::unexpected(core::storage_error());
  }
  const std::string_view at = TAVORO_TRY(row_str(row, "at"));
  const std::string_view action = TAVORO_TRY(row_str(row, "action"));
  const std::optional<std::string> detail_text = TAVORO_TRY(row_text(row, "detail"));
  const std::optional<std::string> classes_text = TAVORO_TRY(row_text(row, "detail_classes"));
  const core::Json classes = TAVORO_TRY(stored_detail(classes_text));
  // The event stays listed; only what it says of the person is held back.
  core::Json stored = TAVORO_TRY(stored_detail(detail_text));
  // The classes are parsed beforehand because they decide which members survive here. The raw
  // detail is moved in, and only the cut result goes into the reply.
  core::Json detail = audit_detail_for_reader(ctx, std::move(stored), classes);
  const std::optional<std::string> actor_id = TAVORO_TRY(row_text(row, "actor_id"));
  const std::optional<std::string> actor_name = TAVORO_TRY(row_text(row, "actor_name"));
  const std::optional<std::string> via = TAVORO_TRY(row_text(row, "via"));
  return core::Json{
      {"id", std::to_string(std::get<std::int64_t>(id->second))},
      {"at", at},
      {"action", action},
      {"detail", std::move(detail)},
      {"actorId", audit_text_json(actor_id)},
      {"actorName", audit_text_json(actor_name)},
      {"via", audit_text_json(via)},
  };
}

}  // namespace

core::Result<core::Json> audit_log_page(BooksContext& ctx, const AuditLogQuery& query) {
  const std::uint32_t limit = query.limit.value_or(kDefaultAuditPageRows);
  // Limit and dates are checked first, then the cursor, then the actor id, so a query with several
  // faults reports the first in that order.
  TAVORO_TRY(check_audit_query(query, limit));
  // Without a cursor the bound is the largest 64-bit integer, so the page starts at the newest
  // row.
  std::int64_t below_id = std::numeric_limits<std::int64_t>::max();
  if (query.cursor) below_id = TAVORO_TRY(parse_audit_cursor(*query.cursor));
  if (query.actor_id) TAVORO_TRY(core::check_text_length(query.actor_id->size(), kMaxActorIdBytes));

  const SqlValue actor = sql_optional_text(query.actor_id);
  // Cutting the stored time to its first ten characters makes the to date include its whole day.
  // The actor is bound twice: NULL switches the filter off, else the column must equal it. One row
  // beyond the limit is asked for, only to learn whether another page follows.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      ctx.connection,
      "SELECT * FROM audit_log WHERE id<? AND substr(at,1,10)>=? AND substr(at,1,10)<=? AND "
      "(? IS NULL OR actor_id=?) ORDER BY id DESC LIMIT ?",
      {below_id, query.from.value_or(std::string(kEarliestDate)),
       query.to.value_or(std::string(kLatestDate)), actor, actor,
       static_cast<std::int64_t>(limit) + 1}));

  core::Json page_rows = core::Json::array();
  for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
    core::Json row = TAVORO_TRY(audit_row_json(ctx, rows[i]));
    page_rows.push_back(std::move(row));
  }
  core::Json next_cursor = nullptr;
  // With limit 2 and ids 4, 3 and 2 read, 4 and 3 are returned and the cursor is "3", so the next
  // page starts at 2. A limit of at least 1 means back() has a row here.
  if (rows.size() > limit) next_cursor = page_rows.back()["id"];
  return core::Json{{"rows", std::move(page_rows)}, {"nextCursor", std::move(next_cursor)}};
}

}  // namespace tavoro::db
