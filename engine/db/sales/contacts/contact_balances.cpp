// contactBalances: what each customer was invoiced, paid, still owes and holds
// as credit, per dimension triple of the receivables. Invoices give the first
// three, spread over their receivable pieces; the receivables ledger gives what
// is really owed, and where it falls short of the open invoices the difference
// is money received but not yet set against an invoice: credit.
#include "db/sales/contacts/contact_balances.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/dims.hpp"
#include "core/identifier.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/books/reports/report_inputs.hpp"
#include "db/sales/documents/document_ids.hpp"

namespace tavoro::db {
namespace {

// Gathers figures into one in-memory book, keyed by contact and then by branch, department and
// project, and turns it into one report row per contact. Invoices and ledger sums are laid under
// the same keys, and both must be in before credit can be worked out. Filtering, totals and
// columns come last. A failed read or an amount out of range ends the whole call, so a partial
// list is never returned.
struct BalanceFigures {
  core::Amount invoiced = 0;
  core::Amount paid = 0;
  core::Amount outstanding = 0;
  core::Amount credit = 0;
};

// The ledger sum stays outside the figures because it only serves to work out credit and is not
// reported. The dims repeat the map key in the form that the filter and the split take.
struct TripleBalance {
  core::Dims dims;
  BalanceFigures figures;
  core::Amount ledger = 0;
};

using TripleKey =
    std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>;
// Contacts in ascending id (byte) order, each with its triples.
using BalanceBook = std::map<std::string, std::map<TripleKey, TripleBalance>>;

// Creates a zeroed triple when there is none, so a contact with only invoices or only ledger lines
// still gets an entry. The reference stays valid while others are added, since std::map does not
// move its elements.
TripleBalance& balance_triple(BalanceBook& balances, const std::string& contact_id,
                              const core::Dims& dims) {
  TripleBalance& triple =
      balances[contact_id][TripleKey{dims.branch, dims.department, dims.project}];
  triple.dims = dims;
  return triple;
}

// A stored value outside the safe amount range is returned as an error and is not cut to fit.
core::Result<core::Amount> balance_amount(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  const core::Amount amount = TAVORO_TRY(core::safe_amount(value));
  return amount;
}

core::Result<core::Amount> balance_difference(core::Amount a, core::Amount b) {
  // Subtracts in the wider type, so the range check sees the true difference and not one that has
  // already overflowed.
  const core::Amount difference = TAVORO_TRY(core::safe_amount(core::Wide(a) - core::Wide(b)));
  return difference;
}

// Stops at the first sum that fails, which can leave the total partly updated; the caller returns
// the error and drops that total.
core::Status add_balance_figures(BalanceFigures& total, const BalanceFigures& more) {
  TAVORO_TRY(add_to(total.invoiced, more.invoiced));
  TAVORO_TRY(add_to(total.paid, more.paid));
  TAVORO_TRY(add_to(total.outstanding, more.outstanding));
  TAVORO_TRY(add_to(total.credit, more.credit));
  return {};
}

// Each invoice's three figures spread over its receivable debit pieces.
core::Status add_invoice_balances(BooksContext& books, BalanceBook& balances) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT contact_id,entry_id,total,credited,amount_paid FROM invoices WHERE status IN "
      "('issued','partially_paid','paid')"));
  for (const RowMap& row : rows) {
    const std::string_view contact_id = TAVORO_TRY(row_str(row, "contact_id"));
    const core::Amount total = TAVORO_TRY(balance_amount(row, "total"));
    const core::Amount credited = TAVORO_TRY(balance_amount(row, "credited"));
    const core::Amount paid = TAVORO_TRY(balance_amount(row, "amount_paid"));
    const std::optional<std::string> entry_id = TAVORO_TRY(row_text(row, "entry_id"));
    // An invoice without an entry has no receivable pieces to spread over, so it adds nothing. Its
    // amounts have been read by now, so a bad one still fails the report.
    if (!entry_id) continue;
    // Credit notes reduce what was invoiced: total 1000, credited 200 and paid 300 give 800
    // invoiced and 500 owed.
    const core::Amount invoiced = TAVORO_TRY(balance_difference(total, credited));
    const core::Amount owed = TAVORO_TRY(balance_difference(invoiced, paid));
    // An overpaid invoice owes nothing rather than a negative sum. With 800 invoiced and 900 paid
    // this is 0, and if the ledger stands at -100 the extra 100 turns up as credit later.
    const core::Amount outstanding = owed > 0 ? owed : 0;
    const std::vector<DimsAmount> pieces =
        TAVORO_TRY(receivable_pieces(books, *entry_id, EntrySide::Debit));
    // Pointers to members let one loop spread all three figures over the same pieces: 100 over
    // debits of 60 and 40 gives 60 and 40.
    const std::pair<core::Amount, core::Amount BalanceFigures::*> figures[] = {
        {invoiced, &BalanceFigures::invoiced},
        {paid, &BalanceFigures::paid},
        {outstanding, &BalanceFigures::outstanding}};
    for (const auto& [amount, figure] : figures) {
      const std::vector<DimsAmount> shares = TAVORO_TRY(split_amount_pro_rata(amount, pieces));
      for (const DimsAmount& share : shares) {
        TripleBalance& triple = balance_triple(balances, std::string(contact_id), share.dims);
        // Adds rather than assigns, because several invoices of a contact can fall on the same
        // triple.
        TAVORO_TRY(add_to(triple.figures.*figure, share.amount));
      }
    }
  }
  return {};
}

// Sums the lines on receivables accounts that name a contact, whether or not an invoice stands
// behind them. That is how money not yet set against an invoice gets into the comparison, and a
// sum can be negative.
core::Status add_ledger_balances(BooksContext& books, BalanceBook& balances) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.contact_id,l.branch_id,l.department_id,l.project_id,SUM(l.amount) AS ledger FROM "
      "entry_lines l JOIN accounts a ON a.id=l.account_id WHERE a.role='receivables' AND "
      "l.contact_id IS NOT NULL GROUP BY l.contact_id,l.branch_id,l.department_id,l.project_id"));
  for (const RowMap& row : rows) {
    const std::string_view contact_id = TAVORO_TRY(row_str(row, "contact_id"));
    const core::Dims dims = TAVORO_TRY(row_dims(row));
    const core::Amount ledger = TAVORO_TRY(balance_amount(row, "ledger"));
    // Plain assignment is enough, since the GROUP BY gives one row per contact and triple, with
    // missing dimensions grouped together.
    balance_triple(balances, std::string(contact_id), dims).ledger = ledger;
  }
  return {};
}

// A contact's credit is what its receivables ledger is short of its open
// invoices over all its triples, laid on the triples that are short.
core::Status add_contact_credit(std::map<TripleKey, TripleBalance>& triples) {
  core::Amount short_by = 0;
  std::vector<DimsAmount> shortfalls;
  for (auto& [key, triple] : triples) {
    // Say one triple has 500 open against a ledger of 300, and another 100 against 150. The
    // differences are 200 and -50, so the contact is short by 150, and all of it goes to the first
    // triple as the only one that is short.
    const core::Amount difference =
        TAVORO_TRY(balance_difference(triple.figures.outstanding, triple.ledger));
    TAVORO_TRY(add_to(short_by, difference));
    if (difference > 0) shortfalls.push_back({triple.dims, difference});
  }
  // A ledger that covers the open invoices means no credit. Past this point the sum is positive,
  // so at least one difference was too and the shortfalls are not empty.
  if (short_by <= 0) return {};
  const std::vector<DimsAmount> shares = TAVORO_TRY(split_amount_pro_rata(short_by, shortfalls));
  for (const DimsAmount& share : shares) {
    triples[TripleKey{share.dims.branch, share.dims.department, share.dims.project}]
        .figures.credit = share.amount;
  }
  return {};
}

core::Json balance_figures_json(const std::string& contact_id, const BalanceFigures& figures) {
  return core::Json{{"contactId", contact_id},
                    {"invoiced", figures.invoiced},
                    {"paid", figures.paid},
                    {"outstanding", figures.outstanding},
                    {"credit", figures.credit}};
}

}  // namespace

core::Result<core::Json> contact_balances_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const DimensionReportOptions options =
      TAVORO_TRY(parse_dimension_report_options(argument_at(args, 0)));
  const std::optional<SplitColumns> split = TAVORO_TRY(load_split_columns(books, options));
  BalanceBook balances;
  TAVORO_TRY(add_invoice_balances(books, balances));
  TAVORO_TRY(add_ledger_balances(books, balances));

  core::Json rows = core::Json::array();
  for (auto& [contact_id, triples] : balances) {
    // The id comes from stored rows and not from the caller, so a malformed one is reported as a
    // storage error.
    if (!core::check_identifier(contact_id)) return std::unexpected(core::storage_error());
    // Credit is worked out over every triple before the filter drops any.
    TAVORO_TRY(add_contact_credit(triples));
    // Tells a contact with no triple matching the filter, who is left out, from one whose matching
    // figures are all zero, who is still listed.
    bool kept = false;
    BalanceFigures total;
    std::vector<BalanceFigures> columns(split ? split->size() : 0);
    for (const auto& [key, triple] : triples) {
      if (options.filter && !filter_matches(*options.filter, triple.dims)) continue;
      kept = true;
      // The total is added before the column is looked up, so a triple without a column still
      // counts here and the columns may sum to less than the total.
      TAVORO_TRY(add_balance_figures(total, triple.figures));
      if (!split) continue;
      // A dimension of the kind that is not listed has no column of its own.
      const std::optional<std::size_t> column = split->index_of(triple.dims);
      if (column) TAVORO_TRY(add_balance_figures(columns[*column], triple.figures));
    }
    if (!kept) continue;
    core::Json row = balance_figures_json(contact_id, total);
    row["columns"] = core::Json::array();
    // Without a split there are no columns, so the loop does not run, split is not dereferenced
    // and the row keeps an empty array.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      row["columns"].push_back(dimension_column_json(split->dimensions()[i],
                                                     balance_figures_json(contact_id, columns[i])));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tavoro::db
