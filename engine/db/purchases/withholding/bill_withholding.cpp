/*
 * Turns the withholding codes chosen for a supplier bill into amounts kept back, and guards how
 * those choices are stored. Saving checks the elections against the bill's current lines inside
 * one write, upserts them as JSON text, then runs the full computation on the stored row, so a
 * refusal there undoes the save. Posted and draft bills share preview_withholding, which does the
 * arithmetic and pulls bill facts and certified amounts through two callbacks. A stored bill
 * answers them from the database, while a bill being typed answers from memory with nothing
 * certified.
 */
#include "db/purchases/withholding/bill_withholding.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/withholding/withholding_preview.hpp"
#include "db/purchases/withholding/withholding_records.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditWithholdingElections{"withholding.elections", kAuditOpen};

// The result is an error each time, so wrapping it in TAVORO_TRY leaves the calling function at
// that point.
core::Status refuse_elections(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

core::Result<std::vector<BillWithholdingElection>> stored_elections(BooksContext& books,
                                                                    std::string_view bill_id) {
  const SqlValue value = TAVORO_TRY(
      query_scalar(books.connection, "SELECT elections FROM bill_withholding WHERE bill_id=?",
                   {std::string(bill_id)}));
  // No row means that no elections were ever set, which is an ordinary empty list; a value that is
  // present but not text is a storage error.
  if (std::holds_alternative<std::monostate>(value)) return std::vector<BillWithholdingElection>{};
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return read_stored_elections(*text);
}

// One code of each kind per line: an election claims (kind, line) for its line,
// or for every line of the bill when it names none.
core::Status check_election_claims(std::span<const BillWithholdingElection> elections,
                                   std::size_t line_count) {
  // One flag per bill line for each kind, so an income code and a VAT code can share a line while
  // two income codes cannot.
  std::vector<bool> claimed_vat(line_count, false);
  std::vector<bool> claimed_income(line_count, false);
  for (const BillWithholdingElection& election : elections) {
    const std::optional<pack_ke::WhtCode> code = pack_ke::find_withholding_code(election.code);
    // Leaves the function, so the code can be dereferenced below.
    if (!code) TAVORO_TRY(refuse_elections("Unknown withholding code"));
    if (election.line_index && *election.line_index >= line_count) {
      TAVORO_TRY(refuse_elections("Choose a bill line"));
    }
    std::vector<bool>& claimed = code->kind == pack_ke::WhtKind::Vat ? claimed_vat : claimed_income;
    const std::size_t first =
        election.line_index ? static_cast<std::size_t>(*election.line_index) : 0;
    // The half-open range of lines claimed. On a bill of two lines, index 1 claims [1, 2) and no
    // index claims [0, 2), so a whole-bill code collides with an earlier code of its kind on
    // either line.
    const std::size_t end = election.line_index ? first + 1 : line_count;
    for (std::size_t i = first; i < end; ++i) {
      if (claimed[i]) {
        TAVORO_TRY(refuse_elections("Choose only one withholding code of each kind per line"));
      }
      claimed[i] = true;
    }
    if (election.amount_override) {
      // Zero is allowed: it records, with its reason, that nothing is withheld.
      if (*election.amount_override < 0)
        TAVORO_TRY(refuse_elections("Withholding cannot be negative"));
      // A note of white space alone counts as missing, yet the length limit below measures the
      // untrimmed note in bytes.
      if (!election.note || trim_white_space(*election.note).empty()) {
        TAVORO_TRY(refuse_elections("Explain the withholding override"));
      }
      TAVORO_TRY(core::check_text_length(election.note->size(), kMostPurchaseTextBytes));
    }
  }
  return {};
}

core::Result<std::vector<WithholdingLine>> withholding_lines(
    std::span<const PurchaseLineInput> lines) {
  std::vector<WithholdingLine> out;
  out.reserve(lines.size());
  for (const PurchaseLineInput& line : lines) {
    const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
    // VAT withholding has a base only where VAT is charged. Lines of 100,000 standard-rated and
    // 50,000 zero-rated give {100,000, true} and {50,000, false}, so a VAT code counts 100,000.
    const bool vat_base = checked.tax_class == core::TaxClass::Standard ||
                          checked.tax_class == core::TaxClass::Reduced;
    out.push_back({checked.net, vat_base});
  }
  return out;
}

// Stands in for certified_withholding when the bill is not stored yet and so cannot have
// certificates.
core::Result<CertifiedWithholding> no_certified_withholding(std::string_view, std::string_view) {
  return CertifiedWithholding{};
}

core::Result<WithholdingBillFacts> withholding_facts(BooksContext& books,
                                                     std::string_view bill_id) {
  const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
  WithholdingBillFacts facts;
  facts.total = bill.total;
  facts.amount_paid = bill.amount_paid;
  facts.outstanding = bill.outstanding;
  facts.elections = TAVORO_TRY(stored_elections(books, bill.id));
  // Most bills carry no elections: their lines are not priced again for nothing.
  if (facts.elections.empty()) return facts;
  facts.lines = TAVORO_TRY(withholding_lines(bill.input.lines));
  return facts;
}

core::Result<CertifiedWithholding> certified_withholding(BooksContext& books,
                                                         std::string_view bill_id,
                                                         std::string_view code) {
  // Certificates count only while their entry is live, so reversing a payment frees what it had
  // withheld. COALESCE turns the sum over no certificates into 0.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE(SUM(c.amount),0) AS amount,COALESCE(SUM(c.taxable),0) AS taxable FROM "
      "withholding_certificates c JOIN entry_state s ON s.entry_id=c.entry_id AND s.live=1 WHERE "
      "c.bill_id=? AND c.code=?",
      {std::string(bill_id), std::string(code)}));
  // An aggregate without GROUP BY gives one row even when nothing matches, so a missing row is a
  // storage failure.
  if (!row) return std::unexpected(core::storage_error());
  CertifiedWithholding certified;
  certified.amount = TAVORO_TRY(row_int(*row, "amount"));
  certified.taxable = TAVORO_TRY(row_int(*row, "taxable"));
  return certified;
}

}  // namespace

core::Result<BillWithholding> load_bill_withholding(BooksContext& books, std::string_view bill_id) {
  const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
  BillWithholding withholding;
  withholding.bill_id = bill.id;
  withholding.elections = TAVORO_TRY(stored_elections(books, bill.id));
  return withholding;
}

core::Result<BillWithholding> save_bill_withholding(BooksContext& books,
                                                    const BillWithholding& withholding) {
  // Filled in by the write body and returned only once the transaction has succeeded.
  BillWithholding stored;
  // Read with the write lock held: another writer may issue the bill or
  // change its lines between a check before the write and the write.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Bill bill = TAVORO_TRY(get_bill(inner, withholding.bill_id));
    // Status is tested before the elections themselves, so a posted bill gives this refusal
    // whatever list is sent.
    if (bill.status != BillStatus::Draft) {
      TAVORO_TRY(
          refuse_elections("Set withholding on a draft bill; replace a posted bill to change it"));
    }
    if (withholding.elections.size() > kMostWithholdingElections) {
      TAVORO_TRY(refuse_elections("Too many withholding elections"));
    }
    TAVORO_TRY(check_election_claims(withholding.elections, bill.input.lines.size()));
    stored = BillWithholding{bill.id, withholding.elections};
    return store_bill_withholding(inner, stored);
  };
  TAVORO_TRY(write_transaction(books, body));
  return stored;
}

core::Status store_bill_withholding(BooksContext& books, const BillWithholding& withholding) {
  const core::Json elections = serialize_elections(withholding.elections);
  const std::string text = TAVORO_TRY(compact_json_text(elections));
  // The row has to be written before the computation below, which reads the elections back from
  // this table on the same connection. If the computation refuses, the error must reach the
  // enclosing transaction for the row to be rolled back.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO bill_withholding(bill_id,elections) VALUES(?,?) ON "
                         "CONFLICT(bill_id) DO UPDATE SET elections=excluded.elections",
                         {withholding.bill_id, text}));
  const Bill bill = TAVORO_TRY(get_bill(books, withholding.bill_id));
  const BillAllocation whole{bill.id, bill.total};
  // Only success or refusal matters here; the amounts are dropped, since they are worked out again
  // for each settlement.
  TAVORO_TRY(compute_bill_withholding(books, std::span(&whole, 1)));
  core::Json detail = core::Json::object();
  detail["billId"] = withholding.bill_id;
  detail["elections"] = elections;
  return write_audit_log(books, kAuditWithholdingElections, detail);
}

core::Result<WithholdingPreview> compute_bill_withholding(
    BooksContext& books, std::span<const BillAllocation> settlements) {
  const WithholdingSettings settings = TAVORO_TRY(load_withholding_settings(books));
  // The callbacks hold books by reference and are used only within this call. Each bill is read
  // when asked for, so certificates inserted earlier in the same write are counted.
  const WithholdingSources sources{
      .bill = [&books](std::string_view bill_id) { return withholding_facts(books, bill_id); },
      .certified =
          [&books](std::string_view bill_id, std::string_view code) {
            return certified_withholding(books, bill_id, code);
          },
  };
  return preview_withholding(settings, settlements, sources);
}

core::Result<WithholdingPreview> preview_draft_bill_withholding(BooksContext& books,
                                                                DraftBillWithholding draft) {
  const PurchaseLinesTotals totals = TAVORO_TRY(check_purchase_lines(draft.lines));
  WithholdingBillFacts facts;
  // Lines of 100,000 at 16% and 50,000 at 0% give 150,000 plus 16,000 tax, a total of 166,000.
  // Nothing has been paid on a draft, so all of it is outstanding.
  facts.total = TAVORO_TRY(core::add_amounts(totals.subtotal, totals.tax));
  facts.outstanding = facts.total;
  facts.elections = std::move(draft.elections);
  facts.lines = TAVORO_TRY(withholding_lines(draft.lines));
  const WithholdingSettings settings = TAVORO_TRY(load_withholding_settings(books));
  const WithholdingSources sources{
      .bill = [&facts](std::string_view) -> core::Result<WithholdingBillFacts> { return facts; },
      .certified = no_certified_withholding,
  };
  // The draft has no id, so its deductions carry an empty bill id. The facts callback ignores the
  // id it is given.
  const BillAllocation whole{"", facts.total};
  return preview_withholding(settings, std::span(&whole, 1), sources);
}

}  // namespace tavoro::db
