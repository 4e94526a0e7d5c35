// The checks' summaries and the checks that are one query each. Every query
// binds ?1 to the period's start and ?2 to its end; its first column is the
// finding's first evidence id, `other_id` and `subject_id` the next, `impact`
// the amount at stake.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/ai/checks.hpp"
#include "db/ai/untagged_postings.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

struct CheckText {
  std::string_view check;
  std::string_view summary;
  std::string_view query;  // empty: a business check
  std::string_view suggested_op;
  // Whether every row carries `total`, the number of rows the whole query
  // gives, counted without listing them: then only the rows shown are read.
  bool rows_carry_total = false;
  // A check of the book that finds its records itself, rather than by query:
  // the first ids, each a finding's evidence, and how many there are.
  core::Result<FoundRecords> (*find)(BooksContext&, const CheckPeriod&, std::size_t) = nullptr;
};

// Postings that are not payroll's: not from the payroll and without a line on
// the salaries, staff loans or net salaries payable accounts. The entries with
// such a line are listed once per query rather than looked for entry by entry.
#define TAVORO_NOT_PAYROLL_POSTING                                                 \
  " AND e.source<>'payroll' AND e.id NOT IN (SELECT p.entry_id FROM entry_lines p" \
  " JOIN accounts pa ON pa.id=p.account_id WHERE pa.role IN"                       \
  " ('salaries','staffLoans','netSalariesPayable'))"

constexpr std::string_view kSelfApprovedQuery =
    "SELECT a.id,a.doc_id AS other_id FROM approvals a JOIN approval_submissions s ON"
    " s.doc_kind=a.doc_kind AND s.doc_id=a.doc_id AND s.submission_id=a.submission_id WHERE"
    " a.status='approved' AND a.actor_id=s.requester_id AND substr(a.at,1,10) BETWEEN ?1 AND ?2";

constexpr std::array kCheckTexts{
    CheckText{"uncategorised", "Uncategorised statement lines need review.",
              "SELECT d.id,ABS(d.amount) AS impact FROM statement_lines d WHERE d.status='new' AND"
              " d.suggested_account_id IS NULL AND d.date BETWEEN ?1 AND ?2",
              "categorise"},
    CheckText{"duplicate_payment",
              "Payments share supplier, date, amount and reference. Review before reversing.",
              // The live payments are grouped by what a duplicate shares first:
              // pairing each with every other of its supplier's on the day grew
              // with the square of a supplier's payments. n payments alike still
              // make n(n-1)/2 pairs, so those are counted by group, and the pairs
              // shown are read walking the grouped payments in id order, each
              // against its supplier's others of the day: the pairs of 2,000
              // payments entered alike are neither listed nor sorted. With no
              // pair there is no row, so no count either: the groups are only
              // summed once a pair is found.
              "WITH dup AS MATERIALIZED (SELECT contact_id,date,amount,COALESCE(reference,'') AS"
              " ref,COUNT(*) AS n FROM supplier_payments WHERE reversal_entry_id IS NULL AND date"
              " BETWEEN ?1 AND ?2 GROUP BY 1,2,3,4 HAVING n>1)"
              " SELECT a.id,b.id AS other_id,a.amount AS impact,(SELECT SUM(n*(n-1)/2) FROM dup)"
              " AS total FROM supplier_payments a CROSS JOIN supplier_payments b ON"
              " b.contact_id=a.contact_id AND b.date=a.date AND a.id<b.id AND b.amount=a.amount"
              " AND COALESCE(b.reference,'')=COALESCE(a.reference,'') WHERE a.reversal_entry_id IS"
              " NULL AND b.reversal_entry_id IS NULL AND +a.date BETWEEN ?1 AND ?2 AND EXISTS("
              "SELECT 1 FROM dup d WHERE d.contact_id=a.contact_id AND d.date=a.date AND"
              " d.amount=a.amount AND d.ref=COALESCE(a.reference,''))",
              "", true},
    CheckText{"round_amounts", "Round cash amounts may need supporting evidence.",
              "SELECT DISTINCT e.id FROM entries e JOIN entry_lines l ON l.entry_id=e.id JOIN"
              " accounts a ON a.id=l.account_id WHERE a.role IN ('cash','bank','mobileMoney') AND"
              " ABS(l.amount)>=100000 AND l.amount%100000=0 AND e.date BETWEEN ?1 AND"
              " ?2" TAVORO_NOT_PAYROLL_POSTING,
              ""},
    CheckText{"weekend_postings", "Weekend posting; check the date and supporting evidence.",
              // Depreciation posts on the month's last day and a recurring invoice on
              // its schedule's date, whatever the weekday: the engine chose the date,
              // nobody keyed it in on a Saturday.
              "SELECT e.id FROM entries e WHERE e.date BETWEEN ?1 AND ?2 AND strftime('%w',e.date)"
              " IN ('0','6') AND e.id NOT IN (SELECT r.entry_id FROM asset_runs r WHERE"
              " r.entry_id IS NOT NULL) AND e.id NOT IN (SELECT i.entry_id FROM invoices i WHERE"
              " i.recurring_id IS NOT NULL AND i.entry_id IS NOT NULL)" TAVORO_NOT_PAYROLL_POSTING,
              ""},
    CheckText{"overdue_invoices",
              "Invoice is currently outstanding and was due before the selected end date.",
              "SELECT id,total-amount_paid-credited AS impact FROM invoices WHERE status IN"
              " ('issued','partially_paid') AND total>amount_paid+credited AND issue_date BETWEEN"
              " ?1 AND ?2 AND due_date<?2",
              ""},
    CheckText{"sales_without_vat",
              "Posted sale has no VAT. Check its tax classification; zero VAT can be correct.",
              "SELECT id,total AS impact FROM invoices WHERE entry_id IS NOT NULL AND"
              " status<>'void' AND tax=0 AND issue_date BETWEEN ?1 AND ?2",
              ""},
    CheckText{
        "duplicate_bill",
        "Bills share supplier and supplier invoice number. Check for a duplicate.",
        // The bills are grouped by supplier and number first: pairing every bill
        // with every other on a computed number grew with the square of the bills.
        "WITH k AS (SELECT id,contact_id,lower(trim(supplier_number)) AS n,issue_date,total FROM"
        " bills WHERE COALESCE(trim(supplier_number),'')<>'' AND status<>'void'),"
        " dup AS (SELECT contact_id,n FROM k GROUP BY contact_id,n HAVING COUNT(*)>1),"
        " same AS MATERIALIZED (SELECT k.* FROM k JOIN dup USING(contact_id,n))"
        " SELECT a.id,b.id AS other_id,a.total AS impact FROM same a JOIN same b ON a.id<b.id"
        " AND a.contact_id=b.contact_id AND a.n=b.n WHERE a.issue_date BETWEEN ?1 AND ?2",
        "bill.void"},
    CheckText{"vat_class_unusual",
              "Bill uses a tax class not used on earlier live bills from this supplier.",
              // Each supplier's first posted bill, and the day each class first
              // appeared on one, are found once: weighing every bill against
              // every earlier bill of its supplier grew with the square of them.
              "WITH posted AS MATERIALIZED (SELECT id,contact_id,issue_date FROM bills WHERE"
              " entry_id IS NOT NULL AND status<>'void'),"
              " first_bill AS MATERIALIZED (SELECT contact_id,MIN(issue_date) AS day FROM posted"
              " GROUP BY contact_id),"
              " first_class AS MATERIALIZED (SELECT p.contact_id,l.tax_class,MIN(p.issue_date) AS"
              " day FROM posted p JOIN bill_lines l ON l.bill_id=p.id GROUP BY p.contact_id,"
              "l.tax_class)"
              " SELECT DISTINCT b.id FROM bills b JOIN first_bill f ON f.contact_id=b.contact_id"
              " AND f.day<b.issue_date JOIN bill_lines l ON l.bill_id=b.id LEFT JOIN first_class c"
              " ON c.contact_id=b.contact_id AND c.tax_class=l.tax_class WHERE b.status<>'void'"
              " AND b.issue_date BETWEEN ?1 AND ?2 AND (c.day IS NULL OR c.day>=b.issue_date)",
              ""},
    CheckText{"received_not_billed",
              "Live receipt has quantity not covered by a live supplier bill.",
              "SELECT DISTINCT g.id,g.po_id AS other_id FROM goods_receipts g JOIN"
              " goods_receipt_lines gl ON gl.receipt_id=g.id WHERE g.reversal_entry_id IS NULL AND"
              " g.date BETWEEN ?1 AND ?2 AND gl.quantity>COALESCE((SELECT SUM(bl.quantity) FROM"
              " bill_lines bl JOIN bills b ON b.id=bl.bill_id WHERE bl.receipt_line_id=gl.id AND"
              " b.status<>'void'),0)",
              "po.to_bill"},
    CheckText{"self_approved",
              "Requester approved their own submission. Check the saved self-approval policy.",
              kSelfApprovedQuery, ""},
    CheckText{"created_and_approved_by_same_person",
              "Submission creator and approving person are the same.", kSelfApprovedQuery, ""},
    CheckText{"missing_dimension",
              "Posted line has no branch, department or project. Dimensions are optional.", "", "",
              false, untagged_postings},
    CheckText{"asset_without_class", "Asset references an unavailable depreciation class.",
              "SELECT a.id FROM assets a WHERE json_extract(a.data,'$.input.acquisitionDate')"
              " BETWEEN ?1 AND ?2 AND NOT EXISTS(SELECT 1 FROM asset_classes c WHERE"
              " c.id=json_extract(a.data,'$.input.classId'))",
              ""},
    CheckText{"employee_paid_twice",
              "Employee has equal live payments in the same run. Review instalments before "
              "reversing.",
              "SELECT a.id,b.id AS other_id,a.amount AS impact FROM payroll_payments a JOIN"
              " payroll_payments b ON a.id<b.id AND a.run_id=b.run_id AND"
              " a.employee_id=b.employee_id AND a.amount=b.amount JOIN payroll_runs r ON"
              " r.id=a.run_id WHERE a.employee_id IS NOT NULL AND a.reversal_entry_id IS NULL AND"
              " b.reversal_entry_id IS NULL AND r.pay_date BETWEEN ?1 AND ?2",
              ""},
    CheckText{"run_unapproved", "Payroll run has a posting or payment without a recorded approval.",
              "SELECT r.id FROM payroll_runs r WHERE r.pay_date BETWEEN ?1 AND ?2 AND r.approved_at"
              " IS NULL AND (r.entry_id IS NOT NULL OR EXISTS(SELECT 1 FROM payroll_payments p"
              " WHERE p.run_id=r.id AND p.reversal_entry_id IS NULL))",
              ""},
    CheckText{"bill_in_two_runs", "Bill occurs in two active payment runs.",
              "SELECT a.run_id AS id,b.run_id AS other_id,a.bill_id AS subject_id FROM"
              " payment_run_lines a JOIN payment_run_lines b ON a.bill_id=b.bill_id AND"
              " a.run_id<b.run_id JOIN payment_runs ra ON ra.id=a.run_id JOIN payment_runs rb ON"
              " rb.id=b.run_id WHERE ra.status NOT IN ('paid','cancelled') AND rb.status NOT IN"
              " ('paid','cancelled') AND substr(ra.created_at,1,10) BETWEEN ?1 AND ?2",
              ""},
    CheckText{"etims_unsigned", "Fiscal document has no completed signed response.",
              "SELECT id,invoice_id AS other_id,subtotal+tax AS impact FROM etims_outbox WHERE"
              " (signed_json IS NULL OR state<>'COMPLETED') AND substr(created_at,1,10) BETWEEN ?1"
              " AND ?2",
              ""},
    CheckText{"purchase_not_accepted", "KRA purchase evidence has not been accepted.",
              "SELECT id,COALESCE(total,0) AS impact FROM etims_purchases WHERE"
              " COALESCE(decision,'')<>'accepted' AND COALESCE(date,substr(fetched_at,1,10))"
              " BETWEEN ?1 AND ?2",
              ""},
    CheckText{"bank_detail_changed_before_run",
              "Supplier payment instructions were saved within seven days before this run. "
              "Confirm them independently.",
              "SELECT DISTINCT r.id,l.bill_id AS other_id FROM payment_runs r JOIN"
              " payment_run_lines l ON l.run_id=r.id JOIN bills b ON b.id=l.bill_id JOIN audit_log"
              " a ON a.action='supplier.payment_details' AND"
              " json_extract(a.detail,'$.contactId')=b.contact_id WHERE substr(r.created_at,1,10)"
              " BETWEEN ?1 AND ?2 AND a.at<=r.created_at AND"
              " julianday(r.created_at)-julianday(a.at)<=7",
              ""},
    CheckText{"approval_overdue",
              "Submission has waited at least seven calendar days and still needs approval.",
              "SELECT s.id,s.doc_id AS other_id FROM approval_submissions s JOIN audit_log a ON"
              " a.action='approval.submitted' AND"
              " json_extract(a.detail,'$.submissionId')=s.submission_id WHERE s.withdrawn=0 AND"
              " substr(a.at,1,10) BETWEEN ?1 AND ?2 AND julianday(?2)-julianday(substr(a.at,1,10))"
              ">=7 AND NOT EXISTS(SELECT 1 FROM approvals d WHERE d.submission_id=s.submission_id"
              " AND d.doc_kind=s.doc_kind AND d.doc_id=s.doc_id AND d.status='rejected') AND"
              " (SELECT COUNT(DISTINCT d.step) FROM approvals d WHERE"
              " d.submission_id=s.submission_id AND d.doc_kind=s.doc_kind AND d.doc_id=s.doc_id AND"
              " d.status='approved')<json_array_length(s.policy_json,'$.steps')",
              ""},
    CheckText{"after_lock_edit",
              "Posting was created after a recorded lock covering its date. Check any later "
              "reopen or sync ruling.",
              // The few lock events first, so that only the entries they cover are
              // weighed against the payroll test.
              "SELECT DISTINCT e.id,h.id AS other_id FROM recon_events h CROSS JOIN entries e"
              " WHERE h.action='period.lock' AND e.date<=json_extract(h.detail,'$.date') AND"
              " e.created_at>h.at AND e.date BETWEEN ?1 AND ?2" TAVORO_NOT_PAYROLL_POSTING,
              ""},
    CheckText{"due_unpaid", "Bill is currently outstanding and due before the selected end date.",
              "", "bill.pay"},
    CheckText{"lock_date_status",
              "The selected closing date is not covered by the current book lock.", "", ""},
    CheckText{"depreciation_not_run",
              "Completed month has calculated depreciation without a live run.", "", ""},
    CheckText{"budget_overrun",
              "Actual expense exceeds the latest approved budget for this period.", "", ""},
    CheckText{"po_over_remaining_budget", "Purchase order exceeds a remaining monthly budget.", "",
              ""},
    CheckText{"net_pay_change_unusual",
              "Net pay changed by more than twenty percent from the previous comparable live run.",
              "", ""},
    CheckText{"wht_missing",
              "Withholding election has a live payment without a corresponding certificate.", "",
              ""},
    CheckText{"negative_at_location",
              "Stock quantity is negative at this location as at the selected end date.", "", ""},
    CheckText{"margin_drop",
              "Current selling price is below the current known unit cost. Review the margin.", "",
              ""},
    CheckText{"close_checklist", "Month-end checklist has an unfinished step.", "", ""},
    CheckText{"three_way_mismatch",
              "Bill line differs from its order price or exceeds ordered or received quantity.", "",
              ""},
};

#undef TAVORO_NOT_PAYROLL_POSTING

const CheckText* find_check_text(std::string_view check) {
  for (const CheckText& text : kCheckTexts) {
    if (text.check == check) return &text;
  }
  return nullptr;
}

// A text column of a query row, none when the row has no text there.
const std::string* book_check_text_column(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  return found == row.end() ? nullptr : std::get_if<std::string>(&found->second);
}

core::Result<BookCheckFindings> found_by_itself(const core::CurrencyStyle& style,
                                                const CheckText& text, const CheckPeriod& period,
                                                BooksContext& books) {
  const FoundRecords found = TAVORO_TRY(text.find(books, period, kCheckFindingsShown));
  const std::optional<std::string_view> suggested =
      text.suggested_op.empty() ? std::nullopt : std::optional(text.suggested_op);
  BookCheckFindings findings;
  findings.total = found.total;
  for (const std::string& id : found.first) {
    CheckFinding finding =
        TAVORO_TRY(build_check_finding(style, text.check, {id}, std::nullopt, suggested));
    findings.findings.push_back(std::move(finding));
  }
  return findings;
}

}  // namespace

std::string_view check_summary(std::string_view check) {
  const CheckText* text = find_check_text(check);
  return text == nullptr ? std::string_view() : text->summary;
}

core::Result<BookCheckFindings> run_book_check(BooksContext& books,
                                               const core::CurrencyStyle& style,
                                               std::string_view check, const CheckPeriod& period) {
  const CheckText* text = find_check_text(check);
  if (text == nullptr || (text->query.empty() && text->find == nullptr)) {
    return std::unexpected(core::out_of_coverage(kChooseRegisteredCheck));
  }
  if (text->find != nullptr) return found_by_itself(style, *text, period, books);
  std::string sql = std::string(text->query) + " ORDER BY 1";
  const std::optional<std::string_view> suggested =
      text->suggested_op.empty() ? std::nullopt : std::optional(text->suggested_op);
  BookCheckFindings found;
  std::optional<std::uint64_t> counted;
  if (text->rows_carry_total) sql += " LIMIT " + std::to_string(kCheckFindingsShown);
  TAVORO_TRY(query_each_row(
      books.connection, sql, {period.start, period.end},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string* id = book_check_text_column(row, "id");
        if (id == nullptr) return std::unexpected(core::storage_error());
        std::optional<core::Amount> impact;
        if (const auto found_impact = row.find("impact"); found_impact != row.end()) {
          if (const auto* amount = std::get_if<std::int64_t>(&found_impact->second)) {
            impact = TAVORO_TRY(core::safe_amount(*amount));
          }
        }
        ++found.total;
        if (text->rows_carry_total && !counted) {
          const auto total = row.find("total");
          const auto* count =
              total == row.end() ? nullptr : std::get_if<std::int64_t>(&total->second);
          if (count == nullptr || *count < 1) return std::unexpected(core::storage_error());
          counted = static_cast<std::uint64_t>(*count);
        }
        if (found.findings.size() == kCheckFindingsShown) return RowFlow::Continue;
        std::vector<std::string> evidence{*id};
        for (std::string_view column : {"other_id", "subject_id"}) {
          if (const std::string* other = book_check_text_column(row, column)) {
            evidence.push_back(*other);
          }
        }
        CheckFinding finding =
            TAVORO_TRY(build_check_finding(style, check, std::move(evidence), impact, suggested));
        found.findings.push_back(std::move(finding));
        return RowFlow::Continue;
      }));
  if (counted) found.total = *counted;
  return found;
}

}  // namespace tavoro::db
