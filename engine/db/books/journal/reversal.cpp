// Reversals and the guard of manual reversals. The guard reads the tables of
// documents that post entries; a table that is not in the book yet holds no
// document, so it is skipped.
#include "db/books/journal/reversal.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_neighbours.hpp"

namespace tavoro::db {
namespace {

// A document table and the query that finds a row of it naming the entry (?1).
struct OwnerQuery {
  std::string_view table;
  std::string_view sql;
};

constexpr OwnerQuery kRequestOwners[] = {
    {"request_events",
     "SELECT 1 FROM request_events WHERE EXISTS (SELECT 1 FROM json_each(request_events.data_json, "
     "'$.fulfilment.entryIds') WHERE value=?1) OR json_extract(data_json,'$.entryId')=?1 LIMIT 1"},
};

constexpr OwnerQuery kPurchaseOwners[] = {
    {"bills", "SELECT 1 FROM bills WHERE entry_id=?1 OR reversal_entry_id=?1 LIMIT 1"},
    {"supplier_payments",
     "SELECT 1 FROM supplier_payments WHERE entry_id=?1 OR reversal_entry_id=?1 LIMIT 1"},
    {"goods_receipts",
     "SELECT 1 FROM goods_receipts WHERE entry_id=?1 OR reversal_entry_id=?1 LIMIT 1"},
    {"bill_adjustments", "SELECT 1 FROM bill_adjustments WHERE entry_id=?1 LIMIT 1"},
};

constexpr OwnerQuery kSalesOwners[] = {
    {"invoices", "SELECT 1 FROM invoices WHERE entry_id=?1 OR cogs_entry_id=?1 LIMIT 1"},
    {"invoice_payments",
     "SELECT 1 FROM invoice_payments WHERE entry_id=?1 OR reversal_entry_id=?1 LIMIT 1"},
};

constexpr OwnerQuery kStockOwners[] = {
    {"stock_moves", "SELECT 1 FROM stock_moves WHERE entry_id=?1 LIMIT 1"},
};

core::Result<bool> owned_by(BooksContext& books, std::span<const OwnerQuery> owners,
                            std::string_view entry_id) {
  for (const OwnerQuery& owner : owners) {
    const bool has_table = TAVORO_TRY(book_has_table(books.connection, owner.table));
    if (!has_table) continue;
    const SqlValue found =
        TAVORO_TRY(query_scalar(books.connection, owner.sql, {std::string(entry_id)}));
    if (!std::holds_alternative<std::monostate>(found)) return true;
  }
  return false;
}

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
    case core::EntrySource::Stock: {
      const bool stock_owned = TAVORO_TRY(owned_by(books, kStockOwners, entry.meta.id));
      if (!stock_owned) return {};
      return refuse_reversal("This entry belongs to stock. Correct it from the stock item");
    }
    case core::EntrySource::Payroll:
      return refuse_reversal("Use payroll to reverse this run or payment");
    case core::EntrySource::Bill:
    case core::EntrySource::Reversal:
    case core::EntrySource::Payment:
    case core::EntrySource::Conflict:
      break;
  }
  return refuse_reversal("This entry belongs to a document. Reverse it from that document instead");
}

core::Status check_manual_reversal(BooksContext& books, std::string_view entry_id) {
  const bool request_owned = TAVORO_TRY(owned_by(books, kRequestOwners, entry_id));
  if (request_owned) return refuse_reversal("Use the request to undo fulfilment or payment");
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  if (entry.draft.reverses_id) return refuse_reversal(kReversalOfReversal);
  if (entry.draft.source_ref == "assets")
    return refuse_reversal("Use the asset register to undo this entry");
  if (entry.draft.source == core::EntrySource::Payroll) {
    return refuse_reversal("Use payroll to reverse this run or payment");
  }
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
  TAVORO_TRY(reverse_entry_stock_moves(books, entry, reversal));
  TAVORO_TRY(unmatch_reversed_entry(books, entry));
  return reversal;
}

}  // namespace

core::Result<JournalEntry> reverse_entry(BooksContext& books, std::string_view entry_id,
                                         const std::optional<std::string>& date) {
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  const bool reversed = TAVORO_TRY(entry_is_reversed(books, entry_id));
  if (reversed) return std::unexpected(core::invalid_input(kAlreadyReversed));
  if (entry.draft.reverses_id) return std::unexpected(core::invalid_input(kReversalOfReversal));
  if (date) TAVORO_TRY(core::parse_iso_date(*date));
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Entry, entry.meta.id));
  core::Json effect = core::Json::object();
  effect["entry"] = entry.meta.id;
  std::optional<JournalEntry> posted;
  const auto body = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(claim_documents(inner, {key}, "reverse", effect));
    posted = TAVORO_TRY(post_reversal(inner, entry, date.value_or(entry.draft.date)));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*posted);
}

core::Result<JournalEntry> guard_manual_reversal(BooksContext& books, std::string_view entry_id,
                                                 const std::optional<std::string>& date) {
  TAVORO_TRY(check_manual_reversal(books, entry_id));
  return reverse_entry(books, entry_id, date);
}

core::Result<bool> entry_of_purchase_document(BooksContext& books, std::string_view entry_id) {
  return owned_by(books, kPurchaseOwners, entry_id);
}

core::Result<bool> entry_of_sales_document(BooksContext& books, std::string_view entry_id) {
  return owned_by(books, kSalesOwners, entry_id);
}

std::string collapse_spaces(std::string_view text) {
  return core::collapse_white_space(text);
}

}  // namespace tavoro::db
