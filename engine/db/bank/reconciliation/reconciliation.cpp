// Working out a reconciliation from the books and changing a draft: saving its
// statement balance, ticking items, booking the difference, reading and listing.
#include "db/bank/reconciliation/reconciliation.hpp"

#include "db/bank/reconciliation/signed_snapshot.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/bank_rules.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "core/strict_json.hpp"
#include "db/bank/statements/statement_volume.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"
#include "db/books/money/vat_lines.hpp"

namespace tavoro::db {

// ---- command inputs ------------------------------------------------------------

struct SaveReconciliationInput {
  std::string money_account_id;
  // Account and date together identify a reconciliation: the row id is derived from the pair, and
  // saving again for the same pair updates the draft instead of adding a second row.
  std::string as_at;
  // When absent, a new reconciliation takes the balance found in the imported statements, and an
  // existing draft keeps the one it has stored.
  std::optional<core::Amount> statement_balance;
  std::optional<std::string> note;
};

// One item to tick or untick. The side is part of the item's key, so the same id text on the two
// sides means two different items.
struct ReconTick {
  ReconSide side = ReconSide::Statement;
  std::string item_id;
  bool cleared = false;
};

// The one-item form of the batch input; clear_recon_item_command turns it into a batch of one, so
// both forms pass the same checks.
struct ClearReconItemInput {
  std::string reconciliation_id;
  ReconSide side = ReconSide::Statement;
  std::string item_id;
  bool cleared = false;
};

struct ClearReconItemsInput {
  std::string reconciliation_id;
  std::vector<ReconTick> items;
};

struct BookReconDifferenceInput {
  std::string reconciliation_id;
  std::string account_id;
  // Signed as the change to the money account. When absent the whole difference is booked; a
  // smaller amount leaves the rest of the difference open.
  std::optional<core::Amount> amount;
  std::optional<std::string> note;
};

namespace {

// Exactly the side word; the enumeration's object form is not a side.
core::Result<ReconSide> as_recon_side(const core::Json& value) {
  // The position of the word in kReconSideWords is the enum value, so the list and ReconSide must
  // keep the same order.
  if (value.is_string()) {
    const auto& word = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kReconSideWords.size(); ++i) {
      if (word == kReconSideWords[i]) return static_cast<ReconSide>(i);
    }
  }
  return std::unexpected(core::invalid_input(core::kCheckFields));
}

}  // namespace

constexpr auto record_fields(core::RecordTag<SaveReconciliationInput>) {
  using R = SaveReconciliationInput;
  return core::fields(core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      core::member<&R::as_at, core::as_date>("asAt"),
                      core::member<&R::statement_balance, core::as_amount>("statementBalance"),
                      core::member<&R::note, core::as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<ReconTick>) {
  using R = ReconTick;
  // The side reader is a template argument here, so it has to be declared above these tables.
  return core::fields(core::member<&R::side, as_recon_side>("side"),
                      core::member<&R::item_id, core::as_text>("itemId"),
                      core::member<&R::cleared, core::as_bool>("cleared"));
}

constexpr auto record_fields(core::RecordTag<ClearReconItemInput>) {
  using R = ClearReconItemInput;
  return core::fields(core::member<&R::reconciliation_id, core::as_identifier>("reconciliationId"),
                      core::member<&R::side, as_recon_side>("side"),
                      core::member<&R::item_id, core::as_text>("itemId"),
                      core::member<&R::cleared, core::as_bool>("cleared"));
}

constexpr auto record_fields(core::RecordTag<ClearReconItemsInput>) {
  using R = ClearReconItemsInput;
  return core::fields(core::member<&R::reconciliation_id, core::as_identifier>("reconciliationId"),
                      core::member<&R::items, core::as_list<core::as_record<ReconTick>>>("items"));
}

constexpr auto record_fields(core::RecordTag<BookReconDifferenceInput>) {
  using R = BookReconDifferenceInput;
  return core::fields(core::member<&R::reconciliation_id, core::as_identifier>("reconciliationId"),
                      core::member<&R::account_id, core::as_identifier>("accountId"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kMostTicks = 100'000;
// Ticks per logged event, not per transaction: the chunks of one call share a single write.
constexpr std::size_t kTickChunk = 500;
// The note limits count bytes of the stored text, so accented or non-Latin writing reaches them in
// fewer characters.
constexpr std::size_t kMostBalanceNoteBytes = 4'000;
constexpr std::size_t kMostDifferenceNoteBytes = 1'000;
constexpr std::string_view kEarlierOpen =
    "An earlier reconciliation for this account is still open";
// Added when the frozen item rows no longer agree with the count or hash in the signed record. The
// record is still returned, with this text among its warnings.
constexpr std::string_view kSavedItemsChanged =
    "Some saved items of this signed reconciliation are missing or changed";
constexpr std::string_view kChangedSinceSignOff =
    "Changed since sign-off. Return it to the preparer to sign again";
// For a row whose status says signed but which holds no snapshot; the reader then falls back to
// the live figures and adds this text.
constexpr std::string_view kNoSavedRecord =
    "This signed-off bank match has no saved record. Reopen it and sign it off again";

// Gives back an error in each case, so wrapping the call in TAVORO_TRY ends the surrounding
// function or write body at that point. The statements after such a line can rely on the refused
// condition being false.
core::Status refuse_recon(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// ---- stored values ---------------------------------------------------------------

core::Result<std::string> recon_text(const RowMap& row, std::string_view column) {
  // The view points into the row, so the text is copied to let the result outlive it.
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

// A stored amount, which must lie in the safe range.
core::Result<core::Amount> recon_amount(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

// Sums overflow a 64-bit count only from values already out of range: that is
// damaged storage, while a sum beyond the safe range is an amount refusal.
core::Result<core::Amount> recon_add(core::Amount a, core::Amount b) {
  // Added in the wider type, so the checks see the true sum instead of one that has already
  // wrapped.
  const core::Wide sum = core::Wide{a} + core::Wide{b};
  if (sum > std::numeric_limits<std::int64_t>::max() ||
      sum < std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(core::storage_error());
  }
  return core::safe_amount(sum);
}

// The index in the word list is the enum value, as with the sides. The word comes from the
// database here, so an unknown one is reported as a storage error and not as bad input.
core::Result<ReconStatus> recon_status_of(std::string_view word) {
  for (std::size_t i = 0; i < kReconStatusWords.size(); ++i) {
    if (word == kReconStatusWords[i]) return static_cast<ReconStatus>(i);
  }
  return std::unexpected(core::storage_error());
}

// The stored-value counterpart of as_recon_side: the same lookup, but a failure means a damaged
// row rather than a wrong argument.
core::Result<ReconSide> recon_side_of(std::string_view word) {
  for (std::size_t i = 0; i < kReconSideWords.size(); ++i) {
    if (word == kReconSideWords[i]) return static_cast<ReconSide>(i);
  }
  return std::unexpected(core::storage_error());
}

// The index is not checked, so the value must be a real enumerator, as the two side readers
// produce.
std::string_view side_word(ReconSide side) {
  return kReconSideWords[static_cast<std::size_t>(side)];
}

core::Json recon_optional_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// ---- the live view ---------------------------------------------------------------

using ReconItemKey = std::pair<std::string, std::string>;  // side word, item id
using ReconClearMap = std::map<ReconItemKey, bool>;

// What the ticks and earlier sign-offs say about one item. An item that is not shown was settled
// in an earlier signed reconciliation: it leaves the item list, but on the book side its amount
// still counts in the totals.
struct ClearState {
  bool cleared = false;
  bool shown = true;
};

// Decides in a fixed order: a tick in this reconciliation, then a cleared mark frozen earlier,
// then the default from matching. For example, an item frozen as cleared in January is hidden in
// February, unless February holds its own tick for it, in which case it is shown with that tick's
// value.
ClearState item_clear_state(const ReconClearMap& ticks, const ReconClearMap& marks,
                            const ReconItemKey& key, bool default_cleared) {
  // A tick stored as false is a decision too. It overrides a full match, so an item the user has
  // unticked does not come back as cleared.
  if (const auto tick = ticks.find(key); tick != ticks.end()) return {tick->second, true};
  // A mark frozen as not cleared falls through: the item was still outstanding at that sign-off
  // and has to appear again now.
  if (const auto mark = marks.find(key); mark != marks.end() && mark->second) return {true, false};
  return {default_cleared, true};
}

core::Result<RowMap> reconciliation_row(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM reconciliations WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kBankMatchNotFound));
  return *row;
}

// Read in place: a year-end holds tens of thousands of ticks and marks.
core::Status read_clear_rows(BooksContext& books, std::string_view sql, SqlParams params,
                             ReconClearMap& into) {
  // Serves both the ticks and the snapshot items, so each query must select side, item id and
  // cleared in that order.
  const ColumnRowHandler read = [&into](const ColumnRow& row) -> core::Result<RowFlow> {
    const std::string_view side = TAVORO_TRY(row.text(0));
    // The parsed side is not needed, as the map is keyed by the word. The check makes an unknown
    // word fail the read instead of sitting in the map where no item would ever look it up.
    TAVORO_TRY(recon_side_of(side));
    const std::string_view item = TAVORO_TRY(row.text(1));
    std::int64_t cleared = 0;
    // A null in the cleared column reads as not cleared.
    if (!row.is_null(2)) cleared = TAVORO_TRY(row.integer(2));
    // Assigned rather than inserted, so a later row replaces an earlier one. Reading several
    // snapshots into one map depends on this.
    into[{std::string(side), std::string(item)}] = cleared == 1;
    return RowFlow::Continue;
  };
  return query_each_column_row(books.connection, sql, std::move(params), read);
}

// What the earlier signed reconciliations of the account froze, the latest
// as-at date winning where two hold the same item.
core::Result<ReconClearMap> brought_forward_marks(BooksContext& books, std::string_view account,
                                                  std::string_view as_at) {
  // Ascending by date, so that the latest snapshot is read last and its marks win. Drafts, and
  // signed rows without a snapshot, have nothing frozen and contribute no marks.
  const auto earlier = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,snapshot_json FROM reconciliations WHERE money_account_id=? AND as_at<? AND "
      "status<>'draft' AND snapshot_json IS NOT NULL ORDER BY as_at",
      {std::string(account), std::string(as_at)}));
  ReconClearMap marks;
  for (const RowMap& row : earlier) {
    const std::string id = TAVORO_TRY(recon_text(row, "id"));
    const std::string snapshot = TAVORO_TRY(recon_text(row, "snapshot_json"));
    const SignedSnapshot frozen = TAVORO_TRY(read_signed_snapshot_text(snapshot));
    const std::string& hash = frozen.snapshot_hash;
    // The hash is part of the filter, so rows saved under a different snapshot of the same
    // reconciliation are not mixed in.
    TAVORO_TRY(read_clear_rows(books,
                               "SELECT side,item_id,cleared FROM reconciliation_snapshot_items "
                               "WHERE reconciliation_id=? AND snapshot_hash=? ORDER BY position",
                               {id, hash}, marks));
  }
  return marks;
}

// Confirmed groups count only when no part of the other side is dated after
// the reconciliation: a match finished later was not yet known at the date.
constexpr std::string_view kStatementItemsSql =
    "SELECT l.id,l.date,l.description,l.amount,m.matched FROM statement_lines l LEFT JOIN ("
    "SELECT i.statement_line_id AS line_id,SUM(i.amount) AS matched FROM match_items i "
    "JOIN match_groups g ON g.id=i.group_id WHERE g.status='confirmed' AND "
    "i.statement_line_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM match_items b JOIN entries e "
    "ON e.id=b.entry_id WHERE b.group_id=g.id AND e.date>?2) GROUP BY i.statement_line_id) m "
    "ON m.line_id=l.id WHERE l.money_account_id=?1 AND l.date<=?2 AND l.status<>'ignored' "
    "ORDER BY l.date,l.id";

// The book-side mirror of the query above. Matched amounts are summed per entry and line number,
// because one entry can touch the account on several lines. A group holding a statement line dated
// after the as-at date is left out whole: as at 2024-02-29, a payment booked on 27 February and
// matched with a bank line of 2 March still reads as unmatched, and so stays outstanding.
constexpr std::string_view kBookItemsSql =
    "SELECT e.id,e.date,e.memo,e.source,el.line_no,el.amount,m.matched FROM entry_lines el "
    "JOIN entries e ON e.id=el.entry_id LEFT JOIN ("
    "SELECT i.entry_id,i.line_no,SUM(i.amount) AS matched FROM match_items i "
    "JOIN match_groups g ON g.id=i.group_id WHERE g.status='confirmed' AND i.entry_id IS NOT NULL "
    "AND NOT EXISTS (SELECT 1 FROM match_items s JOIN statement_lines sl ON "
    "sl.id=s.statement_line_id WHERE s.group_id=g.id AND sl.date>?2) "
    "GROUP BY i.entry_id,i.line_no) m ON m.entry_id=el.entry_id AND m.line_no=el.line_no "
    "WHERE el.account_id=?1 AND e.date<=?2 ORDER BY e.date,e.seq,el.line_no";

// Stops at the largest value the counter can hold instead of wrapping round to zero.
void count_brought_forward(Reconciliation& record) {
  if (record.brought_forward_items < std::numeric_limits<std::uint32_t>::max()) {
    ++record.brought_forward_items;
  }
}

// Works the figures out from the books as they are now, whatever the row's status, and writes
// nothing. Ticks and marks are loaded first because both item passes consult them, and the
// difference comes after the book pass because that pass builds the cleared total. The
// roll-forward and the ignored lines are not filled in here; get_reconciliation adds them.
core::Result<Reconciliation> compute_reconciliation(BooksContext& books, const RowMap& row) {
  Reconciliation record;
  record.id = TAVORO_TRY(recon_text(row, "id"));
  // The stored ids are checked before they are used as keys for the queries that follow.
  TAVORO_TRY(core::check_identifier(record.id));
  record.money_account_id = TAVORO_TRY(recon_text(row, "money_account_id"));
  TAVORO_TRY(core::check_identifier(record.money_account_id));
  const std::string stored_date = TAVORO_TRY(recon_text(row, "as_at"));
  record.as_at = TAVORO_TRY(core::parse_iso_date(stored_date));

  ReconClearMap ticks;
  TAVORO_TRY(read_clear_rows(
      books, "SELECT side,item_id,cleared FROM reconciliation_items WHERE reconciliation_id=?",
      {record.id}, ticks));
  const ReconClearMap marks =
      TAVORO_TRY(brought_forward_marks(books, record.money_account_id, record.as_at));
  // Both sides are read in place, a row at a time: a RowMap per line would
  // cost more than the line's own work.
  const ColumnRowHandler statement_item = [&](const ColumnRow& line) -> core::Result<RowFlow> {
    ReconItem item;
    item.side = ReconSide::Statement;
    item.id = TAVORO_TRY(line.text(0));
    const std::int64_t amount = TAVORO_TRY(line.integer(3));
    item.amount = TAVORO_TRY(core::safe_amount(amount));
    std::optional<std::int64_t> matched;
    if (!line.is_null(4)) matched = TAVORO_TRY(line.integer(4));
    // Linked means that some confirmed match counts at this date, even a partial one; cleared by
    // default needs the full amount.
    item.linked = matched.has_value();
    // A line of -1160 with matches summing to -1160 starts out cleared. With matches of -1000 it
    // is linked but not cleared, and with none the empty optional equals no amount, not even zero.
    const ClearState state =
        item_clear_state(ticks, marks, {"statement", item.id}, matched == item.amount);
    // On this side a settled item just raises the count. The balances are built from the book side
    // alone, so adding its amount here as well would count the same money twice.
    if (!state.shown) {
      count_brought_forward(record);
      return RowFlow::Continue;
    }
    item.date = TAVORO_TRY(line.text(1));
    item.description = TAVORO_TRY(line.text(2));
    // The query stops at the as-at date, so an item dated on that day has age 0 and older ones a
    // positive age.
    item.age_days = TAVORO_TRY(core::days_between(item.date, record.as_at));
    item.cleared = state.cleared;
    record.items.push_back(std::move(item));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, kStatementItemsSql,
                                   {record.money_account_id, record.as_at}, statement_item));

  const ColumnRowHandler book_item = [&](const ColumnRow& line) -> core::Result<RowFlow> {
    ReconItem item;
    item.side = ReconSide::Book;
    const std::string_view entry_id = TAVORO_TRY(line.text(0));
    const std::int64_t line_no = TAVORO_TRY(line.integer(4));
    // The same text is stored in ticks and sent back by callers, and book_recon_difference_command
    // builds it too. Changing the form here would detach the ticks already saved.
    item.id = std::string(entry_id) + ":" + std::to_string(line_no);
    const std::int64_t amount = TAVORO_TRY(line.integer(5));
    item.amount = TAVORO_TRY(core::safe_amount(amount));
    std::optional<std::int64_t> matched;
    if (!line.is_null(6)) matched = TAVORO_TRY(line.integer(6));
    item.linked = matched.has_value();
    const std::string_view source = TAVORO_TRY(line.text(3));
    // Opening entries start out cleared without a match. A tick stored as false can still override
    // that.
    const bool default_cleared = source == "opening" || matched == item.amount;
    const ClearState state = item_clear_state(ticks, marks, {"book", item.id}, default_cleared);
    // Added before the hidden items are skipped, so settled ones stay in the totals. With 5000
    // brought forward, 300 ticked and 200 open, the book balance is 5500, the cleared total 5300
    // and the brought-forward sum 5000, while the list shows just two items.
    record.book_balance = TAVORO_TRY(recon_add(record.book_balance, item.amount));
    if (state.cleared) {
      record.cleared_total = TAVORO_TRY(recon_add(record.cleared_total, item.amount));
    }
    // Hidden items have a cleared mark, so their amounts are already in the cleared total; this
    // keeps a separate sum of that part.
    if (!state.shown) {
      record.brought_forward = TAVORO_TRY(recon_add(record.brought_forward, item.amount));
      count_brought_forward(record);
      return RowFlow::Continue;
    }
    item.date = TAVORO_TRY(line.text(1));
    item.description = TAVORO_TRY(line.text(2));
    item.age_days = TAVORO_TRY(core::days_between(item.date, record.as_at));
    item.cleared = state.cleared;
    record.items.push_back(std::move(item));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, kBookItemsSql,
                                   {record.money_account_id, record.as_at}, book_item));

  record.statement_balance = TAVORO_TRY(recon_amount(row, "statement_balance"));
  const std::vector<std::string> drafts =
      TAVORO_TRY(earlier_draft_dates(books, record.money_account_id, record.as_at));
  // An open earlier draft does not stop the calculation. Its ticks are not brought forward,
  // though, since marks are read from signed reconciliations, so items ticked there still show
  // here.
  if (!drafts.empty()) record.warnings.emplace_back(kEarlierOpen);
  // A statement balance of 10000 against 9700 cleared leaves 300; a negative result means more has
  // been cleared than the statement holds. The total has passed the amount range check, so
  // negating it cannot overflow.
  record.difference = TAVORO_TRY(recon_add(record.statement_balance, -record.cleared_total));

  const std::string status = TAVORO_TRY(recon_text(row, "status"));
  record.status = TAVORO_TRY(recon_status_of(status));
  // The sign-off columns may be null, which is how reopening leaves them in a draft; notes, in
  // contrast, must hold text.
  record.prepared_by = TAVORO_TRY(row_text(row, "prepared_by"));
  record.prepared_device = TAVORO_TRY(row_text(row, "prepared_device"));
  record.prepared_at = TAVORO_TRY(row_text(row, "prepared_at"));
  record.reviewed_by = TAVORO_TRY(row_text(row, "reviewed_by"));
  record.reviewed_device = TAVORO_TRY(row_text(row, "reviewed_device"));
  record.reviewed_at = TAVORO_TRY(row_text(row, "reviewed_at"));
  record.notes = TAVORO_TRY(recon_text(row, "notes"));
  return record;
}

// Runs a query that returns a single SUM and checks that the result is a usable amount.
core::Result<core::Amount> sum_statement_lines(BooksContext& books, std::string_view sql,
                                               SqlParams params) {
  const SqlValue total = TAVORO_TRY(query_scalar(books.connection, sql, std::move(params)));
  // SQLite gives NULL for the SUM of no rows, which here means no movement.
  if (std::holds_alternative<std::monostate>(total)) return core::Amount{0};
  const auto* number = std::get_if<std::int64_t>(&total);
  // The sum of integer values is an integer in SQLite, so another type points to a stored amount
  // that is not a whole number.
  if (number == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*number);
}

// Tests the statement balance against the bank's own lines, without looking at ticks or books. An
// opening of 1000 and movements of 250 give 1250 expected; a stated balance of 1300 then leaves a
// difference of 50, which suggests lines missing from the import or a mistyped balance.
core::Status roll_forward(BooksContext& books, Reconciliation& record) {
  // The nearest earlier reconciliation is used whatever its status, so a draft's balance can serve
  // as the opening too.
  const std::optional<RowMap> previous = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT statement_balance,as_at FROM reconciliations WHERE money_account_id=? AND as_at<? "
      "ORDER BY as_at DESC LIMIT 1",
      {record.money_account_id, record.as_at}));
  RollForward roll;
  if (previous) {
    roll.opening = TAVORO_TRY(recon_amount(*previous, "statement_balance"));
    roll.opening_date = TAVORO_TRY(recon_text(*previous, "as_at"));
    // That balance already includes the lines of its own date, so the sum starts after it. With an
    // opening at 2024-01-31, a line of 31 January is left out and one of 1 February is the first
    // that can count.
    roll.movements = TAVORO_TRY(sum_statement_lines(
        books,
        "SELECT SUM(amount) FROM statement_lines WHERE money_account_id=? AND date>? AND date<=?",
        {record.money_account_id, *roll.opening_date, record.as_at}));
  } else {
    // For the account's first reconciliation, the opening comes from the earliest statement period
    // that states one.
    const std::optional<RowMap> statement = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT opening_balance,period_start FROM statements WHERE money_account_id=? AND "
        "opening_balance IS NOT NULL AND period_start<=? ORDER BY period_start,imported_at LIMIT 1",
        {record.money_account_id, record.as_at}));
    // With no opening to start from, the roll-forward stays unset, and the reply carries null for
    // it. This is not an error.
    if (!statement) return {};
    roll.opening = TAVORO_TRY(recon_amount(*statement, "opening_balance"));
    roll.opening_date = TAVORO_TRY(recon_text(*statement, "period_start"));
    roll.opening_before_date = true;
    // Here the opening stands before the first day's lines, so that day is counted in. Using the
    // strict comparison of the branch above would drop the first day's movements, and
    // opening_before_date tells the reader which of the two applies.
    roll.movements = TAVORO_TRY(sum_statement_lines(
        books,
        "SELECT SUM(amount) FROM statement_lines WHERE money_account_id=? AND date>=? AND date<=?",
        {record.money_account_id, *roll.opening_date, record.as_at}));
  }
  roll.expected = TAVORO_TRY(recon_add(roll.opening, roll.movements));
  roll.difference = TAVORO_TRY(recon_add(record.statement_balance, -roll.expected));
  record.roll_forward = roll;
  return {};
}

// Collects the lines set aside as ignored in this period. They are absent from the items, so
// listing them with their reasons is how a reader of the reconciliation sees what was left out.
core::Status ignored_lines(BooksContext& books, Reconciliation& record) {
  // Only signed reconciliations move the start of the period. An earlier draft does not, so lines
  // ignored in its time are listed again here.
  const SqlValue since = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT MAX(as_at) FROM reconciliations WHERE money_account_id=? AND as_at<? AND "
      "status<>'draft'",
      {record.money_account_id, record.as_at}));
  const auto* since_text = std::get_if<std::string>(&since);
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,date,description,amount,ignore_reason FROM statement_lines WHERE "
      "money_account_id=? AND status='ignored' AND date>? AND date<=? ORDER BY date,rowid",
      {record.money_account_id, since_text ? *since_text : std::string(), record.as_at}));
  for (const RowMap& row : rows) {
    IgnoredLine line;
    line.id = TAVORO_TRY(recon_text(row, "id"));
    line.date = TAVORO_TRY(recon_text(row, "date"));
    line.description = TAVORO_TRY(recon_text(row, "description"));
    line.amount = TAVORO_TRY(recon_amount(row, "amount"));
    line.reason = TAVORO_TRY(row_text(row, "ignore_reason"));
    record.ignored.push_back(std::move(line));
  }
  return {};
}

// Replies carry their members in ascending byte order of the names, at every
// level, as the rest of the reconciliation layer writes its values.
core::Json recon_sorted(const core::Json& value) {
  // Elements keep their order, which carries meaning, such as the date order of the lines; only
  // the names inside each element are sorted.
  if (value.is_array()) {
    core::Json list = core::Json::array();
    for (const core::Json& element : value) list.push_back(recon_sorted(element));
    return list;
  }
  if (!value.is_object()) return value;
  std::vector<std::string> names;
  for (const auto& [name, member] : value.items()) names.push_back(name);
  std::ranges::sort(names);
  core::Json sorted = core::Json::object();
  // Sorting goes down into each member, so nested objects such as the roll-forward come out in the
  // same order as the top level.
  for (const std::string& name : names) sorted[name] = recon_sorted(value.at(name));
  return sorted;
}

// Members already in ascending order of their names, as recon_sorted would leave them.
core::Json recon_item_json(const ReconItem& item) {
  core::Json json = core::Json::object();
  json["ageDays"] = item.age_days;
  json["amount"] = item.amount;
  json["cleared"] = item.cleared;
  json["date"] = item.date;
  json["description"] = item.description;
  json["id"] = item.id;
  json["linked"] = item.linked;
  json["side"] = side_word(item.side);
  return json;
}

}  // namespace

// Builds the reply in two steps: the small members are collected in reading order and sorted as a
// whole, then the items are added to the sorted result. A new member can therefore be added
// anywhere in the first part, but a new item field must go in its sorted place in recon_item_json.
core::Json reconciliation_json(const Reconciliation& record) {
  core::Json json = core::Json::object();
  json["id"] = record.id;
  json["moneyAccountId"] = record.money_account_id;
  json["asAt"] = record.as_at;
  json["statementBalance"] = record.statement_balance;
  json["bookBalance"] = record.book_balance;
  json["clearedTotal"] = record.cleared_total;
  json["difference"] = record.difference;
  json["status"] = kReconStatusWords[static_cast<std::size_t>(record.status)];
  json["preparedBy"] = recon_optional_json(record.prepared_by);
  json["preparedDevice"] = recon_optional_json(record.prepared_device);
  json["preparedAt"] = recon_optional_json(record.prepared_at);
  json["reviewedBy"] = recon_optional_json(record.reviewed_by);
  json["reviewedDevice"] = recon_optional_json(record.reviewed_device);
  json["reviewedAt"] = recon_optional_json(record.reviewed_at);
  json["notes"] = record.notes;
  json["preparedNote"] = recon_optional_json(record.prepared_note);
  json["reviewedNote"] = recon_optional_json(record.reviewed_note);
  json["lockedBy"] = recon_optional_json(record.locked_by);
  json["lockedDevice"] = recon_optional_json(record.locked_device);
  json["lockedAt"] = recon_optional_json(record.locked_at);
  json["lockedNote"] = recon_optional_json(record.locked_note);
  json["broughtForward"] = record.brought_forward;
  json["broughtForwardItems"] = record.brought_forward_items;
  // An empty list for now, so that the name takes its sorted place; it is filled after the sort.
  json["items"] = core::Json::array();
  json["warnings"] = record.warnings;
  json["changedSinceSignOff"] = record.changed_since_sign_off;
  if (record.roll_forward) {
    const RollForward& roll = *record.roll_forward;
    json["rollForward"] = {{"opening", roll.opening},
                           {"openingDate", recon_optional_json(roll.opening_date)},
                           {"openingBeforeDate", roll.opening_before_date},
                           {"movements", roll.movements},
                           {"expected", roll.expected},
                           {"difference", roll.difference}};
  } else {
    json["rollForward"] = nullptr;
  }
  json["ignored"] = core::Json::array();
  for (const IgnoredLine& line : record.ignored) {
    json["ignored"].push_back({{"id", line.id},
                               {"date", line.date},
                               {"description", line.description},
                               {"amount", line.amount},
                               {"reason", recon_optional_json(line.reason)}});
  }
  core::Json sorted = recon_sorted(json);
  // Items run to tens of thousands and are written in order, so they skip the
  // sort, which would otherwise copy each one and cost most of the reply.
  core::Json& items = sorted["items"];
  // Room for the known number of items is set aside at once, so the list is not moved repeatedly
  // as it grows.
  items.get_ref<core::Json::array_t&>().reserve(record.items.size());
  for (const ReconItem& item : record.items) items.push_back(recon_item_json(item));
  return sorted;
}

// Finds the drafts of the account dated strictly before the given day, oldest first. A
// reconciliation on the day itself is not in the result, so one never warns about itself.
core::Result<std::vector<std::string>> earlier_draft_dates(BooksContext& books,
                                                           std::string_view money_account_id,
                                                           std::string_view date) {
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT as_at FROM reconciliations WHERE money_account_id=? AND as_at<? AND status='draft' "
      "ORDER BY as_at",
      {std::string(money_account_id), std::string(date)}));
  std::vector<std::string> dates;
  for (const RowMap& row : rows) {
    std::string as_at = TAVORO_TRY(recon_text(row, "as_at"));
    dates.push_back(std::move(as_at));
  }
  return dates;
}

// Passes over the frozen snapshot, so even a signed reconciliation is returned with the figures
// the books give now.
core::Result<Reconciliation> live_reconciliation(BooksContext& books, std::string_view id) {
  const RowMap row = TAVORO_TRY(reconciliation_row(books, id));
  return compute_reconciliation(books, row);
}

// The reader the commands share. A draft is worked out from the books; a signed one comes from its
// snapshot, is checked against its own saved items and, until it is locked, against the books as
// well. Problems found in these comparisons become warnings on the returned record, so it can
// still be opened and reopened.
core::Result<Reconciliation> get_reconciliation(BooksContext& books, std::string_view id) {
  const RowMap row = TAVORO_TRY(reconciliation_row(books, id));
  const std::string status_word = TAVORO_TRY(recon_text(row, "status"));
  const ReconStatus status = TAVORO_TRY(recon_status_of(status_word));
  const std::optional<std::string> snapshot = TAVORO_TRY(row_text(row, "snapshot_json"));
  if (status != ReconStatus::Draft && snapshot) {
    SignedSnapshot frozen = TAVORO_TRY(read_signed_snapshot_text(*snapshot));
    Reconciliation record = std::move(frozen.reconciliation);
    // The items are kept in their own table and not taken from the snapshot text, so they are
    // loaded separately by the hash the snapshot names.
    record.items = TAVORO_TRY(load_snapshot_items(books, record.id, frozen.snapshot_hash));
    const std::string kept_hash = TAVORO_TRY(snapshot_items_hash(record.items));
    // The hash is recalculated from the loaded rows, so an edited row is noticed as well as a
    // missing one.
    if (record.items.size() != frozen.item_count || kept_hash != frozen.snapshot_hash) {
      record.warnings.emplace_back(kSavedItemsChanged);
    }
    // A locked reconciliation is never compared with the books.
    if (record.status == ReconStatus::Prepared || record.status == ReconStatus::Reviewed) {
      const Reconciliation live = TAVORO_TRY(compute_reconciliation(books, row));
      // The totals alone cannot prove that nothing changed: two items of the same amount can swap
      // their ticks and leave both sums equal. The item hash below settles that, and is skipped
      // when the totals already differ.
      bool changed =
          live.book_balance != record.book_balance || live.cleared_total != record.cleared_total;
      if (!changed) {
        const std::string live_hash = TAVORO_TRY(snapshot_items_hash(live.items));
        changed = live_hash != frozen.snapshot_hash;
      }
      if (changed) {
        record.changed_since_sign_off = true;
        record.warnings.emplace_back(kChangedSinceSignOff);
      }
    }
    // These two parts are dropped and read afresh for a signed record too, so they follow the
    // statement lines as they stand now rather than at sign-off. Without the clear, ignored lines
    // held in the snapshot would appear twice, as ignored_lines appends.
    record.roll_forward.reset();
    record.ignored.clear();
    TAVORO_TRY(roll_forward(books, record));
    TAVORO_TRY(ignored_lines(books, record));
    return record;
  }
  Reconciliation record = TAVORO_TRY(compute_reconciliation(books, row));
  if (status != ReconStatus::Draft) record.warnings.emplace_back(kNoSavedRecord);
  TAVORO_TRY(roll_forward(books, record));
  TAVORO_TRY(ignored_lines(books, record));
  return record;
}

// Looks for the bank's own balance at a date in two places: first a statement that ends on exactly
// that day, then the running balances printed on the lines up to it. Empty when neither gives an
// answer.
core::Result<std::optional<StatementBalanceAt>> statement_balance_at(
    BooksContext& books, std::string_view money_account_id, std::string_view date) {
  const std::string account(money_account_id);
  const std::string day(date);
  // If several imported statements end on the same day, the most recently imported one is taken,
  // with the row order deciding a tie.
  const std::optional<RowMap> closing = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT closing_balance FROM statements WHERE money_account_id=? AND period_end=? AND "
      "closing_balance IS NOT NULL ORDER BY imported_at DESC,rowid DESC LIMIT 1",
      {account, day}));
  if (closing) {
    const core::Amount balance = TAVORO_TRY(recon_amount(*closing, "closing_balance"));
    return StatementBalanceAt{balance, day, "closing", true};
  }
  // The last day at or before the date that has a running balance. Asked for 2024-03-31 with the
  // last such line on 2024-03-28, the answer is dated 28 March, and the caller can see that it is
  // older than the day requested.
  const SqlValue last_day = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT MAX(date) FROM statement_lines WHERE money_account_id=? AND date<=? AND balance IS "
      "NOT NULL",
      {account, day}));
  const auto* line_day = std::get_if<std::string>(&last_day);
  if (line_day == nullptr) return std::nullopt;
  // A day can hold several lines with balances, and the file may list them in either direction, so
  // the whole day is handed over and statement_closing_balance works out which balance closes it.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT date,amount,balance FROM statement_lines WHERE money_account_id=? AND date=? AND "
      "balance IS NOT NULL ORDER BY rowid",
      {account, *line_day}));
  std::vector<core::BalanceLine> lines;
  for (const RowMap& row : rows) {
    core::BalanceLine line;
    line.date = TAVORO_TRY(recon_text(row, "date"));
    line.amount = TAVORO_TRY(recon_amount(row, "amount"));
    line.balance = TAVORO_TRY(recon_amount(row, "balance"));
    lines.push_back(std::move(line));
  }
  const std::optional<core::Amount> balance = TAVORO_TRY(core::statement_closing_balance(lines));
  // The day's lines do not always settle on one closing balance; giving no answer makes the caller
  // ask for it.
  if (!balance) return std::nullopt;
  // Says whether an imported statement spans the requested day. If none does, lines between the
  // balance and that day may not have been imported, so the balance is less certain.
  const SqlValue covered = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT EXISTS(SELECT 1 FROM statements WHERE money_account_id=? AND period_start<=?2 AND "
      "period_end>=?2)",
      {account, day}));
  return StatementBalanceAt{
      *balance, *line_day, "running",
      std::get_if<std::int64_t>(&covered) != nullptr && std::get<std::int64_t>(covered) == 1};
}

namespace {

// ---- changes ---------------------------------------------------------------------

core::Result<Reconciliation> refresh_reconciliation_totals(BooksContext& books,
                                                           std::string_view id) {
  // Saving, ticking and booking a difference each end with this step, inside their write. It works
  // the record out again after the change and stores the three totals, so the stored difference
  // that the summaries read matches the reply just given.
  Reconciliation record = TAVORO_TRY(get_reconciliation(books, id));
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE reconciliations SET book_balance=?,cleared_total=?,difference=? WHERE id=?",
      {record.book_balance, record.cleared_total, record.difference, std::string(id)}));
  return record;
}

core::Status upsert_tick(BooksContext& books, std::string_view reconciliation_id, ReconSide side,
                         std::string_view item_id, bool cleared) {
  // The row id is derived from the same three parts as the conflict key, so one item in one
  // reconciliation gives the same id each time.
  const std::string key = std::string(reconciliation_id) + "|" + std::string(side_word(side)) +
                          "|" + std::string(item_id);
  // Ticking again changes the existing row. Unticking stores 0 instead of deleting, since a
  // missing row would let the match or the earlier mark decide once more.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO reconciliation_items(id,reconciliation_id,side,item_id,cleared) "
      "VALUES(?,?,?,?,?) ON CONFLICT(reconciliation_id,side,item_id) DO UPDATE SET "
      "cleared=excluded.cleared",
      {core::stable_id("recon-clear|" + key), std::string(reconciliation_id),
       std::string(side_word(side)), std::string(item_id), std::int64_t{cleared ? 1 : 0}}));
  return {};
}

// Creates the reconciliation for an account and date, or updates its draft. Account and note
// length are checked before the write begins; whether a row exists, and its status, are read
// inside it, so that the decision to insert or update rests on what is being changed.
core::Result<core::Json> save_reconciliation_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const SaveReconciliationInput input =
      TAVORO_TRY(core::read_checked_record<SaveReconciliationInput>(argument_at(args, 0)));
  const Account account = TAVORO_TRY(get_active_account(books, input.money_account_id));
  // Both conditions are needed: a money role on an account of another type, such as income, is
  // refused.
  const bool money_account =
      account.role && core::is_money_role(*account.role) &&
      (account.type == core::AccountType::Asset || account.type == core::AccountType::Expense);
  if (!money_account)
    TAVORO_TRY(refuse_recon("Choose a cash, bank or mobile money account to reconcile"));
  if (input.note) TAVORO_TRY(core::check_text_length(input.note->size(), kMostBalanceNoteBytes));
  // Used for a new row. An existing one is found by account and date and keeps the id it has,
  // which is why row_id is replaced below.
  const std::string id = core::stable_id("recon|" + input.money_account_id + "|" + input.as_at);
  std::optional<Reconciliation> saved;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const std::optional<RowMap> existing = TAVORO_TRY(query_first_row(
        inner.connection,
        "SELECT id,status FROM reconciliations WHERE money_account_id=? AND as_at=?",
        {input.money_account_id, input.as_at}));
    std::string row_id = id;
    if (existing) {
      row_id = TAVORO_TRY(recon_text(*existing, "id"));
      const std::string status = TAVORO_TRY(recon_text(*existing, "status"));
      if (status != "draft") {
        TAVORO_TRY(refuse_recon("Reopen a signed-off bank match before changing it"));
      }
      if (input.statement_balance) {
        // COALESCE keeps the stored notes when no note was sent, while an empty note that was sent
        // replaces them.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "UPDATE reconciliations SET statement_balance=?,notes=COALESCE(?,notes) WHERE id=?",
            {*input.statement_balance, sql_optional_text(input.note), row_id}));
      }
    } else {
      std::optional<core::Amount> balance = input.statement_balance;
      // The order of preference is the balance sent, then the one found in the imported
      // statements. With neither, the save is refused, as no difference could be worked out.
      if (!balance) {
        const std::optional<StatementBalanceAt> found =
            TAVORO_TRY(statement_balance_at(inner, input.money_account_id, input.as_at));
        if (found) balance = found->balance;
      }
      if (!balance) TAVORO_TRY(refuse_recon("Enter the statement balance for this date"));
      const std::string now = TAVORO_TRY(clock_now_text(inner));
      // The status column is not listed, so a new row starts with the default of the table.
      TAVORO_TRY(sql_execute(
          inner.connection,
          "INSERT INTO reconciliations(id,money_account_id,as_at,statement_balance,notes,"
          "created_at) VALUES(?,?,?,?,?,?)",
          {row_id, input.money_account_id, input.as_at, *balance, input.note.value_or(""), now}));
    }
    TAVORO_TRY(check_stored_statement_volume(inner, input.money_account_id));
    Reconciliation record = TAVORO_TRY(refresh_reconciliation_totals(inner, row_id));
    TAVORO_TRY(append_recon_event(inner, "statement-balance",
                                  {{"reconciliationId", row_id},
                                   {"balance", record.statement_balance},
                                   {"note", recon_optional_json(input.note)}}));
    // Handed out through the captured variable, because a write body returns just a status. It is
    // read after the transaction has succeeded, when it must be set.
    saved = std::move(record);
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return reconciliation_json(*saved);
}

// Picks the ticks with the given value, so a batch event can list what was ticked and what was
// unticked separately.
core::Json tick_list_json(std::span<const ReconTick> ticks, bool cleared) {
  core::Json list = core::Json::array();
  for (const ReconTick& tick : ticks) {
    if (tick.cleared == cleared) {
      list.push_back({{"side", side_word(tick.side)}, {"itemId", tick.item_id}});
    }
  }
  return list;
}

// Checks the whole list before storing the first tick, then stores and logs it in chunks, and
// refreshes the totals once at the end. Refreshing per tick would repeat the full calculation up
// to 100,000 times.
core::Result<Reconciliation> tick_recon_items(BooksContext& books,
                                              const ClearReconItemsInput& input) {
  if (input.items.empty() || input.items.size() > kMostTicks) {
    TAVORO_TRY(refuse_recon("Choose the items to tick"));
  }
  std::optional<Reconciliation> ticked;
  // The checks read inside the write, so what they saw is what is changed.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Reconciliation record = TAVORO_TRY(get_reconciliation(inner, input.reconciliation_id));
    if (record.status == ReconStatus::Prepared || record.status == ReconStatus::Reviewed) {
      TAVORO_TRY(refuse_recon("Return it to the preparer to change cleared items"));
    }
    if (record.status == ReconStatus::Locked) {
      TAVORO_TRY(refuse_recon("Reopen the bank match before changing ticked lines"));
    }
    // The sets hold views of the id texts in record and input, so both must stay in place and
    // unchanged while the sets are in use.
    std::set<std::pair<ReconSide, std::string_view>> shown;
    for (const ReconItem& item : record.items) shown.emplace(item.side, item.id);
    std::set<std::pair<ReconSide, std::string_view>> named;
    for (const ReconTick& tick : input.items) {
      // An item outside the list is refused. That includes a line dated after the as-at date, an
      // ignored line, and an item already settled in an earlier signed reconciliation, as it is
      // not among the shown items.
      if (!shown.contains({tick.side, tick.item_id})) {
        TAVORO_TRY(refuse_recon("Choose a line in this bank match"));
      }
      // The pair includes the side, and the second naming is refused even if both ask for the same
      // value, so the outcome never depends on list order.
      if (!named.emplace(tick.side, tick.item_id).second) {
        TAVORO_TRY(refuse_recon("The same item was picked twice. Pick each one once"));
      }
    }
    const std::span<const ReconTick> all(input.items);
    // 1,200 ticks give chunks of 500, 500 and 200, with one event each. The last length is cut to
    // what remains.
    for (std::size_t start = 0; start < all.size(); start += kTickChunk) {
      const auto chunk = all.subspan(start, std::min(kTickChunk, all.size() - start));
      for (const ReconTick& tick : chunk) {
        TAVORO_TRY(upsert_tick(inner, record.id, tick.side, tick.item_id, tick.cleared));
      }
      // A single tick is logged in its own form with the item named directly. This goes by the
      // chunk and not by the request, so a list of 501 ends with one such event after its batch
      // event.
      if (chunk.size() == 1) {
        const ReconTick& tick = chunk.front();
        TAVORO_TRY(append_recon_event(inner, tick.cleared ? "clear" : "unclear",
                                      {{"side", side_word(tick.side)},
                                       {"itemId", tick.item_id},
                                       {"reconciliationId", record.id}}));
      } else {
        TAVORO_TRY(append_recon_event(inner, "clear-batch",
                                      {{"reconciliationId", record.id},
                                       {"cleared", tick_list_json(chunk, true)},
                                       {"uncleared", tick_list_json(chunk, false)}}));
      }
    }
    ticked = TAVORO_TRY(refresh_reconciliation_totals(inner, record.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*ticked);
}

core::Result<core::Json> clear_recon_items_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const ClearReconItemsInput input =
      TAVORO_TRY(core::read_checked_record<ClearReconItemsInput>(argument_at(args, 0)));
  const Reconciliation record = TAVORO_TRY(tick_recon_items(books, input));
  return reconciliation_json(record);
}

core::Result<core::Json> clear_recon_item_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const ClearReconItemInput one =
      TAVORO_TRY(core::read_checked_record<ClearReconItemInput>(argument_at(args, 0)));
  ClearReconItemsInput input;
  input.reconciliation_id = one.reconciliation_id;
  // The values are given in the field order of ReconTick.
  input.items.push_back({one.side, one.item_id, one.cleared});
  const Reconciliation record = TAVORO_TRY(tick_recon_items(books, input));
  return reconciliation_json(record);
}

// Books an entry between the money account and a chosen account, dated at the as-at date, and
// ticks its money line straight away. With a statement balance of 10000 and 9700 cleared, booking
// 300 raises the cleared total to 10000 and brings the difference to zero.
core::Result<core::Json> book_recon_difference_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const BookReconDifferenceInput input =
      TAVORO_TRY(core::read_checked_record<BookReconDifferenceInput>(argument_at(args, 0)));
  std::optional<std::string> note;
  if (input.note) {
    const std::string trimmed(trim_white_space(*input.note));
    // A note of nothing but white space counts as no note, and the memo then names the chosen
    // account.
    if (!trimmed.empty()) note = trimmed;
  }
  std::optional<Reconciliation> booked;
  // The checks read inside the write, so what they saw is what is booked.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Reconciliation record = TAVORO_TRY(get_reconciliation(inner, input.reconciliation_id));
    if (record.status != ReconStatus::Draft) {
      TAVORO_TRY(refuse_recon("Return it to the preparer before booking a difference"));
    }
    // A sent amount is used as it is, even if it differs from the difference. Zero is refused in
    // either case, as the entry would change nothing.
    const core::Amount amount = input.amount.value_or(record.difference);
    if (amount == 0) TAVORO_TRY(refuse_recon("There is no difference to book"));
    // Both lines on the same account would cancel out and leave the difference as it was.
    if (input.account_id == record.money_account_id) {
      TAVORO_TRY(refuse_recon("Choose an account other than the one you are reconciling"));
    }
    const Account counter = TAVORO_TRY(get_active_account(inner, input.account_id));
    TAVORO_TRY(refuse_receivables_account(counter.role));
    if (note) TAVORO_TRY(core::check_text_length(note->size(), kMostDifferenceNoteBytes));
    // The entry takes the as-at date, so that is the date tested against the lock and not today's.
    TAVORO_TRY(check_lock_date(inner, record.as_at));
    EntryDraft draft;
    // Dating it on the as-at day keeps the entry inside the book query, which takes entries up to
    // and including that date.
    draft.date = record.as_at;
    draft.memo = "Bank matching difference: " + note.value_or(counter.name);
    draft.source = core::EntrySource::Manual;
    // The two amounts are opposite, so the entry adds up to zero. The note goes on the counter
    // line; the money line has none.
    core::JournalLine money_line{record.money_account_id, amount, std::nullopt, std::nullopt, {}};
    core::JournalLine counter_line{counter.id, -amount, note, std::nullopt, {}};
    // The line with the positive amount comes first.
    if (amount > 0) {
      draft.lines = {money_line, counter_line};
    } else {
      draft.lines = {counter_line, money_line};
    }
    // Must follow the order chosen above. For an amount of -50 the counter line of +50 comes
    // first, so the money line is number 2 and its item id ends in ":2"; a wrong number would tick
    // an item that is not in this account.
    const std::int64_t money_line_no = amount > 0 ? 1 : 2;
    const JournalEntry posted = TAVORO_TRY(post_entry(inner, std::move(draft)));
    // Without this tick the new line would stand as outstanding, since it has no bank line to
    // match, and the difference would remain.
    TAVORO_TRY(upsert_tick(inner, record.id, ReconSide::Book,
                           posted.meta.id + ":" + std::to_string(money_line_no), true));
    TAVORO_TRY(append_recon_event(inner, "book-difference",
                                  {{"reconciliationId", record.id},
                                   {"entryId", posted.meta.id},
                                   {"accountId", counter.id},
                                   {"amount", amount},
                                   {"note", recon_optional_json(note)}}));
    booked = TAVORO_TRY(refresh_reconciliation_totals(inner, record.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return reconciliation_json(*booked);
}

core::Result<core::Json> get_reconciliation_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const Reconciliation record = TAVORO_TRY(get_reconciliation(books, id));
  return reconciliation_json(record);
}

// The stored columns, newest first, of one account or of every account.
core::Result<std::vector<RowMap>> list_reconciliations(
    BooksContext& books, const std::optional<std::string>& money_account_id) {
  // Rows of the same date are ordered by creation time, newest first, in both queries.
  if (money_account_id) {
    return query_all_rows(books.connection,
                          "SELECT id,money_account_id,as_at,status,statement_balance,difference "
                          "FROM reconciliations WHERE money_account_id=? ORDER BY as_at DESC,"
                          "created_at DESC",
                          {*money_account_id});
  }
  return query_all_rows(books.connection,
                        "SELECT id,money_account_id,as_at,status,statement_balance,difference "
                        "FROM reconciliations ORDER BY as_at DESC,created_at DESC");
}

// Null means no filter, so the list covers the accounts together.
core::Result<std::optional<std::string>> optional_account_arg(std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  if (argument.is_null()) return std::nullopt;
  std::string account = TAVORO_TRY(parse_text_arg(argument));
  return account;
}

core::Result<core::Json> list_reconciliations_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::optional<std::string> account = TAVORO_TRY(optional_account_arg(args));
  const auto rows = TAVORO_TRY(list_reconciliations(books, account));
  core::Json list = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string id = TAVORO_TRY(recon_text(row, "id"));
    // Each row is worked out in full, with items and warnings, so this costs far more than the
    // summaries for a long list.
    const Reconciliation record = TAVORO_TRY(get_reconciliation(books, id));
    list.push_back(reconciliation_json(record));
  }
  return list;
}

// The light form of the list: it returns the stored columns without reading items, ticks or
// snapshots. The difference is the stored one, so a change in the books after the last refresh
// does not show here as it would in the full record.
core::Result<core::Json> reconciliation_summaries_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const std::optional<std::string> account = TAVORO_TRY(optional_account_arg(args));
  const auto rows = TAVORO_TRY(list_reconciliations(books, account));
  core::Json list = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string status = TAVORO_TRY(recon_text(row, "status"));
    // The word itself goes into the reply; the check makes an unknown status fail instead of
    // passing it on.
    TAVORO_TRY(recon_status_of(status));
    core::Json summary = core::Json::object();
    summary["id"] = TAVORO_TRY(recon_text(row, "id"));
    summary["moneyAccountId"] = TAVORO_TRY(recon_text(row, "money_account_id"));
    summary["asAt"] = TAVORO_TRY(recon_text(row, "as_at"));
    summary["status"] = status;
    summary["statementBalance"] = TAVORO_TRY(recon_amount(row, "statement_balance"));
    summary["difference"] = TAVORO_TRY(recon_amount(row, "difference"));
    list.push_back(std::move(summary));
  }
  return list;
}

core::Result<core::Json> statement_balance_at_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string account = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const std::optional<StatementBalanceAt> found =
      TAVORO_TRY(statement_balance_at(books, account, date));
  // Having no balance is an ordinary answer, given as null rather than as an error.
  if (!found) return core::Json(nullptr);
  core::Json reply = core::Json::object();
  reply["balance"] = found->balance;
  reply["date"] = found->date;
  reply["source"] = found->source;
  reply["covered"] = found->covered;
  return reply;
}

// ---- reopening ---------------------------------------------------------------------

// The signed reconciliations of the account dated on or after the given one,
// newest first: what a return or a reopen takes back to draft together.
core::Result<std::vector<Reconciliation>> reopen_candidates(BooksContext& books,
                                                            std::string_view id) {
  // The given reconciliation supplies the account and the starting date, and is itself part of the
  // result when it is signed.
  const Reconciliation given = TAVORO_TRY(get_reconciliation(books, id));
  const auto rows = TAVORO_TRY(list_reconciliations(books, given.money_account_id));
  std::vector<Reconciliation> set;
  for (const RowMap& row : rows) {
    const std::string as_at = TAVORO_TRY(recon_text(row, "as_at"));
    const std::string status = TAVORO_TRY(recon_text(row, "status"));
    // Later sign-offs brought items forward from this one, so they cannot stand once it is open
    // again. Reopening January with February signed and March in draft gives February and January.
    // ISO dates compare correctly as text.
    if (as_at < given.as_at || status == "draft") continue;
    const std::string member_id = TAVORO_TRY(recon_text(row, "id"));
    Reconciliation member = TAVORO_TRY(get_reconciliation(books, member_id));
    set.push_back(std::move(member));
  }
  return set;
}

core::Json reconciliation_list_json(std::span<const Reconciliation> records) {
  core::Json list = core::Json::array();
  for (const Reconciliation& record : records) list.push_back(reconciliation_json(record));
  return list;
}

// Takes the whole set back to draft in one write: first each member's old record goes into an
// event and its sign-off is removed, then the members are read again for the reply. The reason
// becomes the event's name, which is what sets a return apart from an unlock.
core::Result<std::vector<Reconciliation>> reopen_with_reason(BooksContext& books,
                                                             std::string_view id,
                                                             const std::optional<std::string>& note,
                                                             std::string_view reason) {
  const std::vector<Reconciliation> set = TAVORO_TRY(reopen_candidates(books, id));
  std::optional<std::string> trimmed;
  if (note) {
    const std::string_view kept = trim_white_space(*note);
    if (!kept.empty()) trimmed = std::string(kept);
  }
  if (trimmed) TAVORO_TRY(core::check_text_length(trimmed->size(), kMostBalanceNoteBytes));
  std::vector<Reconciliation> reopened;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    for (const Reconciliation& member : set) {
      // The snapshot is read before the update below sets it to NULL; the event then keeps what
      // had been signed.
      const SqlValue stored = TAVORO_TRY(query_scalar(
          inner.connection, "SELECT snapshot_json FROM reconciliations WHERE id=?", {member.id}));
      core::Json previous = nullptr;
      if (const auto* text = std::get_if<std::string>(&stored)) {
        // A snapshot that cannot be parsed is logged as null and does not stop the reopening,
        // which is the way to replace such a record.
        auto parsed = core::parse_json_refusing_duplicates(*text);
        if (parsed) previous = std::move(*parsed);
      }
      TAVORO_TRY(append_recon_event(inner, reason,
                                    {{"reconciliationId", member.id},
                                     {"previous", std::move(previous)},
                                     {"note", recon_optional_json(trimmed)}}));
      // The ticks are not touched, so the draft resumes with the items ticked as before. Removing
      // snapshot_json and the signed status also takes the member out of brought_forward_marks for
      // later reconciliations.
      TAVORO_TRY(sql_execute(
          inner.connection,
          "UPDATE reconciliations SET status='draft',sign_epoch=sign_epoch+1,prepared_by=NULL,"
          "prepared_device=NULL,prepared_at=NULL,reviewed_by=NULL,reviewed_device=NULL,"
          "reviewed_at=NULL,snapshot_json=NULL WHERE id=?",
          {member.id}));
    }
    // A second pass, because a member's view depends on the ones before it. The set runs newest
    // first: reading February inside the first loop would happen while January was still signed,
    // and would hide January's settled items although January is about to be reopened.
    for (const Reconciliation& member : set) {
      Reconciliation again = TAVORO_TRY(get_reconciliation(inner, member.id));
      reopened.push_back(std::move(again));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return reopened;
}

struct ReopenArgs {
  std::string id;
  std::optional<std::string> note;
};

// Takes the id first and an optional note second; a missing note and a null one are treated alike.
core::Result<ReopenArgs> read_reopen_args(std::span<const core::Json> args) {
  ReopenArgs read;
  read.id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const core::Json& note = argument_at(args, 1);
  if (!note.is_null()) read.note = TAVORO_TRY(parse_text_arg(note));
  return read;
}

// Sends a prepared or reviewed reconciliation back, together with the signed ones after it. Locked
// records need the stronger unreconcile command, so one anywhere in the set stops the return.
core::Result<core::Json> return_reconciliation_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const ReopenArgs input = TAVORO_TRY(read_reopen_args(args));
  const Reconciliation record = TAVORO_TRY(get_reconciliation(books, input.id));
  if (record.status == ReconStatus::Draft) {
    TAVORO_TRY(refuse_recon("This bank match is already in progress"));
  }
  if (record.status == ReconStatus::Locked) {
    TAVORO_TRY(refuse_recon("Use Reopen to change a signed-off bank match"));
  }
  const std::vector<Reconciliation> set = TAVORO_TRY(reopen_candidates(books, input.id));
  for (const Reconciliation& member : set) {
    // The given one was found not to be locked above, so a locked member here is another
    // reconciliation of the account, which the return would otherwise have reopened along with it.
    if (member.status == ReconStatus::Locked) {
      TAVORO_TRY(refuse_recon(
          "A later bank match of this account is signed off. Reopen that one instead"));
    }
  }
  const std::vector<Reconciliation> reopened =
      TAVORO_TRY(reopen_with_reason(books, input.id, input.note, "return"));
  return reconciliation_list_json(reopened);
}

// Unlike a return, this accepts locked reconciliations as well, and reopens the later signed ones
// with it.
core::Result<core::Json> unreconcile_command(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const ReopenArgs input = TAVORO_TRY(read_reopen_args(args));
  const std::vector<Reconciliation> reopened =
      TAVORO_TRY(reopen_with_reason(books, input.id, input.note, "unlock"));
  return reconciliation_list_json(reopened);
}

// Shows which reconciliations a return or reopen of this id would take back, using the same
// selection as those commands and changing nothing.
core::Result<core::Json> unreconcile_preview_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<Reconciliation> set = TAVORO_TRY(reopen_candidates(books, id));
  return reconciliation_list_json(set);
}

}  // namespace

BindingTable reconciliation_bindings() {
  // Static, so the array still exists for the caller after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"saveReconciliation", save_reconciliation_command},
      {"clearReconItem", clear_recon_item_command},
      {"clearReconItems", clear_recon_items_command},
      {"bookReconDifference", book_recon_difference_command},
      {"getReconciliation", get_reconciliation_command},
      {"listReconciliations", list_reconciliations_command},
      {"reconciliationSummaries", reconciliation_summaries_command},
      {"statementBalanceAt", statement_balance_at_command},
      {"unreconcilePreview", unreconcile_preview_command},
      {"returnReconciliation", return_reconciliation_command},
      {"unreconcile", unreconcile_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
