// One record of each kind the assistant reads beside people and accounts, each
// column written with a value (stored JSON included), so the tests that walk
// the assistant's reads meet every member a read can hand it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/json.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/purchases/runs/bank_file.hpp"
#include "db/purchases/runs/payment_run_record.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::db::test_support {

// A payment run frozen at submission with its bank file produced, written as
// purchases writes them. The supplier now pays by cheque but her bank details
// stay in the snapshot, as they stood when the run was planned.
inline void write_payment_run_rows(DispatchTest& book, const std::string& cash) {
  // The rows at the end of this helper cite `bill-1` and `sp-1`, so write_record_rows writes the
  // bill and the supplier payment before it calls here.
  PaymentRunInput input;
  input.money_account_id = cash;
  input.payment_date = "2026-01-09";
  // 5800 is the whole total of `bill-1`, in hundredths: the bank file below writes the same sum as
  // 58.00.
  input.lines = {BillAllocation{"bill-1", 5800}};
  input.branch_id = "dim-nbi";
  input.note = "January suppliers";
  PaymentRunSupplier supplier;
  supplier.contact_id = "c-amani";
  supplier.name = "Amani Hardware Ltd";
  // Filled by position, so the values must follow the struct's own field order. Neighbouring
  // strings would still compile if two of them were swapped.
  supplier.details = {
      "c-amani",       pack_ke::PaymentMethod::Cheque, "Equity Bank", "Kilimani branch",
      "0170299988877", "Amani Hardware Ltd",           "PB-522533",   "TILL-884422",
      "REF-AMANI-17"};
  // Copied from the input, so the request and the snapshot name the same bill and amount.
  supplier.allocations = input.lines;
  // Gross and cash are equal here and again in the withholding totals below, so the one supplier
  // adds up to the run: 5800 in both places.
  supplier.gross = supplier.cash = 5800;
  PaymentRunPreview preview;
  preview.suppliers = {supplier};
  preview.withholding.gross = preview.withholding.cash = 5800;
  // One deduction and one warning keep these lists from being empty, so a reader of the snapshot
  // meets the members inside them as well as the list names.
  preview.withholding.deductions = {
      WithholdingDeduction{"bill-1", "W1", pack_ke::WhtKind::Income, 5000, 200, 0, "Held"}};
  preview.withholding.warnings = {"Check the certificate"};
  preview.warnings = {"Paid from cash"};
  BulkFile file;
  // front() needs at least one layout to exist. The id of this layout is also written to layout_id
  // below, so the column and the stored JSON agree.
  file.layout = pack_ke::ke_payment_file_layouts().front();
  // The account number is the one in the supplier's details above, and the count of 1 and total of
  // 5800 describe this single line.
  file.csv = "\"0170299988877\",\"58.00\"";
  file.count = 1;
  file.total = 5800;
  file.warnings = {"Unverified"};
  // If the JSON can't be written as text, the column gets the JSON word null and the SQL stays
  // well formed. The result is spliced between single quotes, so the values above must hold no
  // apostrophe.
  const auto text = [](const core::Json& value) {
    const auto compact = compact_json_text(value);
    return compact ? *compact : std::string("null");
  };
  // The input and the snapshot are stored as two separate JSON texts, produced by the purchases'
  // own serializers, so a change to either format reaches this row without an edit here.
  book.exec(
      "INSERT INTO payment_runs(requester_id,id,status,input_json,snapshot_json,created_at,note,"
      "confirmation_json) VALUES('device-owner','run-1','file_produced','" +
      text(payment_run_input_json(input)) + "','" + text(serialize_payment_run_preview(preview)) +
      "','2026-01-09T08:00:00Z','January suppliers','{}')");
  // A failed line that still names a payment, so both payment_id and failure_note hold a value for
  // the reads to meet.
  book.exec(
      "INSERT INTO payment_run_lines(id,run_id,bill_id,amount,status,payment_id,failure_note) "
      "VALUES('rl-1','run-1','bill-1',5800,'failed','sp-1','Bank refused the line')");
  book.exec("INSERT INTO payment_run_files(id,run_id,layout_id,file_json) VALUES('rf-1','run-1','" +
            file.layout.id + "','" + text(serialize_bulk_file(file)) + "')");
}

// An asset class, an asset of it on a branch and a month
// of its depreciation, each through the assets' own commands.
inline void write_asset_rows(DispatchTest& book, const std::string& cash,
                             const std::string& expense) {
  // The class below names these two accounts by id, so they go in first. The expense account comes
  // from the caller and serves for gains and losses too.
  book.exec(
      "INSERT INTO accounts(id,code,name,type) VALUES('acc-equipment','1500','Equipment','asset'),"
      "('acc-equipment-dep','1510','Equipment depreciation','asset')");
  // The residual rate is in basis points: 500 of a cost of 120000 is 120000 * 500 / 10000 = 6000,
  // the residual given to the asset below.
  const core::Json saved =
      book.ok("saveAssetClass", {core::Json{{"name", "Office equipment"},
                                            {"method", "straight_line"},
                                            {"lifeMonths", 36},
                                            {"annualRateBps", 0},
                                            {"residualBps", 500},
                                            {"costAccount", "acc-equipment"},
                                            {"accumulatedAccount", "acc-equipment-dep"},
                                            {"expenseAccount", expense},
                                            {"gainLossAccount", expense}}});
  // A failed ASSERT returns from this helper but not from its caller: write_record_rows goes on to
  // the next records with the test already marked as failed.
  ASSERT_TRUE(saved.contains("id")) << saved.dump();
  // The class id comes from the answer above, and the branch `dim-nbi` must already stand. The
  // notes carry the supplier's name in free text, outside any name column.
  const core::Json asset =
      book.ok("createAsset", {core::Json{{"tag", "FA-1"},
                                         {"name", "Laptop"},
                                         {"classId", saved["id"]},
                                         {"branch", "dim-nbi"},
                                         {"acquisitionDate", "2026-01-02"},
                                         {"cost", 120000},
                                         {"residual", 6000},
                                         {"serial", "SN-44821"},
                                         {"notes", "Bought from Amani Hardware Ltd"},
                                         {"fundingAccount", cash}}});
  ASSERT_TRUE(asset.contains("id")) << asset.dump();
  // The run covers the month the asset was bought in. The override sets 3000 by hand, where a
  // straight line over 36 months would come to (120000 - 6000) / 36, about 3167. The doubled
  // braces make a list holding one object; with one pair fewer, `overrides` would become an
  // object.
  const core::Json run = book.ok(
      "runDepreciation",
      {core::Json{
          {"period", "2026-01"},
          {"overrides", {{{"assetId", asset["id"]}, {"amount", 3000}, {"note", "Half month"}}}}}});
  ASSERT_TRUE(run.contains("id")) << run.dump();
}

// A budget version with a month's line on a branch and a note, made and
// saved through the budgets' own commands.
inline void write_budget_rows(DispatchTest& book, const std::string& expense) {
  // The budget is created with a name and a year, and its lines come with the save below, which
  // needs the id from this answer.
  const core::Json made =
      book.ok("createBudget", {core::Json{{"name", "Plan 2026"}, {"year", 2026}}});
  ASSERT_TRUE(made.contains("id")) << made.dump();
  // The month and the branch sit on the line, while the note belongs to the version as a whole.
  // `dim-nbi` must stand before this runs.
  const core::Json saved =
      book.ok("saveBudget", {core::Json{{"id", made["id"]},
                                        {"name", "Plan 2026"},
                                        {"status", "draft"},
                                        {"lines",
                                         {{{"accountId", expense},
                                           {"month", "2026-01"},
                                           {"branch", "dim-nbi"},
                                           {"amount", 10000}}}},
                                        {"note", "Diesel agreed with Amani Hardware Ltd"}}});
  ASSERT_TRUE(saved.contains("id")) << saved.dump();
}

// A staff request to buy, saved and submitted through the requests' own
// commands.
inline void write_request_rows(DispatchTest& book) {
  // Saving gives the id that submitting needs, so the order of the two commands is fixed. The
  // supplier's name is placed in a line description here, another free text a read can hand over.
  const core::Json saved =
      book.ok("saveRequest", {core::Json{{"kind", "purchase"},
                                         {"lines",
                                          {{{"description", "Diesel from Amani Hardware Ltd"},
                                            {"quantity", 2},
                                            {"estimatedCost", 2500}}}},
                                         {"amount", 0},
                                         {"neededBy", "2026-01-20"},
                                         {"branchId", "dim-nbi"},
                                         {"note", "For the Mombasa trip"}}});
  ASSERT_TRUE(saved.contains("id")) << saved.dump();
  // This method takes the bare id as its argument, not an object with an id member.
  book.ok("submitRequest", {saved["id"]});
}

// Diesel sent from the Nairobi branch to Mombasa, saved and sent through the
// stock's own commands.
inline void write_stock_transfer_rows(DispatchTest& book) {
  // The receiving branch is added here because no other record uses it. The sending branch,
  // `dim-nbi`, comes from write_record_rows.
  book.exec(
      "INSERT INTO dimensions(id,kind,code,name) VALUES('dim-msa','branch','MSA','Mombasa "
      "branch')");
  // Locations are named by the ids of branch dimensions. The 2 units come from `item-1`, whose row
  // write_record_rows writes beforehand with a quantity of 10.
  const core::Json saved =
      book.ok("saveStockTransfer", {core::Json{{"fromLocationId", "dim-nbi"},
                                               {"toLocationId", "dim-msa"},
                                               {"lines", {{{"itemId", "item-1"}, {"quantity", 2}}}},
                                               {"note", "Van load for Amani Hardware Ltd"}}});
  ASSERT_TRUE(saved.contains("id")) << saved.dump();
  // The sending has its own event id, date and note beside those of the transfer, so a read meets
  // two notes: one for the load and one for the shipment.
  book.ok("sendStockTransfer", {core::Json{{"transferId", saved["id"]},
                                           {"eventId", "ship-1"},
                                           {"date", "2026-01-11"},
                                           {"note", "By the blue van"}}});
}

// A journal held for approval, as the books hold one: posted under a journal
// policy whose one step is the member every test reader is (`m-1`), so each
// reader with the approvals grant finds it in the inbox.
inline void write_held_journal_rows(DispatchTest& book, const std::string& cash,
                                    const std::string& expense) {
  // Saved before the entry is posted, since an entry is held by the policy in force when it
  // arrives. The minimum of 0 lets the 2500 below fall under it.
  book.ok("saveApprovalPolicy", {core::Json{{"docKind", "journal"},
                                            {"minAmount", 0},
                                            {"steps", {{{"kind", "person"}, {"id", "m-1"}}}}}});
  // The lines balance, 2500 - 2500 = 0. One line has its own memo and the other has none, so a
  // read meets both shapes. The answer is expected to carry an id even though the entry is held.
  const core::Json held = book.ok(
      "postEntry", {core::Json{{"date", "2026-01-10"},
                               {"memo", "Accrual for Amani Hardware Ltd"},
                               {"source", "manual"},
                               {"lines",
                                {{{"accountId", expense}, {"amount", 2500}, {"memo", "Held line"}},
                                 {{"accountId", cash}, {"amount", -2500}}}}}});
  ASSERT_TRUE(held.contains("id")) << held.dump();
}

// The contact `c-amani` must stand; `cash` and `expense` are account ids.
inline void write_record_rows(DispatchTest& book, const std::string& cash,
                              const std::string& expense) {
  // Goes in first because the journal line, the sales and purchase rows and the helpers called at
  // the end all name this branch.
  book.exec(
      "INSERT INTO dimensions(id,kind,code,name) VALUES('dim-nbi','branch','NBI','Nairobi "
      "branch')");
  // Posted through the journal writer, so the entry is a real one that the rows below can point
  // at. The lines sum to zero, 5000 - 5000; the first carries a memo, contact and branch, the
  // second leaves them empty.
  core::JournalDraft draft;
  draft.date = "2026-01-05";
  draft.memo = "Diesel for the van";
  draft.source_ref = "ref-1";
  core::Dims dims;
  dims.branch = "dim-nbi";
  draft.lines = {core::JournalLine{expense, 5000, "Diesel", "c-amani", dims},
                 core::JournalLine{cash, -5000, std::nullopt, std::nullopt, {}}};
  const auto posted = post_entry(book.books(), draft);
  // Stops before any of the rows below are written, since they need the id of this entry.
  ASSERT_TRUE(posted) << posted.error().message;
  // The memo is the lookup key, so no other entry may carry the same memo when this runs.
  const std::string entry =
      book.rows_text("SELECT id FROM entries WHERE memo='Diesel for the van'");
  // The quotes are part of the string: `refs` is spliced into the SQL bare, while `cash` and
  // `expense` need quotes around them. The one entry serves each entry_id below, for sales,
  // purchases and stock alike.
  const std::string refs = "'" + entry + "'";
  // The statement goes in before the line that names it; rows further down follow the same order,
  // parent first.
  book.exec(
      "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
      "period_end,opening_balance,closing_balance,currency,imported_at) VALUES('st-1','" +
      cash + "','kcb.csv','h','2026-01-01','2026-01-31',0,5000,'KES','2026-02-01T08:00:00Z')");
  // The amount of -5000 is the cash side of the journal entry above, which is why the line is
  // marked posted and linked to it. The suggestion columns and ignore_reason are filled as well,
  // so reads find a value in each.
  book.exec(
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,balance,reference,counterparty,status,suggested_account_id,"
      "suggestion_source,suggested_tax_class,entry_id,imported_at,ignore_reason) VALUES("
      "'sl-1','st-1','fp','kcb','" +
      cash + "','2026-01-05','POS DIESEL',-5000,0,'FT2601','Shell Ltd','posted','" + expense +
      "','rule','standard'," + refs + ",'2026-02-01T08:00:00Z','none')");
  // Shared by the invoice, the quote and the recurring invoice. 2 * 2500 = 5000 net, and 1600
  // basis points of that is 800 tax, which gives the 5800 total in the invoice and quote rows; a
  // change here must be carried into their columns.
  const std::string line =
      R"([{"dims":{"branch":"dim-nbi"},"itemId":"item-1","unit":"L","stockOverrideNote":"n",)"
      R"("stockUnitCost":100,"confirmOversell":true,"description":"Diesel","quantity":2,)"
      R"("unitPrice":2500,"taxRateBps":1600,"taxClass":"standard","priceIncludesVat":false,)"
      R"("discount":0,"batchId":"b-1","batchNote":"first"}])";
  // Stored twice, on the invoice and on its outbox row, so the signature and internal data can be
  // reached through either table.
  const std::string signed_data =
      R"({"invoiceNumber":"CU-1","etimsUrl":"https://etims.example/1","receiptNumber":"R1",)"
      R"("serialNumber":"S1","receiptSignature":"Sig-7f3a9c","internalData":"Int-7f3a9c",)"
      R"("totalReceiptNumber":"T1","cuDateTime":"2026-01-05 08:00:00","tisReceiptNumber":"TIS1",)"
      R"("signedAt":"2026-01-05T08:00:00Z"})";
  // The amounts fit the status: 5800 less 1000 paid and 800 credited leaves 4000 owing. The
  // payment and credit note below supply those two figures.
  book.exec(
      "INSERT INTO invoices(branch_id,department_id,project_id,id,number,contact_id,customer_name,"
      "issue_date,due_date,status,lines_json,subtotal,tax,total,amount_paid,credited,entry_id,"
      "cogs_entry_id,void_reason,issued_at,notes,etims_json,recurring_id,recurring_date,"
      "external_ref,sales_rep_id) VALUES('dim-nbi',NULL,NULL,'inv-1','INV-1','c-amani','Amani "
      "Hardware Ltd','2026-01-05','2026-02-05','partially_paid','" +
      line + "',5000,800,5800,1000,800," + refs + "," + refs +
      ",NULL,'2026-01-05T08:00:00Z','Thanks','" + signed_data +
      "',NULL,NULL,'ext-1',"
      "'emp-baraka')");
  // The 1000 here is the invoice's amount_paid. Both columns are written by hand, so they must be
  // changed together.
  book.exec(
      "INSERT INTO invoice_payments(id,invoice_id,entry_id,amount,date,money_account_id,reference,"
      "reversal_entry_id,external_ref) VALUES('pay-1','inv-1'," +
      refs + ",1000,'2026-01-06','" + cash + "','MPESA QX1',NULL,'ext-p')");
  // One unit at 690 with 1600 basis points of tax is 110.4, stored as 110, so the note comes to
  // 800 and matches `credited` on the invoice. invoiceLine counts from 0.
  const std::string credit_line =
      R"([{"dims":{"branch":"dim-nbi"},"invoiceLine":0,"itemId":"item-1","description":"Diesel",)"
      R"("quantity":1,"unitPrice":690,"taxRateBps":1600,"restock":true}])";
  book.exec(
      "INSERT INTO credit_notes(branch_id,id,number,invoice_id,contact_id,date,reason,lines_json,"
      "subtotal,tax,total,entry_id,created_at,external_ref) VALUES('dim-nbi','cn-1','CN-1','inv-1',"
      "'c-amani','2026-01-07','Returned can','" +
      credit_line + "',690,110,800," + refs + ",'2026-01-07T08:00:00Z','ext-c')");
  // The caller's two accounts double as the stock and cost accounts. Cost 100 and price 2500
  // repeat the stockUnitCost and unitPrice in the invoice line's JSON.
  book.exec(
      "INSERT INTO stock_items(id,key,name,unit,quantity,cost,cost_known,track_quantity,tax_class,"
      "stock_account_id,cogs_account_id,price,reorder_level,archived,created_at,updated_at,sku,"
      "origin,created_by,updated_by,track_batches,plu,external_ref) VALUES('item-1','diesel',"
      "'Diesel','L',10,100,1,1,'standard','" +
      cash + "','" + expense +
      "',2500,2,0,'2026-01-01T08:00:00Z','2026-01-01T08:00:00Z','DSL','manual','device-owner',"
      "'device-owner',0,'12','ext-i')");
  // Repeats the invoice line as a stock movement: 2 units at a cost of 100, tied to `inv-1`.
  book.exec(
      "INSERT INTO stock_moves(location_id,claim_id,transfer_event_id,branch_id,id,employee_id,"
      "request_id,request_claim_id,seq,item_id,date,kind,quantity,unit_cost,balance,invoice_id,"
      "entry_id,stock_account_id,counter_account_id,note,etims_state,etims_error,created_at) "
      "VALUES('dim-nbi','cl','te','dim-nbi','mv-1','emp-baraka','rq','rc',1,'item-1','2026-01-05',"
      "'sale',2,100,8,'inv-1'," +
      refs + ",'" + cash + "','" + expense +
      "','Sold to the van','sent',NULL,'2026-01-05T08:00:00Z')");
  // The error columns are filled although the state is COMPLETED, so a read meets them with
  // values. The customer's PIN sits inside payload_json, where a check of column names alone would
  // not find it.
  book.exec(
      "INSERT INTO etims_outbox(id,ref,kind,invoice_id,original_ref,seq,state,payload_json,"
      "subtotal,tax,attempts,next_attempt_at,error_code,error,offline_url,signed_json,created_at,"
      "updated_at) VALUES('ob-1','INV-1-1','sale','inv-1',NULL,1,'COMPLETED','{\"custPin\":"
      "\"A055512345Q\"}',5000,800,1,NULL,'E1','err','https://offline.example/1','" +
      signed_data + "','2026-01-05T08:00:00Z','2026-01-05T08:00:00Z')");
  // The figures follow from each other: 200 basis points of 5000 is 100. The certificate hangs on
  // the invoice, so bill_id stays empty.
  book.exec(
      "INSERT INTO "
      "withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,kind,"
      "taxable,amount,rate_bps,entry_id,bill_id,invoice_id,certificate_number,note,"
      "payment_reference) VALUES('wc-1','c-amani','P051299999X','Amani Hardware Ltd','2026-01-08',"
      "'W1','customer_vat',5000,100,200," +
      refs + ",NULL,'inv-1','CERT-1','Certificate note','PAYREF-1')");
  // An accepted quote that names the invoice made from it, with the same line and the same 5800
  // total.
  book.exec(
      "INSERT INTO quotes(branch_id,id,number,contact_id,customer_name,issue_date,expiry_date,"
      "status,lines_json,subtotal,tax,total,notes,invoice_id,created_at,updated_at,sales_rep_id) "
      "VALUES('dim-nbi','q-1','QUO-1','c-amani','Amani Hardware Ltd','2026-01-02','2026-02-02',"
      "'accepted','" +
      line +
      "',5000,800,5800,'Quote note','inv-1','2026-01-02T08:00:00Z','2026-01-02T08:00:00Z',"
      "'emp-baraka')");
  // Purchases spell this member `branchId`, while the sales lines above use `branch`. The text is
  // spliced in twice per document, once on the line and once on the document itself.
  const std::string purchase_dims =
      R"({"branchId":"dim-nbi","departmentId":null,"projectId":null})";
  // The raw strings stop inside the quotes of accountId, so the id lands between them. The line
  // has an account and no item; the order further down has both.
  const std::string bill_input =
      R"({"contactId":"c-amani","supplierNumber":"SUP-9","issueDate":"2026-01-05",)"
      R"("dueDate":"2026-02-05","lines":[{"accountId":")" +
      expense +
      R"(","itemId":null,"description":"Diesel","quantity":1,"unitPrice":5000,"discount":0,)"
      R"("taxClass":"standard","taxRateBps":1600,"priceIncludesVat":false,"vatOverride":null,)"
      R"("overrideNote":"Bill line note","dims":)" +
      purchase_dims +
      R"(,"poLineId":null,"receiptLineId":null,"batchNo":"B-7","expiryDate":"2027-01-01"}],)"
      R"("notes":"Bill note",)"
      R"("attachmentId":null,"dims":)" +
      purchase_dims + "}";
  // The columns repeat what input_json holds, such as the supplier number, the dates and the
  // branch, so the two must be edited together.
  book.exec(
      "INSERT INTO bills(requester_id,id,number,contact_id,supplier_number,issue_date,due_date,"
      "status,total,input_json,entry_id,reversal_entry_id,replaces_id,etims_purchase_id,"
      "attachment_id,branch_id,override_note,void_reason,source,external_ref) VALUES("
      "'device-owner','bill-1','BILL-1','c-amani','SUP-9','2026-01-05','2026-02-05','open',5800,'" +
      bill_input + "'," + refs +
      ",NULL,NULL,NULL,NULL,'dim-nbi','Override note',NULL,'bill','ext-b')");
  // Net 5000 and VAT 800 add up to the bill's 5800.
  book.exec(
      "INSERT INTO bill_lines(id,bill_id,line_no,account_id,quantity,unit_price,discount,tax_class,"
      "net,vat,branch_id) VALUES('bl-1','bill-1',1,'" +
      expense + "',1,5000,0,'standard',5000,800,'dim-nbi')");
  // Fills each kind of condition a rule can be read with here: words, pattern, direction, source
  // and amount range. The statement line above, 5000 out from kcb, lies between the bounds of 100
  // and 900000.
  book.exec(
      "INSERT INTO rules(id,priority,match_json,account_id,label,tax_class) VALUES('rule-1',1,"
      "'{\"descriptionIncludes\":[\"diesel\"],\"descriptionRegex\":\"POS.*\",\"direction\":"
      "\"out\",\"sources\":[\"kcb\"],\"minAbsAmount\":100,"
      "\"maxAbsAmount\":900000}','" +
      expense + "','Fuel','standard')");
  // The bytes are written as a hex blob literal, since quoted text would be stored as characters.
  // The file hangs on the journal entry, not on the bill, whose attachment_id is empty.
  book.exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at,scope,branch_id) VALUES('att-1'," +
      refs + ",'application/pdf',X'25504446','2026-01-05T08:00:00Z','money','dim-nbi')");
  // Has both an end date and a maximum count, so neither limit is empty when read. The invoice
  // above has no recurring_id, so the two records are not linked.
  book.exec(
      "INSERT INTO recurring_invoices(branch_id,id,name,contact_id,lines_json,notes,frequency,"
      "start_date,end_date,max_count,due_days,auto_issue,paused,next_index,created_at,updated_at,"
      "sales_rep_id) VALUES('dim-nbi','rec-1','Monthly diesel','c-amani','" +
      line +
      "','Recurring note','monthly','2026-01-01','2026-12-31',12,14,1,0,1,"
      "'2026-01-01T08:00:00Z','2026-01-01T08:00:00Z','emp-baraka')");
  // Covers bills, so it does not touch the journal held at the end, and its approver differs from
  // that policy's. The stored bill of 5800 is well under the 100000 minimum.
  book.exec(
      "INSERT INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,allow_self,active) "
      "VALUES('pol-1','bill',100000,'dim-nbi','[{\"kind\":\"person\",\"id\":\"m-7\"}]',0,"
      "1)");
  // 2 * 2500 plus 800 tax gives the order's total of 5800.
  const std::string order_input =
      R"({"contactId":"c-amani","date":"2026-01-03","expectedDate":"2026-01-04","lines":[{)"
      R"("accountId":")" +
      expense +
      R"(","itemId":"item-1","description":"Diesel","quantity":2,"unitPrice":2500,"discount":0,)"
      R"("taxClass":"standard","taxRateBps":1600,"priceIncludesVat":false,"vatOverride":null,)"
      R"("overrideNote":"Order line note","dims":)" +
      purchase_dims +
      R"(,"poLineId":null,"receiptLineId":null,"batchNo":null,"expiryDate":null}],)"
      R"("notes":"Order note","dims":)" +
      purchase_dims + "}";
  // The status rests on the receipt below, which takes in 1 of the 2 units ordered.
  book.exec(
      "INSERT INTO purchase_orders(requester_id,id,number,contact_id,date,status,input_json,total,"
      "branch_id,note) VALUES('device-owner','po-1','PO-1','c-amani','2026-01-03',"
      "'partially_received','" +
      order_input + "',5800,'dim-nbi','Order note')");
  // The line id is spelled from the order id and the line number, and the receipt line below must
  // repeat it exactly.
  book.exec(
      "INSERT INTO purchase_order_lines(id,po_id,line_no,quantity,unit_price,branch_id) "
      "VALUES('po-line|po-1|0','po-1',0,2,2500,'dim-nbi')");
  book.exec(
      "INSERT INTO goods_receipts(id,po_id,date,entry_id,reversal_entry_id,note,request_key,"
      "input_json) VALUES('gr-1','po-1','2026-01-04'," +
      refs + ",NULL,'Receipt note','rk-1','{}')");
  book.exec(
      "INSERT INTO goods_receipt_lines(id,receipt_id,po_line_id,quantity,unit_cost) "
      "VALUES('grl-1','gr-1','po-line|po-1|0',1,2500)");
  // Pays the bill in full, and is the payment that the run's failed line names.
  book.exec(
      "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
      "reversal_entry_id,reference,source_payment_id,request_key,input_json) VALUES('sp-1',"
      "'c-amani','2026-01-09','" +
      cash + "',5800," + refs + ",NULL,'EFT-77',NULL,'rk-sp','{}')");
  book.exec(
      "INSERT INTO bill_payments(id,payment_id,bill_id,amount) VALUES('bp-1','sp-1','bill-1',"
      "5800)");
  // These helpers come after the rows they lean on: the payment run cites the bill and its
  // payment, and the transfer needs the item and the branch.
  write_payment_run_rows(book, cash);
  write_asset_rows(book, cash, expense);
  write_budget_rows(book, expense);
  write_request_rows(book);
  write_stock_transfer_rows(book);
  // Last: its journal policy holds every journal posted after it.
  write_held_journal_rows(book, cash, expense);
}

}  // namespace tavoro::db::test_support
