// The sales, purchases and bank documents the interface benchmarks of those
// screens need, added to a report book through the engine's own methods: a few
// hundred customers and suppliers, 20,000 issued invoices (most paid when
// issued), 10,000 issued bills (most paid) with draft payment runs over some of
// the others, and one bank account's statement of 5,000 imported lines that
// nothing has matched, in a reconciliation begun as at the book's last day with
// nothing cleared yet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/base/books_context.hpp"

namespace tavoro::db {

// The instant the documents are made at: the book's last day, so an invoice
// issued in its last year is neither dated ahead of today nor long past.
inline constexpr std::string_view kSalesBookNow = "2025-12-31T09:00:00.000Z";

inline constexpr std::int64_t kSalesBookCustomers = 300;
inline constexpr std::int64_t kSalesBookSuppliers = 150;
inline constexpr std::int64_t kSalesBookInvoices = 20'000;
inline constexpr std::int64_t kSalesBookBills = 10'000;
inline constexpr std::int64_t kSalesBookStatementLines = 5'000;

struct SalesBookSize {
  std::int64_t customers = 0;
  std::int64_t suppliers = 0;
  std::int64_t invoices = 0;
  std::int64_t paid_invoices = 0;
  std::int64_t bills = 0;
  std::int64_t paid_bills = 0;
  std::int64_t payment_runs = 0;
  std::int64_t statement_lines = 0;
  // The account whose statement waits to be reconciled.
  std::string reconcile_account_id;
  // Its reconciliation as at the book's last day, begun with nothing cleared.
  std::string reconciliation_id;
};

// Reopens a made report book for its documents: the clock on kSalesBookNow and
// ids of their own, so they never meet the ids the report book counted.
BooksContext open_sales_book(const std::string& path);

// Adds the documents, each made by the method a user's screen calls, then reads
// them back through the engine's lists and aborts unless every one is there as
// made: a benchmark's book is either whole or not made.
SalesBookSize add_sales_documents(BooksContext& books);

}  // namespace tavoro::db
