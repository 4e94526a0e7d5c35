// The activity behind customer statements: what each customer was invoiced, paid,
// credited, the credit they used and the credit paid back to them, read from the
// receivables lines of the journal rather than the documents' own totals. The
// interface builds the printed statement (opening balance, ageing) from it;
// nothing here is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

struct StatementInvoice {
  std::string id;
  std::string contact_id;
  std::string number;
  std::string issue_date;
  std::string due_date;
  core::Amount total = 0;  // the debit the invoice put on receivables
  std::string status;

  bool operator==(const StatementInvoice&) const = default;
};

struct StatementPayment {
  std::string invoice_id;
  std::string contact_id;
  std::string invoice_number;
  std::string date;
  core::Amount amount = 0;
  std::optional<std::string> reference;

  bool operator==(const StatementPayment&) const = default;
};

struct StatementCredit {
  std::string invoice_id;
  std::string contact_id;
  std::string invoice_number;
  std::string date;
  core::Amount amount = 0;
  std::string number;

  bool operator==(const StatementCredit&) const = default;
};

enum class StatementAdjustmentKind : std::uint8_t { CreditUsed, Refund };

struct StatementAdjustment {
  std::string contact_id;
  std::string date;
  core::Amount amount = 0;
  StatementAdjustmentKind kind = StatementAdjustmentKind::CreditUsed;

  bool operator==(const StatementAdjustment&) const = default;
};

struct StatementActivity {
  std::vector<StatementInvoice> invoices;
  std::vector<StatementPayment> payments;
  // Credit notes KRA signed, then those made in the books.
  std::vector<StatementCredit> credits;
  // Credit used, in payment order, then refunds.
  std::vector<StatementAdjustment> adjustments;
};

// The activity of the customers (all of them when none are given), within the
// filter and, with a scope, within that one dimension column. Stored values that
// do not read (an id, a date, an amount beyond the safe range, eTIMS JSON) fail
// the whole call.
core::Result<StatementActivity> build_customer_statement(
    BooksContext& books, const std::optional<std::vector<std::string>>& contact_ids,
    const DimensionFilter& filter, const std::optional<SplitColumn>& scope = std::nullopt);

// The activity of each column of the kind (as dimension_columns lists them, the
// column without a dimension last), equal to build_customer_statement scoped to
// each column in turn, read in one pass of the five reads rather than one per
// column.
core::Result<std::vector<StatementActivity>> build_customer_statement_columns(
    BooksContext& books, const std::optional<std::vector<std::string>>& contact_ids,
    const DimensionFilter& filter, DimensionKind kind,
    const std::vector<std::optional<Dimension>>& columns);

// {invoices, payments, credits, adjustments}; the activity's texts move into it.
core::Json serialize_statement_activity(StatementActivity activity);

// statementActivity.
BindingTable customer_statement_bindings();

}  // namespace tavoro::db
