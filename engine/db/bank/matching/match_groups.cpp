// Checking a proposed match group, writing it, and the two shared ways a single
// statement line is matched with one journal entry.
#include "db/bank/matching/match_groups.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/bank/settings/recon_settings.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {

// Turns a proposed set of signed allocations into a stored, confirmed group with its items, events
// and, where the sides differ, an adjustment entry. The two JSON commands at the end lead to
// create_match_group or link_statement_line, and linking builds its own group and goes down the
// same create path. check_match_group hands its findings to write_match_group, which relies on
// them without checking again, so both run in that order inside one write. What has been taken
// from an item is summed from confirmed groups, and a statement line's status is recomputed from
// that sum once its allocation is stored.
constexpr auto record_fields(core::RecordTag<MatchAllocation>) {
  using R = MatchAllocation;
  return core::fields(core::member<&R::statement_line_id, core::as_identifier>("statementLineId"),
                      core::member<&R::entry_id, core::as_identifier>("entryId"),
                      core::member<&R::line_no, core::as_int<std::uint32_t>>("lineNo"),
                      core::member<&R::amount, core::as_amount>("amount"));
}

// The adjustment account and the note may be absent here; whether they are needed depends on the
// difference, which check_match_group works out later.
constexpr auto record_fields(core::RecordTag<CreateMatchGroup>) {
  using R = CreateMatchGroup;
  return core::fields(
      core::member<&R::items, core::as_list<core::as_record<MatchAllocation>>>("items"),
      core::member<&R::adjustment_account_id, core::as_identifier>("adjustmentAccountId"),
      core::member<&R::note, core::as_text>("note"));
}

namespace {

// Inclusive: a group of exactly 10,000 allocations is still accepted.
constexpr std::size_t kMostAllocations = 10'000;
// A floor for the group's date; an item dated later replaces it when the latest date is taken.
constexpr std::string_view kEarliestBookDate = "0100-01-01";
constexpr std::string_view kAdjustmentMemo = "Bank matching adjustment";
constexpr std::string_view kChooseAllocations = "Choose statement and book allocations";
constexpr std::string_view kExceedsRemaining =
    "The allocation exceeds this item's remaining amount";

// The magnitude is taken in the wide type, so negating an amount cannot overflow the narrower one.
core::Wide match_size(core::Wide amount) {
  return amount < 0 ? -amount : amount;
}

// The result is an error in every case, so wrapping a call in TAVORO_TRY leaves the calling
// function at that point; the checks below use it as their early exit.
core::Status refuse_match(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// What the checks found, ready for the write.
struct CheckedGroup {
  // The latest date among the group's items; the adjustment entry is posted on it.
  std::string date;
  std::vector<std::pair<std::string, core::Amount>> differences;  // by account, ascending
  // The sum of the differences' magnitudes, so opposite differences on two accounts do not cancel
  // out.
  core::Amount total_difference = 0;
  // Set only when there is a difference to post; post_adjustment dereferences it on that
  // condition.
  std::optional<std::string> adjustment_account_id;
  std::optional<std::string> note;
  core::Amount threshold = 0;
  // True only when the total is strictly greater than the threshold; a total equal to it passes.
  bool above_tolerance = false;
};

// The item an allocation takes from: its account, full amount and date.
struct AllocatedItem {
  std::string account_id;
  // The signed amount of the whole item, before anything already matched is taken off.
  core::Amount full = 0;
  std::string date;
};

// The date comes from the entry, since the query takes only the account and amount from the line
// itself. A missing entry and a missing line number give the same refusal, because the join
// returns no row in both cases.
core::Result<AllocatedItem> book_item(BooksContext& books, const std::string& entry_id,
                                      std::uint32_t line_no) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT l.account_id,l.amount,e.date FROM entry_lines l JOIN entries e "
                      "ON e.id=l.entry_id WHERE l.entry_id=? AND l.line_no=?",
                      {entry_id, std::int64_t{line_no}}));
  if (!row) TAVORO_TRY(refuse_match("Journal line not found"));
  AllocatedItem item;
  item.account_id = TAVORO_TRY(row_str(*row, "account_id"));
  const std::int64_t amount = TAVORO_TRY(row_int(*row, "amount"));
  item.full = TAVORO_TRY(core::safe_amount(amount));
  item.date = TAVORO_TRY(row_str(*row, "date"));
  return item;
}

// The stored columns of an allocation's item: the statement line, or the entry
// and its line number; the other side null.
std::array<SqlValue, 3> item_columns(const MatchAllocation& item) {
  // Filling one side and leaving the other null is what lets the same three values serve both the
  // insert and the lookup in confirmed_allocated.
  std::array<SqlValue, 3> columns;
  if (item.statement_line_id) {
    columns[0] = *item.statement_line_id;
  } else {
    columns[1] = item.entry_id.value_or("");
    columns[2] = std::int64_t{item.line_no.value_or(0)};
  }
  return columns;
}

// The sum of the item's allocations in confirmed groups.
core::Result<core::Amount> confirmed_allocated(BooksContext& books, const MatchAllocation& item) {
  const std::array<SqlValue, 3> columns = item_columns(item);
  // Each half of the OR is switched off when its id is null, so the sum covers a statement line or
  // a journal line, never both. An item that has not been matched yet yields 0 through COALESCE.
  const SqlValue sum = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(SUM(m.amount),0) FROM match_items m JOIN match_groups g ON g.id=m.group_id "
      "WHERE g.status='confirmed' AND ((?1 IS NOT NULL AND m.statement_line_id=?1) OR "
      "(?2 IS NOT NULL AND m.entry_id=?2 AND m.line_no=?3))",
      SqlParams(std::span<const SqlValue>(columns))));
  const auto* number = std::get_if<std::int64_t>(&sum);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*number);
}

// An account seen for the first time starts at 0. It stays in the map even if its allocations
// cancel to 0, and the later checks depend on that: they ask whether a side has an account, not
// whether its total is non-zero.
core::Status add_to_total(std::map<std::string, core::Amount>& totals, const std::string& account,
                          core::Amount amount) {
  core::Amount& total = totals[account];
  total = TAVORO_TRY(core::safe_amount(core::Wide{total} + amount));
  return {};
}

// Works in stages: each allocation alone, then the two sides against each other, then the
// differences per account and what is needed to post them. The first failing stage decides the
// message, so moving a check changes which refusal the user sees.
core::Result<CheckedGroup> check_match_group(BooksContext& books, const CreateMatchGroup& group) {
  // A single allocation can only be cleared against an adjustment account, so it is refused early
  // when none is given.
  if (group.items.empty() || group.items.size() > kMostAllocations ||
      (group.items.size() == 1 && !group.adjustment_account_id)) {
    TAVORO_TRY(refuse_match(kChooseAllocations));
  }
  CheckedGroup checked;
  // Dates are year-first text of fixed width, so std::max on the strings picks the later day.
  checked.date = kEarliestBookDate;
  std::set<std::string> seen;
  std::map<std::string, core::Amount> statement_totals;
  std::map<std::string, core::Amount> book_totals;
  for (const MatchAllocation& allocation : group.items) {
    if (allocation.amount == 0) TAVORO_TRY(refuse_match("Allocate a non-zero amount"));
    AllocatedItem item;
    std::string key;
    if (!allocation.statement_line_id) {
      if (!allocation.entry_id) TAVORO_TRY(refuse_match("Choose a journal line"));
      if (!allocation.line_no) TAVORO_TRY(refuse_match("Choose a journal line number"));
      item = TAVORO_TRY(book_item(books, *allocation.entry_id, *allocation.line_no));
      // The prefixes keep the two kinds of item apart in the one set, even if a statement line id
      // happened to look like an entry id and line number.
      key = "b:" + *allocation.entry_id + ":" + std::to_string(*allocation.line_no);
    } else {
      // A stray line number is enough to refuse a statement allocation, even without an entry id.
      if (allocation.entry_id || allocation.line_no) {
        TAVORO_TRY(refuse_match("Choose one allocation side"));
      }
      const StoredStatementLine line =
          TAVORO_TRY(get_statement_line(books, *allocation.statement_line_id));
      if (line.status == StatementLineStatus::Ignored) {
        TAVORO_TRY(refuse_match("Restore the ignored line before matching"));
      }
      item = AllocatedItem{line.money_account_id, line.amount, line.date};
      key = "s:" + line.id;
    }
    checked.date = std::max(checked.date, item.date);
    // Needed because confirmed_allocated sees stored groups, not the one being checked: two
    // allocations of 300 from an item of 500 would each pass alone and together take 600.
    if (!seen.insert(key).second) TAVORO_TRY(refuse_match("Allocate each item once per group"));
    const core::Amount allocated = TAVORO_TRY(confirmed_allocated(books, allocation));
    // What earlier groups took plus this part. With 6,000 of a 10,000 line already matched, a part
    // of 4,000 gives 10,000 and passes, while a further 1 gives 10,001 and is refused.
    const core::Amount total =
        TAVORO_TRY(core::safe_amount(core::Wide{allocated} + allocation.amount));
    // The sign is compared separately because the magnitude test cannot see it: -500 against an
    // item of 500 has an acceptable size but the wrong direction.
    const bool same_sign = (allocation.amount > 0) == (item.full > 0);
    if (!same_sign || match_size(total) > match_size(item.full)) {
      TAVORO_TRY(refuse_match(kExceedsRemaining));
    }
    TAVORO_TRY(add_to_total(allocation.statement_line_id ? statement_totals : book_totals,
                            item.account_id, allocation.amount));
  }

  if (!statement_totals.empty()) {
    // Statement lines without any journal lines are allowed once an adjustment account is named,
    // for instance a bank fee that is not in the books yet.
    if (book_totals.empty() && !group.adjustment_account_id) {
      TAVORO_TRY(refuse_match(kChooseAllocations));
    }
    // The rule runs one way. A journal line needs a statement line on its account, but a statement
    // account without journal lines is accepted and its whole total becomes a difference.
    for (const auto& [account, total] : book_totals) {
      if (!statement_totals.contains(account)) {
        TAVORO_TRY(
            refuse_match("Match journal lines on the same money account as the statement lines"));
      }
    }
  } else {
    // With no statement side to tie the journal lines to a money account, the role of each account
    // is checked instead.
    if (!group.adjustment_account_id) TAVORO_TRY(refuse_match(kChooseAllocations));
    for (const auto& [account_id, total] : book_totals) {
      const Account account = TAVORO_TRY(get_active_account(books, account_id));
      const bool money = account.role == core::AccountRole::Cash ||
                         account.role == core::AccountRole::Bank ||
                         account.role == core::AccountRole::MobileMoney;
      if (!money) {
        TAVORO_TRY(refuse_match("Choose journal lines on a cash, bank or mobile money account"));
      }
    }
  }

  // Joins the two sides by account, statement total first and book total second. A side that is
  // missing stays 0, so the subtraction below needs no special case.
  std::map<std::string, std::pair<core::Amount, core::Amount>> cleared;
  for (const auto& [account, total] : statement_totals) cleared[account].first = total;
  for (const auto& [account, total] : book_totals) cleared[account].second = total;
  // Asked for every cleared account, also when the sides agree and nothing will be posted; the
  // lock date below is consulted only for a difference.
  for (const auto& [account, totals] : cleared) {
    TAVORO_TRY(check_signed_off_match(books, account, checked.date));
  }

  if (group.note) {
    const std::string_view trimmed = trim_white_space(*group.note);
    // A note of white space alone stays unset, so it cannot satisfy the requirement for a note
    // above the tolerance.
    if (!trimmed.empty()) checked.note = std::string(trimmed);
  }
  core::Wide total_difference = 0;
  for (const auto& [account, totals] : cleared) {
    // Statement minus book is the amount the books lack: 10,050 on the statement against 10,000 in
    // the books gives 50, and adding 50 to the books makes the sides equal.
    const core::Amount difference =
        TAVORO_TRY(core::safe_amount(core::Wide{totals.first} - totals.second));
    if (difference == 0) continue;
    checked.differences.emplace_back(account, difference);
    // Magnitudes are added, so differences of 300 on one account and -200 on another count as 500
    // against the tolerance, not 100.
    total_difference = TAVORO_TRY(core::safe_amount(total_difference + match_size(difference)));
  }
  checked.total_difference = static_cast<core::Amount>(total_difference);
  // A balanced group posts no entry and changes no balance, so it may be made in a locked period.
  if (!checked.differences.empty()) TAVORO_TRY(check_lock_date(books, checked.date));

  const ReconSettings settings = TAVORO_TRY(read_recon_settings(books));
  checked.threshold = settings.transfer_max_difference;
  checked.above_tolerance = checked.total_difference > settings.transfer_max_difference;
  // A balanced group leaves before the adjustment account is looked up, so even an unknown account
  // id in the request does not matter here.
  if (checked.differences.empty()) return checked;

  if (!group.adjustment_account_id) {
    TAVORO_TRY(refuse_match("Choose an adjustment account for the difference"));
  }
  const Account adjustment = TAVORO_TRY(get_active_account(books, *group.adjustment_account_id));
  // Both lines of the adjustment would fall on the same account and cancel, leaving the difference
  // where it was.
  if (cleared.contains(adjustment.id)) {
    TAVORO_TRY(refuse_match("Choose an adjustment account different from the cleared accounts"));
  }
  if (checked.above_tolerance && !checked.note) {
    TAVORO_TRY(
        refuse_match("This match posts a difference above your tolerance. Add a note to post it"));
  }
  checked.adjustment_account_id = adjustment.id;
  return checked;
}

core::Json optional_note_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// The adjustment entry, its allocations (its lines 1, 3, 5, ...) and its event.
core::Result<std::string> post_adjustment(BooksContext& books, const CheckedGroup& checked,
                                          std::vector<MatchAllocation>& allocations) {
  EntryDraft draft;
  draft.date = checked.date;
  draft.memo = kAdjustmentMemo;
  draft.source = core::EntrySource::Manual;
  // Each difference gives two lines that sum to zero, so the entry balances however many accounts
  // are involved. A difference of 50 becomes 50 on the cleared account and -50 on the adjustment
  // account.
  for (const auto& [account, difference] : checked.differences) {
    draft.lines.push_back(core::JournalLine{account, difference, std::nullopt, std::nullopt, {}});
    draft.lines.push_back(core::JournalLine{
        *checked.adjustment_account_id, -difference, checked.note, std::nullopt, {}});
  }
  const JournalEntry posted = TAVORO_TRY(post_entry(books, std::move(draft)));
  std::uint32_t line_no = 1;
  for (const auto& [account, difference] : checked.differences) {
    // Allocating the new line to the same group uses it up at once, so the posted difference does
    // not show up as an unmatched journal line.
    allocations.push_back(MatchAllocation{std::nullopt, posted.meta.id, line_no, difference});
    line_no += 2;
  }
  const core::Json detail = {
      {"entryId", posted.meta.id},           {"accountId", *checked.adjustment_account_id},
      {"amount", checked.total_difference},  {"threshold", checked.threshold},
      {"override", checked.above_tolerance}, {"note", optional_note_json(checked.note)}};
  TAVORO_TRY(append_recon_event(books, "adjustment", detail));
  return posted.meta.id;
}

core::Result<std::string> write_match_group(BooksContext& books, const CreateMatchGroup& group,
                                            const CheckedGroup& checked) {
  // A copy, because the adjustment's own lines are appended to it and the caller's group is const.
  std::vector<MatchAllocation> allocations = group.items;
  std::optional<std::string> adjustment_entry_id;
  // Posted before the group row is inserted, since that row stores the entry's id.
  if (!checked.differences.empty()) {
    adjustment_entry_id = TAVORO_TRY(post_adjustment(books, checked, allocations));
  }
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string device = TAVORO_TRY(recon_device_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO match_groups(id,kind,status,method,explanation,created_by,created_at,"
      "adjustment_entry_id,adjustment_account_id) VALUES(?,'entry','confirmed','manual',?,?,?,?,?)",
      {id, sql_optional_text(checked.note), device, now, sql_optional_text(adjustment_entry_id),
       adjustment_entry_id ? sql_optional_text(checked.adjustment_account_id) : SqlValue()}));
  // The group row already exists as confirmed, so the status query below counts the item just
  // inserted.
  for (const MatchAllocation& allocation : allocations) {
    const std::string item_id = TAVORO_TRY(new_id(books));
    const std::array<SqlValue, 3> columns = item_columns(allocation);
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO match_items(id,group_id,statement_line_id,entry_id,line_no,"
                           "amount) VALUES(?,?,?,?,?,?)",
                           {item_id, id, columns[0], columns[1], columns[2], allocation.amount}));
    if (!allocation.statement_line_id) continue;
    // The line becomes posted only when its confirmed parts add up to its full signed amount.
    // After 6,000 of 10,000 it is still new and can be matched again; after the remaining 4,000 it
    // is posted.
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE statement_lines SET status=CASE WHEN amount=(SELECT COALESCE(SUM(m.amount),0) "
        "FROM match_items m JOIN match_groups g ON g.id=m.group_id WHERE "
        "m.statement_line_id=statement_lines.id AND g.status='confirmed') THEN 'posted' ELSE "
        "'new' END WHERE id=?",
        {*allocation.statement_line_id}));
  }
  TAVORO_TRY(append_recon_event(books, "match",
                                {{"groupId", id}, {"note", optional_note_json(checked.note)}}));
  return id;
}

}  // namespace

core::Result<std::string> create_match_group(BooksContext& books, const CreateMatchGroup& group) {
  std::string id;
  // The checks run inside the write, so the remaining amounts they read are the ones the inserts
  // build on. The id is carried out through the captured variable because the callback returns
  // only a status.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const CheckedGroup checked = TAVORO_TRY(check_match_group(inner, group));
    id = TAVORO_TRY(write_match_group(inner, group, checked));
    return {};
  }));
  return id;
}

core::Status match_line_to_entry(BooksContext& books, std::string_view line_id,
                                 std::string_view entry_id, std::string_view action) {
  const StoredStatementLine line = TAVORO_TRY(get_statement_line(books, line_id));
  CreateMatchGroup group;
  // Takes the full amount, so a line that is already partly matched is refused by the
  // remaining-amount check.
  group.items.push_back(MatchAllocation{line.id, std::nullopt, std::nullopt, line.amount});
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT line_no,amount FROM entry_lines WHERE entry_id=? AND account_id=? ORDER BY line_no",
      {std::string(entry_id), line.money_account_id}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::int64_t line_no = TAVORO_TRY(row_int(row, "line_no"));
        // Checked before the cast below, which would otherwise wrap an out-of-range number to
        // another line's.
        if (line_no < 0 || line_no > std::int64_t{UINT32_MAX}) {
          return std::unexpected(core::storage_error());
        }
        const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
        const core::Amount safe = TAVORO_TRY(core::safe_amount(amount));
        group.items.push_back(MatchAllocation{std::nullopt, std::string(entry_id),
                                              static_cast<std::uint32_t>(line_no), safe});
        return RowFlow::Continue;
      }));
  // No adjustment account is given, so the entry's lines on this account must add up to exactly
  // the statement amount; otherwise the group is refused instead of posting a difference.
  const std::string group_id = TAVORO_TRY(create_match_group(books, group));
  const core::Json detail = {{"lineId", line.id}, {"entryId", entry_id}, {"groupId", group_id}};
  return append_recon_event(books, action, detail);
}

core::Status link_statement_line(BooksContext& books, std::string_view line_id,
                                 std::string_view entry_id) {
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const StoredStatementLine line = TAVORO_TRY(get_statement_line(inner, line_id));
    const JournalEntry entry = TAVORO_TRY(get_entry(inner, entry_id));
    // Stricter than a plain group, which meets the lock only when it posts a difference: here the
    // line's own date is checked even though the amounts agree.
    TAVORO_TRY(check_lock_date(inner, line.date));
    // A partly matched line still has the status new and passes this test; it is stopped later,
    // when its full amount exceeds what remains.
    if (line.status != StatementLineStatus::New) {
      TAVORO_TRY(refuse_match("This line has already been dealt with"));
    }
    const bool reversed = TAVORO_TRY(entry_is_reversed(inner, entry.meta.id));
    // Covers both halves of a reversal: the entry that reverses another one and the entry that was
    // reversed.
    if (entry.draft.reverses_id || reversed)
      TAVORO_TRY(refuse_match("That entry has been reversed"));
    if (entry.draft.source == core::EntrySource::Opening) {
      TAVORO_TRY(refuse_match("Opening balances are not transactions; post the line instead"));
    }
    // One line of the entry must carry the whole amount with its sign; several lines that merely
    // add up to it do not count.
    const bool moves_amount =
        std::ranges::any_of(entry.draft.lines, [&](const core::JournalLine& l) {
          return l.account_id == line.money_account_id && l.amount == line.amount;
        });
    if (!moves_amount) {
      TAVORO_TRY(refuse_match("That entry does not move the same amount in this account"));
    }
    // The group is made first, so a refusal there ends the write before the line is given its
    // entry id and loses its suggestion.
    TAVORO_TRY(match_line_to_entry(inner, line.id, entry.meta.id, "link"));
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE statement_lines SET status='posted',entry_id=?,"
                           "suggested_account_id=NULL,suggestion_source=NULL WHERE id=?",
                           {entry.meta.id, line.id}));
    return {};
  });
}

static core::Result<core::Json> create_match_group_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const CreateMatchGroup group =
      TAVORO_TRY(core::read_checked_record<CreateMatchGroup>(argument_at(args, 0)));
  const std::string id = TAVORO_TRY(create_match_group(books, group));
  return core::Json(id);
}

namespace {

struct LinkStatementLineInput {
  std::string line_id;
  std::string entry_id;
};

constexpr auto record_fields(core::RecordTag<LinkStatementLineInput>) {
  using R = LinkStatementLineInput;
  return core::fields(core::member<&R::line_id, core::as_identifier>("lineId"),
                      core::member<&R::entry_id, core::as_identifier>("entryId"));
}

}  // namespace

// Linking has no value to hand back, so success is reported as JSON null.
static core::Result<core::Json> link_statement_line_command(BooksContext& books, std::string_view,
                                                            std::span<const core::Json> args) {
  const LinkStatementLineInput input =
      TAVORO_TRY(core::read_checked_record<LinkStatementLineInput>(argument_at(args, 0)));
  TAVORO_TRY(link_statement_line(books, input.line_id, input.entry_id));
  return core::Json(nullptr);
}

BindingTable match_group_bindings() {
  // Static storage lets the array outlive the call, whatever the returned table refers to.
  static constexpr MethodBinding kBindings[] = {
      {"createMatchGroup", create_match_group_command},
      {"linkStatementLine", link_statement_line_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
