// Recategorising a simple money entry.
#include "db/books/money/recategorize.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/audit.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

// Written at the end of recategorize_entry, once the replacement's id and the results of matching
// again are known.
const AuditAction kAuditEntryRecategorise{"entry.recategorise", kAuditOpen};

// Used for two checks in refuse_by_owner, the entry's source and the sales document lookup, so
// both give the user the same message.
constexpr std::string_view kBelongsToInvoice =
    "This entry belongs to an invoice. Use the invoice instead";
constexpr std::string_view kOnlySimple = "Only simple money transactions can be recategorised";
constexpr std::string_view kOnlyMoney =
    "Only money transactions (cash, bank or mobile money) can be recategorised";

// Gives an INVALID_INPUT error as a Status. Callers whose result is not a Status wrap it in
// TAVORO_TRY, which returns the error from them at once, so the code after such a call runs only
// when the condition did not hold.
core::Status refuse(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Which line carries what: indexes into the entry's lines.
struct EntryShape {
  // Empty for a two-line entry. When set, it is an index that neither money_line nor category_line
  // may share.
  std::optional<std::size_t> vat_line;
  std::size_t money_line = 0;
  std::size_t category_line = 0;
};

// Gives the index of the first line whose account holds the output or input VAT role, or nothing
// when no line matches. Accounts are compared by id, so the line's memo and amount play no part.
core::Result<std::optional<std::size_t>> find_vat_line(BooksContext& books,
                                                       const core::SealedEntry& entry) {
  constexpr core::AccountRole kVatRoles[] = {core::AccountRole::VatOutput,
                                             core::AccountRole::VatInput};
  const std::vector<Account> vat_accounts = TAVORO_TRY(vat_role_accounts(books, kVatRoles));
  const auto& lines = entry.draft.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::ranges::any_of(vat_accounts,
                            [&](const Account& a) { return a.id == lines[i].account_id; })) {
      return i;
    }
  }
  return std::nullopt;
}

// The statement line posted to the entry names its money side.
core::Result<std::optional<std::string>> statement_money_account(BooksContext& books,
                                                                 std::string_view entry_id) {
  // Anything but text in the result, such as a NULL account, means that no statement line names
  // the money side, and entry_shape then falls back on account roles.
  const SqlValue account = TAVORO_TRY(query_scalar(
      books.connection, "SELECT money_account_id FROM statement_lines WHERE entry_id=? LIMIT 1",
      {std::string(entry_id)}));
  if (const auto* id = std::get_if<std::string>(&account)) return *id;
  return std::nullopt;
}

// An account that does not exist, is archived or has no role gives false rather than an error, so
// entry_shape counts its line among the others.
core::Result<bool> is_live_money_account(BooksContext& books, std::string_view id) {
  const std::optional<Account> account = TAVORO_TRY(find_account(books, id));
  return account && !account->is_archived() && account->role && core::is_money_role(*account->role);
}

// Works out which line is money, which is category and which is VAT, or refuses the entry. Two
// lines pass the first check as they are, while three pass only if one of them is on a VAT
// account. A line set of 1150 bank, -1000 sales and -150 output VAT gives money_line 0,
// category_line 1 and vat_line 2.
core::Result<EntryShape> entry_shape(BooksContext& books, const core::SealedEntry& entry) {
  EntryShape shape;
  const auto& lines = entry.draft.lines;
  if (lines.size() == 3) shape.vat_line = TAVORO_TRY(find_vat_line(books, entry));
  if (lines.size() != 2 && !(lines.size() == 3 && shape.vat_line)) TAVORO_TRY(refuse(kOnlySimple));
  // The reversal and the replacement both take the old entry's date, so this one check covers the
  // period both are posted in.
  TAVORO_TRY(check_lock_date(books, entry.draft.date));
  const std::optional<std::string> posted_from =
      TAVORO_TRY(statement_money_account(books, entry.meta.id));
  std::vector<std::size_t> money;
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty vat_line compares unequal to every index, so a two-line entry skips nothing here.
    if (i == shape.vat_line) continue;
    bool is_money = false;
    // With a statement line, the account id alone decides. This still finds the money side when
    // that account has since been archived, and it can tell the sides apart when both lines are on
    // money accounts. By role, such a pair would give two money lines and be refused.
    if (posted_from) {
      is_money = lines[i].account_id == *posted_from;
    } else {
      is_money = TAVORO_TRY(is_live_money_account(books, lines[i].account_id));
    }
    (is_money ? money : others).push_back(i);
  }
  if (money.size() != 1 || others.size() != 1) TAVORO_TRY(refuse(kOnlyMoney));
  shape.money_line = money.front();
  shape.category_line = others.front();
  return shape;
}

// Turns away entries that another part of the books owns, or that are already part of a reversal.
// The first check that fits decides the message, so the order matters: an entry of a purchase
// document is sent to its bill whatever its source says.
core::Status refuse_by_owner(BooksContext& books, const core::SealedEntry& entry) {
  const bool purchase_owned = TAVORO_TRY(entry_of_purchase_document(books, entry.meta.id));
  if (purchase_owned) {
    // Purchases made from money are rewritten through their bill, above the
    // books: the method's server hands such entries to purchases instead.
    TAVORO_TRY(refuse("Replace the bill to change this purchase"));
  }
  const core::EntrySource source = entry.draft.source;
  if (source == core::EntrySource::Invoice || source == core::EntrySource::Payment) {
    TAVORO_TRY(refuse(kBelongsToInvoice));
  }
  if (source == core::EntrySource::Payroll) {
    TAVORO_TRY(refuse("Use payroll to reverse this run or payment"));
  }
  const bool sales_owned = TAVORO_TRY(entry_of_sales_document(books, entry.meta.id));
  if (sales_owned) TAVORO_TRY(refuse(kBelongsToInvoice));
  if (entry.draft.reverses_id) {
    TAVORO_TRY(refuse("This entry is a reversal and cannot be recategorised"));
  }
  const bool reversed = TAVORO_TRY(entry_is_reversed(books, entry.meta.id));
  if (reversed) {
    TAVORO_TRY(refuse("This entry has already been reversed"));
  }
  // Comes after the reversal checks, so a transfer that is already reversed is reported as
  // reversed instead of the user being told to reverse it.
  if (source == core::EntrySource::Transfer) {
    TAVORO_TRY(refuse(
        "Transfers between your own accounts have no category. Reverse the transfer instead"));
  }
  return {};
}

// What recategorize_in_write has decided, handed to recategorize_entry, which then makes the
// changes without checking the choice of account again.
struct Rewrite {
  // A reference, not a copy: the entry has to outlive the Rewrite. It is a local of
  // recategorize_in_write, which calls recategorize_entry before it returns.
  const core::SealedEntry& old_entry;
  EntryShape shape;
  Account new_account;
  // Chooses both the kind under which the VAT rows are read and written and the role of the VAT
  // account.
  VatKind kind = VatKind::Sale;
  std::optional<Account> vat_account;  // for the VAT line, when there is one
};

// A group that held a line of the old entry, remembered before its release.
struct HeldGroup {
  std::string id;
  RematchGroup again;  // its allocations as they stood
  // The entry that booked the group's own difference, if it had one. Its allocations are left out
  // when the group is matched again.
  std::optional<std::string> difference_entry_id;
  std::vector<std::pair<std::string, std::optional<std::string>>> posted_to;  // line, entry
};

// Takes a full copy of each confirmed group that holds a line of the entry. It has to run before
// unmatch_group, as matching again works from this copy alone. DISTINCT keeps a group that holds
// several lines of the entry from being listed, and later released, twice.
core::Result<std::vector<HeldGroup>> groups_holding_entry(BooksContext& books,
                                                          std::string_view entry_id) {
  const std::vector<RowMap> groups = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT DISTINCT g.id,g.adjustment_entry_id,g.adjustment_account_id,g.explanation "
      "FROM match_items m JOIN match_groups g ON g.id=m.group_id "
      "WHERE m.entry_id=? AND g.status='confirmed' ORDER BY g.id",
      {std::string(entry_id)}));
  std::vector<HeldGroup> held;
  for (const RowMap& row : groups) {
    HeldGroup group;
    group.id = TAVORO_TRY(row_str(row, "id"));
    group.difference_entry_id = TAVORO_TRY(row_text(row, "adjustment_entry_id"));
    group.again.adjustment_account_id = TAVORO_TRY(row_text(row, "adjustment_account_id"));
    group.again.note = TAVORO_TRY(row_text(row, "explanation"));
    // Reads all the items of the group, including those of other entries, because the group is
    // released and matched again as a whole. The LEFT JOIN keeps items that have no statement
    // line.
    const std::vector<RowMap> items = TAVORO_TRY(query_all_rows(
        books.connection,
        "SELECT m.statement_line_id,m.entry_id,m.line_no,m.amount,l.entry_id AS posted_to "
        "FROM match_items m LEFT JOIN statement_lines l ON l.id=m.statement_line_id "
        "WHERE m.group_id=? ORDER BY m.rowid",
        {group.id}));
    for (const RowMap& item : items) {
      RematchAllocation allocation;
      allocation.statement_line_id = TAVORO_TRY(row_text(item, "statement_line_id"));
      allocation.entry_id = TAVORO_TRY(row_text(item, "entry_id"));
      const std::int64_t amount = TAVORO_TRY(row_int(item, "amount"));
      allocation.amount = TAVORO_TRY(core::safe_amount(amount));
      // A line number has meaning only beside an entry, so it is read only then. The range check
      // comes before the cast because a value such as 4294967296 would otherwise wrap to 0 and
      // point at the wrong line.
      if (allocation.entry_id) {
        const std::int64_t line_no = TAVORO_TRY(row_int(item, "line_no"));
        if (line_no < 0 || line_no > std::int64_t{UINT32_MAX}) {
          return std::unexpected(core::storage_error());
        }
        allocation.line_no = static_cast<std::uint32_t>(line_no);
      }
      // Remembers which entry the statement line was posted to, which may be none or an entry
      // other than the one being recategorised.
      if (allocation.statement_line_id) {
        const std::optional<std::string> posted_to = TAVORO_TRY(row_text(item, "posted_to"));
        group.posted_to.emplace_back(*allocation.statement_line_id, posted_to);
      }
      group.again.items.push_back(std::move(allocation));
    }
    held.push_back(std::move(group));
  }
  return held;
}

struct Rematched {
  core::Json rematched = core::Json::array();
  core::Json left_unmatched = core::Json::array();
};

// Each released group matched again on the replacement, in the order they
// were released; a group that no longer fits stays unmatched and is reported.
core::Result<Rematched> rematch_groups(BooksContext& books, const GroupRematcher& rematcher,
                                       const std::vector<HeldGroup>& held, std::string_view old_id,
                                       std::string_view new_id, std::string_view new_account_id) {
  Rematched result;
  for (const HeldGroup& group : held) {
    RematchGroup again;
    again.adjustment_account_id = group.again.adjustment_account_id;
    again.note = group.again.note;
    for (const RematchAllocation& allocation : group.again.items) {
      // The first test is needed because two empty optionals compare equal: without it, a group
      // with no difference entry would lose all its statement allocations here.
      if (allocation.entry_id && allocation.entry_id == group.difference_entry_id) continue;
      RematchAllocation moved = allocation;
      // Only the entry id changes. The line number can stay, since the replacement is a copy of
      // the old draft with the same lines in the same order, apart from their accounts.
      if (moved.entry_id == old_id) moved.entry_id = std::string(new_id);
      again.items.push_back(std::move(moved));
    }
    const core::Result<std::string> made = rematcher.match_again(books, again);
    if (!made) {
      // Codes are compared with that of a sample invalid_input error. A refusal by the rematcher
      // is recorded and the loop goes on to the next group, while any other error ends the whole
      // rewrite.
      const bool refused = made.error().code == core::invalid_input({}).code;
      if (!refused) return std::unexpected(made.error());
      const core::Json skipped = {{"groupId", group.id},
                                  {"entryId", old_id},
                                  {"replacementId", new_id},
                                  {"reason", made.error().message}};
      TAVORO_TRY(append_recon_event(books, "rematch-skipped", skipped));
      result.left_unmatched.push_back(skipped);
      continue;
    }
    // Writes back the posting each statement line had before the release. Lines that were posted
    // to the old entry go to the replacement and take the new category as the user's choice; the
    // others get their earlier entry back, or none. A group that was refused does not reach this
    // step.
    for (const auto& [line_id, posted_to] : group.posted_to) {
      if (posted_to == old_id) {
        TAVORO_TRY(sql_execute(books.connection,
                               "UPDATE statement_lines SET entry_id=?,suggested_account_id=?,"
                               "suggestion_source='user' WHERE id=?",
                               {std::string(new_id), std::string(new_account_id), line_id}));
      } else {
        TAVORO_TRY(sql_execute(books.connection, "UPDATE statement_lines SET entry_id=? WHERE id=?",
                               {sql_optional_text(posted_to), line_id}));
      }
    }
    TAVORO_TRY(append_recon_event(
        books, "rematch",
        {{"from", group.id}, {"to", *made}, {"entryId", old_id}, {"replacementId", new_id}}));
    result.rematched.push_back(*made);
  }
  return result;
}

// Makes the changes in a fixed order: remember and release the groups, reverse the old entry, post
// the replacement, then move what refers to the old entry. The moves need the replacement's id, so
// they cannot come earlier, and the groups are matched again only once the new lines exist.
core::Result<core::SealedEntry> recategorize_entry(BooksContext& books, const Rewrite& rewrite,
                                                   const GroupRematcher& rematcher) {
  const core::SealedEntry& old_entry = rewrite.old_entry;
  const std::vector<HeldGroup> held = TAVORO_TRY(groups_holding_entry(books, old_entry.meta.id));
  const core::Json release_detail = {{"entryId", old_entry.meta.id}};
  for (const HeldGroup& group : held) {
    TAVORO_TRY(unmatch_group(books, journal_match_release(), group.id, release_detail,
                             "Recategorised", false));
  }
  // Dated as the old entry, so that the two cancel out on the same day and the old category's
  // balance is corrected in the period it was posted in.
  core::JournalDraft reversal = TAVORO_TRY(core::reversal_entry(
      old_entry, old_entry.draft.date, "Recategorised: " + old_entry.draft.memo));
  TAVORO_TRY(post_entry_with_approval(books, std::move(reversal)));

  // Starts from a full copy, so date, memo, source, contacts, dims and amounts carry over. With
  // 1150 bank, -1000 sales and -150 VAT, the new entry has the same three amounts, and just the
  // accounts of the second and third lines can differ.
  core::JournalDraft replacement = old_entry.draft;
  replacement.reverses_id.reset();
  replacement.lines[rewrite.shape.category_line].account_id = rewrite.new_account.id;
  if (rewrite.shape.vat_line && rewrite.vat_account) {
    replacement.lines[*rewrite.shape.vat_line].account_id = rewrite.vat_account->id;
  }
  core::SealedEntry posted = TAVORO_TRY(post_entry_with_approval(books, std::move(replacement)));
  // The rows come from the old entry but are read under the kind of the new category, and are
  // inserted under that same kind, so that both calls agree on the side the VAT belongs to.
  const std::vector<core::CheckedVat> rows =
      TAVORO_TRY(entry_vat_signed_rows(books, old_entry.meta.id, rewrite.kind));
  TAVORO_TRY(insert_entry_vat(books, posted.meta.id, rewrite.kind, rows));

  // Covers statement lines that still point at the old entry, including any that belong to no
  // match group. The lines of released groups are set again in rematch_groups, from the postings
  // remembered there.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE statement_lines SET entry_id=?1,suggested_account_id=?2,"
                         "suggestion_source='user' WHERE entry_id=?3",
                         {posted.meta.id, rewrite.new_account.id, old_entry.meta.id}));
  const Rematched again = TAVORO_TRY(rematch_groups(books, rematcher, held, old_entry.meta.id,
                                                    posted.meta.id, rewrite.new_account.id));
  // Evidence and attachments follow the entry that now stands for the transaction; otherwise they
  // would stay with the reversed one.
  TAVORO_TRY(move_purchase_evidence(books, old_entry.meta.id, posted.meta.id));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE attachments SET entry_id=? WHERE entry_id=?",
                         {posted.meta.id, old_entry.meta.id}));
  const core::Json detail = {{"from", old_entry.meta.id},
                             {"to", posted.meta.id},
                             {"accountId", rewrite.new_account.id},
                             {"rematched", again.rematched},
                             {"leftUnmatched", again.left_unmatched}};
  TAVORO_TRY(write_audit_log(books, kAuditEntryRecategorise, detail));
  return posted;
}

// Every check reads inside the write, so a second writer cannot lock the period,
// reverse the entry or retire the account between the check and the rewrite.
core::Result<core::SealedEntry> recategorize_in_write(BooksContext& books,
                                                      const RecategorizeInput& input,
                                                      const GroupRematcher& rematcher) {
  // Runs the checks from ownership to shape to the new account, then builds the Rewrite. The shape
  // has to be known before the new account is compared, because the comparison needs the money and
  // category lines.
  const core::SealedEntry entry = TAVORO_TRY(get_entry(books, input.entry_id));
  TAVORO_TRY(refuse_by_owner(books, entry));
  const EntryShape shape = TAVORO_TRY(entry_shape(books, entry));
  const auto& lines = entry.draft.lines;
  // On the money account, both main lines would fall on one account and largely cancel out,
  // leaving no category.
  if (input.new_account_id == lines[shape.money_line].account_id) {
    TAVORO_TRY(refuse("Choose a category different from the money account"));
  }
  if (input.new_account_id == lines[shape.category_line].account_id) {
    TAVORO_TRY(refuse("The transaction is already in that category"));
  }
  Account new_account = TAVORO_TRY(get_active_account(books, input.new_account_id));
  // VatKind::Sale is just a starting value here; the lines below set the kind from the direction
  // and the account type.
  Rewrite rewrite{entry, shape, std::move(new_account), VatKind::Sale, std::nullopt};
  TAVORO_TRY(refuse_receivables_account(rewrite.new_account.role));
  const bool money_in = lines[shape.money_line].amount > 0;
  rewrite.kind = money_in ? VatKind::Sale : VatKind::Purchase;
  // The account type outranks the direction of the money. A supplier refund, with 500 coming in on
  // an expense account, starts as Sale and ends as Purchase, so its VAT stays on the input side.
  // For other account types the direction decides.
  if (rewrite.new_account.type == core::AccountType::Income) rewrite.kind = VatKind::Sale;
  if (rewrite.new_account.type == core::AccountType::Expense) rewrite.kind = VatKind::Purchase;

  const std::vector<core::CheckedVat> rows =
      TAVORO_TRY(entry_vat_signed_rows(books, entry.meta.id, rewrite.kind));
  // Rows are looked at as well as the line, because an entry can have a VAT row without a VAT
  // line: check_vat_category adds no line when the VAT is zero. An entry with neither may be moved
  // to a VAT account.
  if (shape.vat_line || !rows.empty()) {
    constexpr core::AccountRole kVatRoles[] = {core::AccountRole::VatOutput,
                                               core::AccountRole::VatInput};
    const std::vector<Account> vat_accounts = TAVORO_TRY(vat_role_accounts(books, kVatRoles));
    for (const Account& vat : vat_accounts) {
      if (vat.id == rewrite.new_account.id) {
        TAVORO_TRY(refuse("This is a VAT account. Choose the category the VAT is part of"));
      }
    }
    // Looked up afresh because a move from an expense to an income account also moves the VAT from
    // the input to the output account.
    if (shape.vat_line) {
      rewrite.vat_account = TAVORO_TRY(account_for_role(books, rewrite.kind == VatKind::Sale
                                                                   ? core::AccountRole::VatOutput
                                                                   : core::AccountRole::VatInput));
    }
  }
  return recategorize_entry(books, rewrite, rematcher);
}

}  // namespace

core::Result<core::SealedEntry> recategorize(BooksContext& books, const RecategorizeInput& input,
                                             const GroupRematcher& rematcher) {
  std::optional<core::SealedEntry> replacement;
  // The callback can only return a Status, so the entry is carried out through the captured
  // optional. An error leaves the function at TAVORO_TRY, before the optional is dereferenced.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    replacement = TAVORO_TRY(recategorize_in_write(inner, input, rematcher));
    return {};
  }));
  return std::move(*replacement);
}

}  // namespace tavoro::db
