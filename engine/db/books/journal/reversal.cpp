// Reversals and the guard of manual reversals. The guard asks the domains
// whose documents post entries (requests, purchases, sales, stock) whether one
// of theirs owns the entry.
#include "db/books/journal/reversal.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approvals.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/rules/rule_runs.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"
#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {
namespace {

core::Status refuse_reversal(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The guard's verdict by the entry's source, once no document claimed it.
core::Status check_source(BooksContext& books, const JournalEntry& entry) {
  switch (entry.draft.source) {
    case core::EntrySource::Manual:
    case core::EntrySource::Import:
    case core::EntrySource::Opening:
    case core::EntrySource::Quick:
    case core::EntrySource::Transfer:
      return {};
    case core::EntrySource::Invoice:
      return refuse_reversal(
          "This entry belongs to a fiscal invoice correction. Correct it from the invoice");
    // An entry marked Stock is refused only when the stock links claim it. They claim more than
    // entries with movements: the test posts a stock entry without any and expects this refusal.
    case core::EntrySource::Stock: {
      const bool stock_owned = TAVORO_TRY(entry_of_stock_move(books, entry.meta.id));
      if (!stock_owned) return {};
      return refuse_reversal("This entry belongs to stock. Correct it from the stock item");
    }
    case core::EntrySource::Payroll:
      return refuse_reversal("Use payroll to reverse this run or payment");
    // No document claimed the entry, yet its source says a document made it, so the answer is the
    // general refusal rather than a reversal. An entry that is itself a reversal is stopped
    // earlier when its reverses_id is set.
    case core::EntrySource::Bill:
    case core::EntrySource::Reversal:
    case core::EntrySource::Payment:
    case core::EntrySource::Conflict:
      break;
  }
  return refuse_reversal("This entry belongs to a document. Reverse it from that document instead");
}

core::Status check_manual_reversal(BooksContext& books, std::string_view entry_id) {
  // The order of the questions picks the sentence the user sees, since the first match wins. An
  // unknown id gets past this one and fails in get_entry with the not-found error.
  const bool request_owned = TAVORO_TRY(entry_of_request(books, entry_id));
  if (request_owned) return refuse_reversal("Use the request to undo fulfilment or payment");
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  if (entry.draft.reverses_id) return refuse_reversal(kReversalOfReversal);
  // Asset entries are told by source_ref, not by source: one posted as Manual would pass
  // check_source.
  if (entry.draft.source_ref == "assets")
    return refuse_reversal("Use the asset register to undo this entry");
  if (entry.draft.source == core::EntrySource::Payroll) {
    return refuse_reversal("Use payroll to reverse this run or payment");
  }
  // The document lookups come before check_source because its answer for Bill or Payment is
  // general. A recorded invoice payment is caught by the sales lookup and gets the sentence about
  // the invoice.
  const bool purchase_owned = TAVORO_TRY(entry_of_purchase_document(books, entry_id));
  if (purchase_owned) {
    return refuse_reversal("Use the bill, payment or goods receipt to reverse this entry");
  }
  const bool sales_owned = TAVORO_TRY(entry_of_sales_document(books, entry_id));
  if (sales_owned)
    return refuse_reversal("This entry belongs to an invoice. Void the invoice instead");
  return check_source(books, entry);
}

core::Result<JournalEntry> post_reversal(BooksContext& books, const JournalEntry& entry,
                                         std::string date) {
  EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, std::move(date), std::nullopt));
  JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // Stock moves and bank matches are undone after the posting, as the first of these steps needs
  // the posted reversal. This function opens no write of its own: it relies on the caller's, so
  // that a failure here takes the posted reversal back too.
  TAVORO_TRY(reverse_entry_stock_moves(books, entry, reversal));
  TAVORO_TRY(unmatch_reversed_entry(books, journal_match_release(), entry));
  return reversal;
}

// The difference entry's reversal goes straight through the entry writer, not
// reverse_entry: it belongs to the group being released and has no matches of
// its own to release.
class JournalMatchRelease final : public MatchReleaseBooks {
 public:
  core::Result<std::string> reverse_difference(BooksContext& books,
                                               std::string_view entry_id) const override {
    const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
    // The reversal takes the entry's own date and no other can be given, so a refusal for that
    // date stops this step before anything is posted.
    TAVORO_TRY(check_lock_date(books, entry.draft.date));
    EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, entry.draft.date, std::nullopt));
    const JournalEntry reversal = TAVORO_TRY(post_entry(books, std::move(draft)));
    return reversal.meta.id;
  }

  core::Status rerun_rules(BooksContext& books,
                           const std::vector<std::string>& line_ids) const override {
    TAVORO_TRY(apply_bank_rules(books, WaitingLinesById{line_ids}));
    return {};
  }
};

}  // namespace

const MatchReleaseBooks& journal_match_release() {
  // Built on the first call and kept until the program ends, so callers may hold the reference. It
  // has no state to share between books.
  static const JournalMatchRelease release;
  return release;
}

core::Result<JournalEntry> reverse_entry(BooksContext& books, std::string_view entry_id,
                                         const std::optional<std::string>& date) {
  std::optional<JournalEntry> posted;
  // "Reversed once" is read with the write lock held: two processes that both
  // read it before writing would both reverse the entry.
  const auto body = [&](BooksContext& inner) -> core::Status {
    const JournalEntry entry = TAVORO_TRY(get_entry(inner, entry_id));
    const bool reversed = TAVORO_TRY(entry_is_reversed(inner, entry_id));
    if (reversed) return std::unexpected(core::invalid_input(kAlreadyReversed));
    if (entry.draft.reverses_id) {
      return std::unexpected(core::invalid_input(kReversalOfReversal));
    }
    // The parse only checks the date; its result is dropped and the original text is passed on.
    // With no date, an entry of 2024-02-10 is reversed on 2024-02-10.
    if (date) TAVORO_TRY(core::parse_iso_date(*date));
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Entry, entry.meta.id));
    core::Json effect = core::Json::object();
    effect["entry"] = entry.meta.id;
    // The claim comes before the posting but in the same transaction, so a refused posting leaves
    // no claim behind.
    TAVORO_TRY(claim_documents(inner, {key}, "reverse", effect));
    posted = TAVORO_TRY(post_reversal(inner, entry, date.value_or(entry.draft.date)));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Set whenever the write succeeded: the body's last step before success fills it.
  return std::move(*posted);
}

core::Result<JournalEntry> guard_manual_reversal(BooksContext& books, std::string_view entry_id,
                                                 const std::optional<std::string>& date) {
  std::optional<JournalEntry> posted;
  const auto body = [&](BooksContext& inner) -> core::Status {
    // Check and reversal share one outer write, in which reverse_entry nests, so ownership cannot
    // change between them. An unowned entry that was already reversed passes the check and is
    // refused by reverse_entry.
    TAVORO_TRY(check_manual_reversal(inner, entry_id));
    posted = TAVORO_TRY(reverse_entry(inner, entry_id, date));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*posted);
}

std::string collapse_spaces(std::string_view text) {
  return core::collapse_white_space(text);
}

}  // namespace tavoro::db
