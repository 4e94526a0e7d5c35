/*
 * Runs SQL reads on the caller's connection and folds the rows into supplier candidates, a yes or
 * no, or a summary of past bills. Supplier matching tries up to three queries from strictest to
 * loosest and stops at the first that returns rows, so candidates from two queries are never
 * mixed. The history query picks only bill ids; the caller's BillCaptureBooks then reads each bill
 * in turn. A failed read ends the lookup at its TAVORO_TRY, so no partial answer comes out.
 */
#include "db/ai/bill_capture_lookups.hpp"

#include <algorithm>
#include <map>

#include "core/result.hpp"
#include "db/ai/bill_capture_reading.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Only the column is upper-cased, so the bound key must already be in upper case; the is_kra_pin
// test before the call sees to that.
constexpr std::string_view kSupplierByPin =
    "SELECT id,name FROM contacts WHERE kind IN ('supplier','both') AND upper(tax_id)=? LIMIT 6";
constexpr std::string_view kSupplierByName =
    "SELECT id,name FROM contacts WHERE kind IN ('supplier','both') AND name=? COLLATE NOCASE "
    "LIMIT 6";
// With instr, a % or _ in the word is plain text and no wildcard. The order by name decides which
// six stay when more suppliers contain the word.
constexpr std::string_view kSupplierByWord =
    "SELECT id,name FROM contacts WHERE kind IN ('supplier','both') AND "
    "instr(lower(name), lower(?)) > 0 ORDER BY name LIMIT 6";

core::Result<std::vector<AiSupplierCandidate>> capture_candidates(BooksContext& books,
                                                                  std::string_view sql,
                                                                  std::string_view key) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, {std::string(key)}));
  std::vector<AiSupplierCandidate> candidates;
  candidates.reserve(rows.size());
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    std::string name = TAVORO_TRY(row_string(row, "name"));
    candidates.push_back({std::move(id), std::move(name)});
  }
  return candidates;
}

SupplierMatchResult decided_by(std::vector<AiSupplierCandidate> candidates, bool one_is_exact) {
  // Two contacts sharing a PIN or name give MustAsk, and so does a single hit by first word, since
  // one shared word does not settle who the supplier is.
  const AiSupplierMatch match =
      candidates.size() == 1 && one_is_exact ? AiSupplierMatch::Exact : AiSupplierMatch::MustAsk;
  return {match, std::move(candidates)};
}

}  // namespace

core::Result<SupplierMatchResult> match_capture_supplier(BooksContext& books,
                                                         const std::optional<std::string>& pin,
                                                         const std::optional<std::string>& name) {
  // A PIN in any other form is passed over without a query, and a well-formed one that no contact
  // has also falls through to the name.
  if (pin && is_kra_pin(*pin)) {
    std::vector<AiSupplierCandidate> by_pin =
        TAVORO_TRY(capture_candidates(books, kSupplierByPin, *pin));
    if (!by_pin.empty()) return decided_by(std::move(by_pin), true);
  }
  if (!name) return SupplierMatchResult{};
  std::vector<AiSupplierCandidate> by_name =
      TAVORO_TRY(capture_candidates(books, kSupplierByName, *name));
  if (!by_name.empty()) return decided_by(std::move(by_name), true);
  // "ACME Ltd" gives "ACME". Without a space, find returns npos and substr keeps the whole name.
  const std::string_view first_word = std::string_view(*name).substr(0, name->find(' '));
  std::vector<AiSupplierCandidate> by_word =
      TAVORO_TRY(capture_candidates(books, kSupplierByWord, first_word));
  if (!by_word.empty()) return decided_by(std::move(by_word), false);
  return SupplierMatchResult{};
}

core::Result<bool> captured_invoice_exists(BooksContext& books,
                                           const std::optional<std::string>& key) {
  // An empty key has to stop here, or it would equal every bill whose supplier number is blank.
  if (!key || key->empty()) return false;
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT 1 AS x FROM bills WHERE upper(replace(supplier_number,' ',''))=? AND "
                      "status<>'void' LIMIT 1",
                      {*key}));
  return row.has_value();
}

core::Result<std::optional<SupplierHistory>> captured_supplier_history(
    BooksContext& books, const BillCaptureBooks& reads, std::string_view contact_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT b.id FROM bills b JOIN entry_state e ON e.entry_id=b.entry_id AND e.live=1 "
      "WHERE b.contact_id=? ORDER BY b.issue_date DESC, b.id DESC LIMIT 100",
      {std::string(contact_id)}));
  if (rows.empty()) return std::optional<SupplierHistory>{};
  SupplierHistory history;
  std::map<std::string, std::size_t> account_lines;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const std::string id = TAVORO_TRY(row_string(rows[at], "id"));
    const PastBill bill = TAVORO_TRY(reads.past_bill(books, id));
    const bool has_vat = bill.vat > 0;
    // The first row is the latest bill. It sets both ends of the range, because a lowest total
    // left at its default 0 would stay below every positive total.
    if (at == 0) {
      history = {std::nullopt, bill.total, bill.total, has_vat};
    } else if (has_vat != history.has_vat) {
      // Bills with and without VAT say nothing about what this one should carry.
      return std::optional<SupplierHistory>{};
    }
    history.lowest_total = std::min(history.lowest_total, bill.total);
    history.highest_total = std::max(history.highest_total, bill.total);
    // Counts lines, not bills: three lines on one account in a single bill add three.
    for (const std::string& account : bill.line_accounts) ++account_lines[account];
  }
  // With counts of 3, 3 and 1 in id order, the second account wins the tie. If no bill has lines,
  // the loop does not run and the usual account stays empty.
  std::size_t most = 0;
  for (const auto& [account, count] : account_lines) {
    // Ascending order, so a later account of an equal count is the greater id.
    if (count >= most) {
      most = count;
      history.usual_account_id = account;
    }
  }
  return std::optional<SupplierHistory>{std::move(history)};
}

}  // namespace tavoro::db
