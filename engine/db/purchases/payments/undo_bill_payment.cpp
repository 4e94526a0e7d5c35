// undoBillPayment's operation: a payment or credit use is never edited; its
// entry is reversed, after every credit use that spent its credit, all in one
// write under one claim.
#include <nlohmann/json.hpp>
#include <optional>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/payments/payment_settlement.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {
namespace {

core::Status reverse_supplier_payment(BooksContext& books, const SupplierPayment& payment,
                                      const std::string& date, std::vector<std::string> keys) {
  TAVORO_TRY(
      claim_documents(books, std::move(keys), "undo", core::Json{{"paymentId", payment.id}}));
  const auto uses = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT id FROM supplier_payments WHERE source_payment_id=? ORDER BY rowid",
      {payment.id}));
  for (const RowMap& use : uses) {
    const std::string_view use_id = TAVORO_TRY(row_str(use, "id"));
    TAVORO_TRY(undo_bill_payment(books, use_id, date));
  }
  const JournalEntry entry = TAVORO_TRY(get_entry(books, payment.entry_id));
  EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, date, "Supplier payment undone"));
  const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE supplier_payments SET reversal_entry_id=? WHERE id=?",
                         {reversal.meta.id, payment.id}));
  return unmatch_reversed_entry(books, journal_match_release(), entry);
}

}  // namespace

core::Result<SupplierPayment> undo_bill_payment(BooksContext& books, std::string_view payment_id,
                                                std::string_view date) {
  // The date is written into the reversal: it must be a date before anything.
  const std::string undo_date = TAVORO_TRY(core::parse_iso_date(date));
  std::optional<SupplierPayment> answer;
  // Whether the payment still stands is read inside the write, so two undos
  // racing from two windows reverse it once.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const SupplierPayment payment = TAVORO_TRY(get_supplier_payment(inner, payment_id));
    const bool undone = TAVORO_TRY(entry_is_reversed(inner, payment.entry_id));
    if (!undone) {
      if (undo_date < payment.date) {
        return std::unexpected(core::invalid_input("The undo date cannot precede the payment"));
      }
      const std::string ids[] = {payment.id};
      std::vector<std::string> keys =
          TAVORO_TRY(payment_claim_documents(ids, payment.contact_id, payment.allocations));
      TAVORO_TRY(reverse_supplier_payment(inner, payment, undo_date, std::move(keys)));
    }
    answer = TAVORO_TRY(get_supplier_payment(inner, payment.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*answer);
}

}  // namespace tavoro::db
