// Money-out lines against the open bills of suppliers: which bills each waiting
// line may pay, best first, and paying a supplier's bills from a line in a
// single write. The bills themselves are the purchases ledger's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

struct BillMatch {
  std::string bill_id;
  std::optional<std::string> bill_number;
  std::string line_id;
  std::string contact_id;
  std::optional<std::string> supplier_name;
  core::Amount owed = 0;
  bool exact = false;
  bool partial = false;
  double score = 0;
  std::vector<std::string> reasons;
};

// Every pair of a new money-out line and an open bill that scores, best score
// first; equal scores keep line order, then bill order.
core::Result<std::vector<BillMatch>> suggest_bill_matches(BooksContext& books);

struct PayBillInput {
  std::optional<std::vector<std::string>> bill_ids;
  std::string line_id;
  std::string contact_id;
};

// Pays the supplier's open bills from the line, earliest due first, posts the
// line and matches it to the payment, in one write; the payment's entry.
core::Result<JournalEntry> pay_bill_from_line(BooksContext& books, const PayBillInput& input);

// suggestBillMatches and payBillFromLine.
BindingTable bill_match_bindings();

}  // namespace tavoro::db
