// Every projection yields `id` and `handle`. The pseudo-columns `_data`,
// `_totals`, `_match` and `_steps` carry stored JSON text that the read unpacks
// after the query.
#include "db/ai/collection_projection.hpp"

#include <algorithm>
#include <array>

#include "db/ai/document_status_sql.hpp"

namespace tavoro::db {
namespace {

// Each row turns a list name into SQL fragments written against the alias `d`, so the query must
// give the row's table that alias. An empty fragment means the list has no such column. Nullable
// parts of a name go through COALESCE, because `||` with a NULL makes the whole name NULL. In
// `entries` the payroll test is repeated in the name and in both halves of the search condition,
// and these must change together: an entry with source 'payroll' and memo "March wages" is named
// 'Payroll', so a search for "March" fails the first half on its source and the second on its
// name.
constexpr std::array kProjections{
    CollectionProjection{"accounts", "accounts",
                         "d.id,d.code AS handle,d.name,d.type,d.role,d.archived",
                         "d.code||' '||d.name", "", "", "", "", "", "", false},
    CollectionProjection{"contacts", "contacts",
                         "d.id,d.name AS handle,d.name,d.kind,d.phone,d.email,d.tax_id AS "
                         "taxId,d.origin,d.created_by AS createdBy,d.updated_by AS updatedBy",
                         "d.name", "", "", "", "", "", "", false},
    CollectionProjection{
        "entries", "entries",
        "d.id,CAST(d.seq AS TEXT) AS handle,d.date,d.memo,d.source,d.source_ref AS "
        "sourceRef,d.reverses_id AS reversesId,d.created_by_id AS createdById,EXISTS(SELECT 1 FROM "
        "entry_lines l JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=d.id AND a.role IN "
        "('salaries','staffLoans','netSalariesPayable')) AS privatePayroll",
        "CASE WHEN d.source='payroll' OR EXISTS(SELECT 1 FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE l.entry_id=d.id AND a.role IN "
        "('salaries','staffLoans','netSalariesPayable')) THEN 'Payroll' ELSE d.memo END",
        "d.date", "", "", "", "", "", false,
        // The name's payroll test reads the entry's lines: asked only of an entry
        // whose memo matches (or of every one when "Payroll" does), a search of
        // two million entries reads their memos alone.
        "(({} AND d.source<>'payroll' AND NOT EXISTS(SELECT 1 FROM "
        "entry_lines l JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=d.id AND a.role IN "
        "('salaries','staffLoans','netSalariesPayable'))) OR ('Payroll' LIKE ? ESCAPE '\\' AND "
        "(d.source='payroll' OR EXISTS(SELECT 1 FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE l.entry_id=d.id AND a.role IN "
        "('salaries','staffLoans','netSalariesPayable')))))",
        "d.memo"},
    CollectionProjection{
        "statement_lines", "statement_lines",
        "d.id,d.reference AS handle,d.date,d.description,d.amount,d.status,d.money_account_id AS "
        "accountId,d.suggested_account_id AS categoryId,'statement' AS source",
        "d.description||' '||COALESCE(d.reference,'')", "d.date", "d.status", "", "d.amount", "",
        "", false},
    CollectionProjection{"rules", "rules",
                         "d.id,d.label AS handle,d.label,d.account_id AS "
                         "accountId,d.priority,d.match_json AS _match",
                         "COALESCE(d.label,'')", "", "", "", "", "", "", false},
    CollectionProjection{"audit_log", "audit_log",
                         "CAST(d.id AS TEXT) AS id,CAST(d.id AS TEXT) AS "
                         "handle,d.at,d.action,d.actor_id AS actorId,d.via",
                         "d.action", "substr(d.at,1,10)", "", "", "", "", "", false},
    CollectionProjection{"attachments", "attachments",
                         "d.id,d.id AS handle,d.entry_id AS entryId,d.mime,d.created_at AS "
                         "createdAt,length(d.bytes) AS byteLength",
                         "d.mime", "substr(d.created_at,1,10)", "", "", "", "", "", false},
    CollectionProjection{
        "etims_docs", "etims_outbox",
        "d.id,d.ref AS handle,d.kind,d.invoice_id AS "
        "invoiceId,d.state,d.subtotal,d.tax,d.error_code AS errorCode,d.created_at AS createdAt",
        "d.ref", "substr(d.created_at,1,10)", "d.state", "", "", "", "", false},
    CollectionProjection{"etims_purchases", "etims_purchases",
                         "d.id,COALESCE(d.invoice_number,d.id) AS handle,d.supplier_name AS "
                         "supplierName,d.supplier_pin AS "
                         "supplierPin,d.date,d.total,d.tax,d.decision,d.matched_entry_id AS "
                         "entryId,'import' AS origin",
                         "COALESCE(d.invoice_number,'')||' '||COALESCE(d.supplier_name,'')",
                         "d.date", "d.decision", "", "d.total", "", "", false},
    CollectionProjection{"approval_policies", "approval_policies",
                         "d.id,d.doc_kind AS handle,d.doc_kind AS documentKind,d.min_amount AS "
                         "minimumAmount,d.branch_id AS branchId,d.steps AS _steps,d.allow_self AS "
                         "allowSelf,d.active",
                         "d.doc_kind", "", "", "", "", "", "", false},
    CollectionProjection{"payslips", "payroll_lines",
                         "d.id,d.id AS handle,d.run_id AS runId,d.employee_id AS "
                         "employeeId,d.data_json AS _data,d.removed_at AS removedAt",
                         "d.id", "", "", "", "", "", "", true},
    CollectionProjection{"credit_notes", "credit_notes",
                         "d.id,d.number AS handle,d.invoice_id AS invoiceId,d.contact_id AS "
                         "contactId,d.date,d.reason,d.total,d.tax,d.entry_id AS entryId",
                         "d.number||' '||d.reason", "d.date", "", "d.contact_id", "d.total", "", "",
                         true},
    CollectionProjection{"invoices", "invoices",
                         "d.id,d.number AS handle,d.number,d.issue_date AS issueDate,d.due_date AS "
                         "dueDate,d.contact_id AS contactId,d.customer_name AS "
                         "customerName,d.status,d.total,d.tax,d.amount_paid AS amountPaid,d.notes",
                         "d.number||' '||d.customer_name||' '||COALESCE(d.notes,'')",
                         "d.issue_date", "d.status", "d.contact_id", "d.total", "", "", true},
    CollectionProjection{"invoice_payments", "invoice_payments",
                         "d.id,COALESCE(d.reference,d.id) AS handle,d.invoice_id AS "
                         "invoiceId,d.entry_id AS entryId,d.amount,d.date,d.money_account_id AS "
                         "accountId,d.reference,d.reversal_entry_id AS reversalEntryId",
                         "COALESCE(d.reference,'')", "d.date", "", "", "d.amount", "", "", false},
    CollectionProjection{"quotes", "quotes",
                         "d.id,d.number AS handle,d.number,d.issue_date AS issueDate,d.expiry_date "
                         "AS expiryDate,d.contact_id AS contactId,d.customer_name AS "
                         "customerName,d.status,d.total,d.tax,d.notes,d.invoice_id AS invoiceId",
                         "d.number||' '||d.customer_name||' '||COALESCE(d.notes,'')",
                         "d.issue_date", "d.status", "d.contact_id", "d.total", "", "", true},
    CollectionProjection{"recurring", "recurring_invoices",
                         "d.id,d.name AS handle,d.name,d.contact_id AS "
                         "contactId,d.frequency,d.start_date AS startDate,d.paused,d.notes",
                         "d.name", "d.start_date", "", "d.contact_id", "", "", "", true},
    CollectionProjection{"bills", "bills",
                         "d.id,d.number AS handle,d.number,d.contact_id AS contactId,d.issue_date "
                         "AS issueDate,d.due_date AS dueDate," TAVORO_AI_BILL_STATUS_SQL
                         " AS status,d.total,d.requester_id AS "
                         "requesterId,d.entry_id AS entryId,d.reversal_entry_id AS reversalEntryId",
                         "d.number||' '||COALESCE(d.supplier_number,'')", "d.issue_date",
                         TAVORO_AI_BILL_STATUS_SQL, "d.contact_id", "d.total", "d.requester_id", "",
                         true},
    CollectionProjection{"supplier_payments", "supplier_payments",
                         "d.id,COALESCE(d.reference,d.id) AS handle,d.contact_id AS "
                         "contactId,d.date,d.amount,d.reference,d.entry_id AS "
                         "entryId,d.reversal_entry_id AS reversalEntryId",
                         "COALESCE(d.reference,'')", "d.date", "", "d.contact_id", "d.amount", "",
                         "", false},
    CollectionProjection{"purchase_orders", "purchase_orders",
                         "d.id,d.number AS handle,d.number,d.contact_id AS "
                         "contactId,d.date," TAVORO_AI_ORDER_STATUS_SQL
                         " AS status,d.total,d.note,d.requester_id AS requesterId",
                         "d.number||' '||COALESCE(d.note,'')", "d.date", TAVORO_AI_ORDER_STATUS_SQL,
                         "d.contact_id", "d.total", "d.requester_id", "", true},
    CollectionProjection{"goods_receipts", "goods_receipts",
                         "d.id,d.id AS handle,d.po_id AS purchaseOrderId,d.date,d.note,d.entry_id "
                         "AS entryId,d.reversal_entry_id AS reversalEntryId",
                         "COALESCE(d.note,'')", "d.date", "", "", "", "", "", false},
    CollectionProjection{"requests", "requests",
                         "d.id,d.id AS handle,d.kind,d.requester_id AS "
                         "requesterId,d.status,d.data_json AS _data,d.created_at AS createdAt",
                         "COALESCE(json_extract(d.data_json,'$.purpose'),'')||' "
                         "'||COALESCE(json_extract(d.data_json,'$.note'),'')",
                         "substr(d.created_at,1,10)", "d.status", "", "", "d.requester_id", "",
                         false},
    CollectionProjection{"approvals", "approval_submissions",
                         "d.id,d.doc_id AS handle,d.doc_kind AS documentKind,d.doc_id AS "
                         "documentId,d.requester_id AS requesterId,d.withdrawn",
                         "d.doc_kind||' '||d.doc_id", "", "", "", "", "d.requester_id", "", false},
    CollectionProjection{"approval_journals", "approval_journals",
                         "d.id,d.id AS handle,d.requester_id AS requesterId,d.draft_json AS "
                         "_data,d.discarded_at AS discardedAt",
                         "COALESCE(json_extract(d.draft_json,'$.memo'),'')", "", "", "", "",
                         "d.requester_id", "", false},
    CollectionProjection{"payment_runs", "payment_runs",
                         "d.id,d.id AS handle,d.status,d.requester_id AS "
                         "requesterId,d.note,d.created_at AS createdAt",
                         "COALESCE(d.note,'')", "substr(d.created_at,1,10)", "d.status", "", "",
                         "d.requester_id", "", false},
    CollectionProjection{"assets", "assets", "d.id,d.tag AS handle,d.tag,d.data AS _data",
                         "d.tag||' '||COALESCE(json_extract(d.data,'$.name'),'')", "", "", "", "",
                         "", "", false},
    CollectionProjection{"asset_classes", "asset_classes", "d.id,d.id AS handle,d.data AS _data",
                         "COALESCE(json_extract(d.data,'$.name'),'')", "", "", "", "", "", "",
                         false},
    CollectionProjection{"depreciation_runs", "asset_runs",
                         "d.id,d.period AS handle,d.period,d.entry_id AS entryId,d.data AS _data",
                         "d.period", "", "", "", "", "", "", false},
    CollectionProjection{"budgets", "budgets", "d.id,d.id AS handle,d.data AS _data",
                         "COALESCE(json_extract(d.data,'$.name'),'')", "", "", "", "", "", "",
                         false},
    CollectionProjection{"employees", "employees", "d.id,d.id AS handle,d.data_json AS _data",
                         "COALESCE(json_extract(d.data_json,'$.name'),'')", "", "", "", "", "", "",
                         true},
    CollectionProjection{
        "payroll_runs", "payroll_runs",
        "d.id,d.period AS handle,d.period,d.status,d.pay_date AS payDate,d.requester_id AS "
        "requesterId,d.totals_json AS _totals,d.entry_id AS entryId",
        "d.period", "d.pay_date", "d.status", "", "", "d.requester_id", "", false},
    CollectionProjection{"items", "stock_items",
                         "d.id,COALESCE(d.sku,d.key) AS "
                         "handle,d.name,d.key,d.sku,d.unit,d.quantity,d.cost,d.price,d.tax_class "
                         "AS taxClass,d.origin,d.created_by AS createdBy,d.updated_by AS updatedBy",
                         "d.name||' '||COALESCE(d.sku,'')", "", "", "", "", "", "", false},
    CollectionProjection{
        "stock_moves", "stock_moves",
        "d.id,CAST(d.seq AS TEXT) AS handle,d.item_id AS "
        "itemId,d.date,d.kind,d.quantity,d.unit_cost AS unitCost,d.balance,d.location_id AS "
        "locationId,d.note,d.entry_id AS entryId",
        "COALESCE(d.note,'')", "d.date", "", "", "", "", "d.item_id", true},
    CollectionProjection{"stock_transfers", "stock_transfers",
                         "d.id,d.id AS handle,d.data_json AS _data,d.created_at AS createdAt",
                         "COALESCE(json_extract(d.data_json,'$.note'),'')",
                         "substr(d.created_at,1,10)", "", "", "", "", "", false},
    CollectionProjection{"dimensions", "dimensions",
                         "d.id,d.code AS handle,d.code,d.name,d.kind,d.archived",
                         "d.code||' '||d.name", "", "", "", "", "", "", false},
    CollectionProjection{"withholding_certificates", "withholding_certificates",
                         "d.id,COALESCE(d.certificate_number,d.id) AS handle,d.contact_id AS "
                         "contactId,d.date,d.kind,d.code,d.taxable,d.amount,d.bill_id AS "
                         "billId,d.invoice_id AS invoiceId,d.entry_id AS entryId",
                         "COALESCE(d.certificate_number,'')", "d.date", "", "d.contact_id",
                         "d.amount", "", "", false},
};
// The array takes its length from the initializer, so adding or dropping a row stops the build
// until this count is changed too. Nothing here checks a row's contents. The fragments are strings
// matched by position: after the name come date, status, contact, amount, requester and item, so
// `invoices` puts d.issue_date, d.status, d.contact_id and d.total first and leaves the last two
// empty. Swapping two of them still compiles and would make the query use the wrong column.
static_assert(kProjections.size() == 35);

}  // namespace

// Tells from the SQL text of the name alone whether the name begins with the row's number and a
// space; no query is run. When no two rows share a number, the number settles the order of the
// names and the text after it never breaks a tie. That uniqueness is taken for granted here, so a
// new list should start its name this way only if its numbers are unique.
bool name_sorted_by_unique_number(const CollectionProjection& list) {
  // The prefix is compared character by character, so the spacing and the `d.` alias in the table
  // are part of the contract. For `bills` the name "d.number||' '||COALESCE(d.supplier_number,'')"
  // passes; for `dimensions` "d.code||' '||d.name" fails at the column. The rows that pass are
  // credit_notes, invoices, quotes, bills and purchase_orders. Rewriting one of those names in an
  // equivalent form, such as without the quoted space, would turn the answer to false with no
  // error.
  return list.name.starts_with("d.number||' '||");
}

// Hands out the whole table in declaration order for callers that need to walk every list. The
// span is a view and copies nothing; the table has static storage, so the span and references to
// its rows stay valid for the life of the program. The rows are const and shared, and the pointers
// returned by `collection_projection` point at these same objects.
std::span<const CollectionProjection> collection_projections() {
  // The array converts to a span that carries its own length, so callers follow the table when
  // rows are added. `kProjections` has internal linkage, which leaves this function and the lookup
  // below as the ways to reach it from other source files.
  return kProjections;
}

// Looks a list up by its public name and returns either a pointer to its row or an error. On
// success the pointer is never null, refers to the static table and must not be freed. The
// fragments in a row are fixed text from this table, so an entity string only selects a row and
// never becomes part of the SQL itself. The caller has to check the result before using the
// pointer.
core::Result<const CollectionProjection*> collection_projection(std::string_view entity) {
  // The projection makes the scan compare `entity`, not the table behind it, and the two can
  // differ: "payslips" finds the row that reads payroll_lines, while "payroll_lines" finds
  // nothing. Matching is exact and case-sensitive, so "Invoices" fails, as does an empty string,
  // since no row has an empty entity. The first match wins, so a second row with the same entity
  // would never be reached from here. With a few dozen rows a linear scan needs no index or sorted
  // order.
  const auto found = std::ranges::find(kProjections, entity, &CollectionProjection::entity);
  // The end iterator points at no row, so this test has to come before the dereference in the
  // return below.
  if (found == kProjections.end()) {
    // An unknown name is an ordinary outcome reported through the result, not an exception or a
    // null pointer. The message names the two ways forward, reading the single record with
    // books_get or picking a registered list, so it must be kept in step if that name changes.
    return std::unexpected(
        core::out_of_coverage("Use books_get for this record or choose a registered list."));
  }
  // Dereferencing and taking the address turns the iterator into a plain pointer to the element in
  // the table; a `std::array` iterator need not be a pointer in every standard library. Because
  // `kProjections` outlives every call, the address does not dangle, which it would if the row
  // were first copied into a local.
  return &*found;
}

}  // namespace tavoro::db
