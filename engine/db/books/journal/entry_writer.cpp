// The posting rules in their order, and the write that stores a checked entry.
#include "db/books/journal/entry_writer.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/account_role.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/journal_post.hpp"

namespace tavoro::db {
namespace {

using core::JournalLine;

bool negates(const JournalLine& line, const JournalLine& original) {
  return line.account_id == original.account_id && line.contact_id == original.contact_id &&
         static_cast<core::Wide>(line.amount) + original.amount == 0;
}

bool has_dimensions(const core::Dims& dims) {
  return dims.branch || dims.department || dims.project;
}

// Shape first over every line, then the dimensions, so a reversal with both
// faults is told about its amounts.
core::Status match_reversed_lines(std::vector<JournalLine>& lines,
                                  const std::vector<JournalLine>& originals) {
  if (lines.size() != originals.size())
    return std::unexpected(core::invalid_input(kReversalMustNegate));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!negates(lines[i], originals[i]))
      return std::unexpected(core::invalid_input(kReversalMustNegate));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    core::Dims& dims = lines[i].dims;
    if (!has_dimensions(dims)) {
      dims = originals[i].dims;
    } else if (dims != originals[i].dims) {
      return std::unexpected(core::invalid_input(kReversalKeepsDimensions));
    }
  }
  return {};
}

// A reversal keeps what the reversed entry carried, so its dimensions are only
// checked; any other draft has them completed.
core::Status check_line_dimensions(BooksContext& books, std::vector<JournalLine>& lines,
                                   bool reversal, DocumentBranchDefault& fallback) {
  for (JournalLine& line : lines) {
    if (reversal) {
      TAVORO_TRY(check_dimension_ids(books, line.dims));
      TAVORO_TRY(check_branch_in_scope(books, line.dims.branch));
    } else {
      line.dims = TAVORO_TRY(resolve_document_dimensions(books, std::move(line.dims), fallback));
    }
  }
  return {};
}

// The accounts the lines name: the ledger rules need no more of the chart, and
// a busy book should not read its whole chart for every posting.
// The account of that id, read once for all the postings sharing `facts`.
core::Result<const core::PostingAccount*> posting_account(BooksContext& books, PostingFacts& facts,
                                                          const std::string& id) {
  const auto known = std::ranges::find(facts.accounts, id, &core::PostingAccount::id);
  if (known != facts.accounts.end()) return &*known;
  if (std::ranges::find(facts.missing_accounts, id) != facts.missing_accounts.end()) {
    return nullptr;
  }
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT code,archived FROM accounts WHERE id=?", {id}));
  if (!row) {
    facts.missing_accounts.push_back(id);
    return nullptr;
  }
  const std::string_view code = TAVORO_TRY(row_str(*row, "code"));
  const std::int64_t archived = TAVORO_TRY(row_int(*row, "archived"));
  return &facts.accounts.emplace_back(core::PostingAccount{
      .id = id,
      .code = std::string(code),
      .archived = archived != 0,
  });
}

core::Result<std::vector<core::PostingAccount>> posting_accounts(
    BooksContext& books, PostingFacts& facts, std::span<const JournalLine> lines) {
  std::vector<core::PostingAccount> accounts;
  for (const JournalLine& line : lines) {
    const bool known = std::ranges::any_of(
        accounts, [&line](const core::PostingAccount& a) { return a.id == line.account_id; });
    if (known) continue;
    const core::PostingAccount* account =
        TAVORO_TRY(posting_account(books, facts, line.account_id));
    if (account != nullptr) accounts.push_back(*account);
  }
  return accounts;
}

core::Status check_opening_date(const EntryDraft& draft, const std::optional<Company>& company) {
  if (!company || draft.source != core::EntrySource::Opening || !company->start_date) return {};
  const std::string day_before = TAVORO_TRY(core::add_days(*company->start_date, -1));
  if (draft.date == day_before) return {};
  return std::unexpected(
      core::invalid_input("Opening balances are what each account held at the end of " +
                          day_before + ", the day before your books start. Date them on that day"));
}

// A mobile money wallet cannot be overdrawn, so no opening leaves one below zero; a
// bank account can be (an overdraft), and later journals move a wallet's money freely.
core::Status check_opening_wallets(BooksContext& books, const EntryDraft& draft) {
  if (draft.source != core::EntrySource::Opening) return {};
  std::vector<std::pair<std::string_view, core::Wide>> totals;
  for (const JournalLine& line : draft.lines) {
    const auto known = std::ranges::find(totals, std::string_view(line.account_id),
                                         &std::pair<std::string_view, core::Wide>::first);
    if (known == totals.end()) {
      totals.emplace_back(line.account_id, line.amount);
    } else {
      known->second += line.amount;
    }
  }
  for (const auto& [account_id, total] : totals) {
    if (total >= 0) continue;
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection, "SELECT role FROM accounts WHERE id=?", {std::string(account_id)}));
    if (!row) continue;
    const std::optional<std::string> role = TAVORO_TRY(row_text(*row, "role"));
    if (role == core::account_role_word(core::AccountRole::MobileMoney)) {
      return std::unexpected(core::invalid_input(kWalletOpensBelowZero));
    }
  }
  return {};
}

// What came before the books start is carried in the opening balances, dated
// the day before; only those, balances brought across with them and their
// reversals may sit on that day, and no entry before it, so a document mistyped
// into an earlier year is refused when it posts rather than found later.
core::Status check_books_started(const EntryDraft& draft, const std::optional<Company>& company,
                                 bool opening_day) {
  if (!company || !company->start_date || draft.date >= *company->start_date) return {};
  // The opening balances' own date is checked by check_opening_date.
  if (draft.source == core::EntrySource::Opening) return {};
  const std::string day_before = TAVORO_TRY(core::add_days(*company->start_date, -1));
  if ((opening_day || draft.source == core::EntrySource::Reversal) && draft.date == day_before) {
    return {};
  }
  return std::unexpected(
      core::invalid_input("This is dated " + draft.date + ", before your books start on " +
                          *company->start_date + ". Date it on or after " + *company->start_date +
                          "; what came before belongs in the opening balances"));
}

// The company record carries the lock in force; folding the lock claims is the
// dearest read of a posting, so it is done once for both uses, and once for
// every posting sharing the facts.
core::Status read_company_and_lock(BooksContext& books, PostingFacts& facts) {
  if (facts.company) return {};
  std::optional<Company> company = TAVORO_TRY(get_company(books));
  if (company) {
    facts.lock = company->lock_date;
  } else {
    facts.lock = TAVORO_TRY(lock_in_force(books));
  }
  facts.company = std::move(company);
  return {};
}

core::Status check_ledger_rules(BooksContext& books, PostingFacts& facts, const EntryDraft& draft) {
  TAVORO_TRY(read_company_and_lock(books, facts));
  const std::optional<Company>& company = *facts.company;
  const std::optional<std::string>& lock = facts.lock;
  TAVORO_TRY(check_books_started(draft, company, facts.opening_day));
  // Every line shares the draft's date, so the lock is asked once: the first
  // line it refuses would be the first line.
  if (!draft.lines.empty()) TAVORO_TRY(check_date_against_lock(lock, draft.date));
  for (const JournalLine& line : draft.lines) {
    TAVORO_TRY(check_signed_off_match(books, line.account_id, draft.date));
  }
  core::PostingContext posting;
  posting.accounts = TAVORO_TRY(posting_accounts(books, facts, draft.lines));
  posting.lock_date = lock;
  TAVORO_TRY(core::check_journal_entry(draft, posting));
  TAVORO_TRY(check_opening_date(draft, company));
  return check_opening_wallets(books, draft);
}

}  // namespace

core::Status check_reversal_lines(BooksContext& books, EntryDraft& draft) {
  PostingFacts facts;
  return check_reversal_lines(books, draft, facts);
}

core::Status check_reversal_lines(BooksContext& books, EntryDraft& draft, PostingFacts& facts) {
  if (draft.reverses_id) {
    const JournalEntry reversed = TAVORO_TRY(get_entry(books, *draft.reverses_id));
    TAVORO_TRY(match_reversed_lines(draft.lines, reversed.draft.lines));
  }
  return check_line_dimensions(books, draft.lines, draft.reverses_id.has_value(),
                               facts.branch_default);
}

core::Status check_posting_allowed(BooksContext& books, std::string_view account_id,
                                   std::string_view date) {
  TAVORO_TRY(check_lock_date(books, date));
  return check_signed_off_match(books, account_id, date);
}

core::Result<JournalEntry> post_entry(BooksContext& books, EntryDraft draft) {
  std::optional<JournalEntry> posted;
  const auto body = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_reversal_lines(inner, draft));
    posted = TAVORO_TRY(post_checked_entry(inner, std::move(draft)));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*posted);
}

core::Result<JournalEntry> post_checked_entry(BooksContext& books, EntryDraft draft) {
  std::optional<JournalEntry> posted;
  // The lock and the ledger rules are read with the write lock held: another
  // process may lock the period between a read before the write and the write.
  const auto body = [&](BooksContext& inner) -> core::Status {
    PostingFacts facts;
    posted = TAVORO_TRY(post_checked_in_write(inner, facts, std::move(draft)));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*posted);
}

core::Result<JournalEntry> post_checked_in_write(BooksContext& books, PostingFacts& facts,
                                                 EntryDraft draft) {
  TAVORO_TRY(check_ledger_rules(books, facts, draft));
  return journal_post(books, std::move(draft), facts.head);
}

core::Result<JournalEntry> post_draft_in_write(BooksContext& books, PostingFacts& facts,
                                               EntryDraft draft) {
  TAVORO_TRY(check_reversal_lines(books, draft, facts));
  return post_checked_in_write(books, facts, std::move(draft));
}

core::Result<JournalEntry> post_opening_day_entry(BooksContext& books, EntryDraft draft) {
  std::optional<JournalEntry> posted;
  const auto body = [&](BooksContext& inner) -> core::Status {
    PostingFacts facts;
    facts.opening_day = true;
    posted = TAVORO_TRY(post_draft_in_write(inner, facts, std::move(draft)));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*posted);
}

core::Result<std::vector<JournalEntry>> post_entries(BooksContext& books,
                                                     std::vector<EntryDraft> drafts) {
  std::vector<JournalEntry> posted;
  posted.reserve(drafts.size());
  const auto body = [&](BooksContext& inner) -> core::Status {
    PostingFacts facts;
    for (EntryDraft& draft : drafts) {
      JournalEntry entry = TAVORO_TRY(post_draft_in_write(inner, facts, std::move(draft)));
      posted.push_back(std::move(entry));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return posted;
}

core::Result<JournalEntry> post_entry_with_approval(BooksContext& books, EntryDraft draft) {
  if (draft.source == core::EntrySource::Manual) {
    const core::Amount total = TAVORO_TRY(journal_debit_total(draft.lines));
    const auto policy = TAVORO_TRY(find_approval_policy(books, "journal", total, std::nullopt));
    if (policy) {
      return std::unexpected(core::approval_required());
    }
  }
  return post_entry(books, std::move(draft));
}

}  // namespace tavoro::db
