// The release of a match group and the unmatching of statement lines.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// The first column of every row, as text.
core::Result<std::vector<std::string>> release_text_column(BooksContext& books,
                                                           std::string_view sql,
                                                           const std::vector<SqlValue>& params,
                                                           std::string_view column) {
  // The value is read by the name in `column`, so the SQL has to return or alias a column of that
  // name. One unreadable value fails the whole call.
  std::vector<std::string> values;
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));
  for (const RowMap& row : rows) {
    const std::string_view value = TAVORO_TRY(row_str(row, column));
    // Copied into a string because the rows the view came from are gone once this function
    // returns.
    values.emplace_back(value);
  }
  return values;
}

// Every allocation's account and date pass the signed-match guard at the
// group's date, the latest of them: a group straddling a signed-off as-at date
// is frozen by it.
core::Status guard_group_allocations(BooksContext& books, std::string_view group_id) {
  // An item is either a statement line or a journal line, so both sides are left joined and
  // COALESCE takes the account and date from whichever is there.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT COALESCE(l.money_account_id,el.account_id) AS "
                     "account,COALESCE(l.date,e.date) AS date "
                     "FROM match_items m LEFT JOIN statement_lines l ON l.id=m.statement_line_id "
                     "LEFT JOIN entry_lines el ON el.entry_id=m.entry_id AND el.line_no=m.line_no "
                     "LEFT JOIN entries e ON e.id=m.entry_id WHERE m.group_id=? ORDER BY m.rowid",
                     {std::string(group_id)}));
  std::string group_date;
  for (const RowMap& row : rows) {
    const std::string_view date = TAVORO_TRY(row_str(row, "date"));
    if (date > group_date) group_date = date;
  }
  // A second pass over the same rows, since the group's date is known only after all of them were
  // read. Each item's account is checked, as a group can hold items of different accounts.
  for (const RowMap& row : rows) {
    const std::string_view account = TAVORO_TRY(row_str(row, "account"));
    TAVORO_TRY(check_signed_off_match(books, account, group_date));
  }
  return {};
}

// The group's cleared items in draft reconciliations: a statement item of one
// of its lines, or a book item ("entry:line") of one of its journal lines, that
// no other confirmed group still covers. The group is already unmatched here,
// so it no longer counts as cover. Locked and other signed ones stay as signed.
constexpr std::string_view kDraftTicksOfGroup =
    "SELECT ri.id,ri.reconciliation_id,ri.side,ri.item_id FROM reconciliation_items ri JOIN "
    "reconciliations r ON r.id=ri.reconciliation_id WHERE r.status='draft' AND ri.cleared=1 AND "
    "((ri.side='statement' AND ri.item_id IN (SELECT statement_line_id FROM match_items WHERE "
    "group_id=?1 AND statement_line_id IS NOT NULL) AND NOT EXISTS(SELECT 1 FROM match_items mi "
    "JOIN match_groups g ON g.id=mi.group_id WHERE g.status='confirmed' AND "
    "mi.statement_line_id=ri.item_id)) OR (ri.side='book' AND ri.item_id IN (SELECT "
    "entry_id||':'||line_no FROM match_items WHERE group_id=?1 AND entry_id IS NOT NULL) AND NOT "
    "EXISTS(SELECT 1 FROM match_items mi JOIN match_groups g ON g.id=mi.group_id WHERE "
    "g.status='confirmed' AND mi.entry_id||':'||mi.line_no=ri.item_id))) ORDER BY "
    "ri.reconciliation_id,ri.side,ri.item_id";

// Collects the ticks first and then clears them one by one, so the updates cannot disturb the
// query that finds them. The returned list goes into the event; it is an empty array, not null,
// when nothing was ticked.
core::Result<core::Json> untick_draft_items(BooksContext& books, std::string_view group_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, kDraftTicksOfGroup, {SqlValue(std::string(group_id))}));
  core::Json unticked = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    TAVORO_TRY(sql_execute(books.connection, "UPDATE reconciliation_items SET cleared=0 WHERE id=?",
                           {SqlValue(std::string(id))}));
    const std::string_view reconciliation = TAVORO_TRY(row_str(row, "reconciliation_id"));
    const std::string_view side = TAVORO_TRY(row_str(row, "side"));
    const std::string_view item = TAVORO_TRY(row_str(row, "item_id"));
    unticked.push_back({{"reconciliationId", reconciliation}, {"side", side}, {"itemId", item}});
  }
  return unticked;
}

// Sends the group's statement lines back to the inbox and returns which they were, each with the
// entry it had until now.
core::Result<core::Json> release_group_lines(BooksContext& books, std::string_view group_id) {
  // GROUP BY names a line once even when several items of the group allocate it, and MIN(rowid)
  // keeps the order of first allocation.
  const std::vector<std::string> lines = TAVORO_TRY(release_text_column(
      books,
      "SELECT statement_line_id AS id FROM match_items WHERE group_id=? AND "
      "statement_line_id IS NOT NULL GROUP BY statement_line_id ORDER BY MIN(rowid)",
      {std::string(group_id)}, "id"));
  core::Json released = core::Json::array();
  for (const std::string& line_id : lines) {
    // Has to be read before the update below sets entry_id to NULL; afterwards the event could no
    // longer tell which entry the line had.
    const SqlValue entry = TAVORO_TRY(query_scalar(
        books.connection, "SELECT entry_id FROM statement_lines WHERE id=?", {line_id}));
    const auto* entry_id = std::get_if<std::string>(&entry);
    released.push_back(
        {{"lineId", line_id}, {"entryId", entry_id ? core::Json(*entry_id) : core::Json(nullptr)}});
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE statement_lines SET status='new',entry_id=NULL WHERE id=?",
                           {line_id}));
  }
  return released;
}

// Decides what becomes of the group's difference entry and returns the event's "adjustment" value:
// null when there is nothing to settle, otherwise the entry with either "kept" or the reversal's
// id.
core::Result<core::Json> settle_difference(BooksContext& books, const MatchReleaseBooks& release,
                                           const std::optional<std::string>& entry_id,
                                           bool keep_difference) {
  if (!entry_id) return core::Json(nullptr);
  // Looks for a state row with live=0. This comes before the keep_difference test, so an entry
  // already reversed is reported as null and not as kept, and it is not reversed a second time.
  const SqlValue reversed = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM entry_state WHERE entry_id=? AND live=0", {*entry_id}));
  if (!std::holds_alternative<std::monostate>(reversed)) return core::Json(nullptr);
  if (keep_difference) return core::Json{{"entryId", *entry_id}, {"kept", true}};
  // The step that can be refused by the lock date. The error goes up through TAVORO_TRY, and the
  // surrounding write takes back what was changed before it.
  const std::string reversal_id = TAVORO_TRY(release.reverse_difference(books, *entry_id));
  return core::Json{{"entryId", *entry_id}, {"reversalId", reversal_id}};
}

// Carries out the release in a fixed order and gathers each step's result for the event. It opens
// no write of its own, so it must be called inside one; unmatch_group does that and has already
// checked that the group is confirmed.
core::Status release_match_group(BooksContext& books, const MatchReleaseBooks& release,
                                 std::string_view group_id,
                                 const std::optional<std::string>& difference_id,
                                 const core::Json& detail, const std::optional<std::string>& reason,
                                 bool keep_difference) {
  // Runs before the first update, so a signed-off match is refused while nothing has been touched.
  TAVORO_TRY(guard_group_allocations(books, group_id));
  // Must come before the ticks are looked up: a group still confirmed would count as cover for its
  // own items, and none of them would be unticked.
  TAVORO_TRY(sql_execute(books.connection, "UPDATE match_groups SET status='unmatched' WHERE id=?",
                         {std::string(group_id)}));
  const core::Json unticked = TAVORO_TRY(untick_draft_items(books, group_id));
  const core::Json released = TAVORO_TRY(release_group_lines(books, group_id));
  const core::Json adjustment =
      TAVORO_TRY(settle_difference(books, release, difference_id, keep_difference));
  // Starts from a copy of the caller's keys; a detail that is not an object is replaced by an
  // empty one. The keys set below overwrite any of the same name.
  core::Json event = detail.is_object() ? detail : core::Json::object();
  event["groupId"] = group_id;
  event["note"] = reason ? core::Json(*reason) : core::Json(nullptr);
  event["adjustment"] = adjustment;
  event["unticked"] = unticked;
  event["released"] = released;
  // Written last, because the event reports the results of all the steps before it.
  return append_recon_event(books, "unmatch", event);
}

}  // namespace

core::Status unmatch_group(BooksContext& books, const MatchReleaseBooks& release,
                           std::string_view group_id, const core::Json& detail,
                           const std::optional<std::string>& reason, bool keep_difference) {
  const std::optional<RowMap> group = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT adjustment_entry_id FROM match_groups WHERE id=? AND status='confirmed'",
      {std::string(group_id)}));
  // An unknown id and a group already unmatched both end here as success, with no event, so
  // releasing a group twice does no harm.
  if (!group) return {};
  const std::optional<std::string> difference_id =
      TAVORO_TRY(row_text(*group, "adjustment_entry_id"));
  // The difference id was read above, so it is handed in; the release itself uses `inner`, the
  // context of this write.
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    return release_match_group(inner, release, group_id, difference_id, detail, reason,
                               keep_difference);
  });
}

// DISTINCT matters when a group allocates the same line in more than one item; the group is still
// listed once. An unknown line simply gives an empty list, so checking that the line exists is up
// to the caller.
core::Result<std::vector<std::string>> confirmed_groups_of_statement_line(
    BooksContext& books, std::string_view line_id) {
  return release_text_column(
      books,
      "SELECT DISTINCT g.id FROM match_items m JOIN match_groups g ON g.id=m.group_id "
      "WHERE m.statement_line_id=? AND g.status='confirmed' ORDER BY g.id",
      {std::string(line_id)}, "id");
}

core::Result<std::vector<std::string>> confirmed_groups_of_book_line(BooksContext& books,
                                                                     std::string_view entry_id,
                                                                     std::int64_t line_no) {
  return release_text_column(
      books,
      "SELECT DISTINCT g.id FROM match_items m JOIN match_groups g ON g.id=m.group_id "
      "WHERE m.entry_id=? AND m.line_no=? AND g.status='confirmed' ORDER BY g.id",
      {std::string(entry_id), line_no}, "id");
}

// Wraps all the groups in one write: if the second of two groups is refused, the error ends the
// loop and the first group's release does not stand either.
core::Status release_statement_line(BooksContext& books, const MatchReleaseBooks& release,
                                    std::string_view line_id,
                                    const std::optional<std::string>& reason,
                                    bool keep_difference) {
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The ids are collected before the loop, since each release changes the status this query
    // selects on.
    const std::vector<std::string> groups =
        TAVORO_TRY(confirmed_groups_of_statement_line(inner, line_id));
    // The same detail serves each group; unmatch_group adds the group's own keys to a copy, so a
    // line in two groups gives two separate events.
    const core::Json detail = {{"lineId", line_id}};
    for (const std::string& group_id : groups) {
      TAVORO_TRY(unmatch_group(inner, release, group_id, detail, reason, keep_difference));
    }
    return {};
  });
}

}  // namespace tavoro::db
