-- block: bills
-- Suppliers' bills. A draft has no entry; issuing posts it. From posting on the
-- stored status is not read: the bill reader derives open, partially paid, paid
-- or void from the journal and the supplier payments, so a payment never
-- writes here. etims_purchase_id is the KRA supplier invoice the bill was
-- accepted from; at most one bill stands for each.
CREATE TABLE bills (
  requester_id TEXT NOT NULL,
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  supplier_number TEXT,
  issue_date TEXT NOT NULL,
  due_date TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('draft', 'pending_approval', 'approved', 'open',
                                         'partially_paid', 'paid', 'void')),
  total INTEGER NOT NULL,
  input_json TEXT NOT NULL,
  entry_id TEXT REFERENCES entries(id),
  reversal_entry_id TEXT REFERENCES entries(id),
  replaces_id TEXT REFERENCES bills(id),
  etims_purchase_id TEXT REFERENCES etims_purchases(id),
  attachment_id TEXT REFERENCES attachments(id),
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  override_note TEXT,
  void_reason TEXT,
  source TEXT NOT NULL DEFAULT 'bill' CHECK (source IN ('bill', 'money')),
  external_ref TEXT CHECK (external_ref IS NULL OR length(external_ref) BETWEEN 1 AND 100)
);
CREATE INDEX bills_supplier_due ON bills(contact_id, due_date);
CREATE UNIQUE INDEX bills_external_ref ON bills(external_ref) WHERE external_ref IS NOT NULL;
CREATE INDEX bills_entry ON bills(entry_id);
-- Whether an entry is a purchase document's is looked up by each of its entries.
CREATE INDEX bills_reversal ON bills(reversal_entry_id) WHERE reversal_entry_id IS NOT NULL;
CREATE UNIQUE INDEX bills_etims ON bills(etims_purchase_id) WHERE etims_purchase_id IS NOT NULL;
CREATE TRIGGER bills_posted_details
BEFORE UPDATE OF contact_id, supplier_number, issue_date, due_date, total, input_json, branch_id,
  department_id, project_id ON bills
WHEN OLD.entry_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'Replace a posted bill with a recorded reversal');
END;
CREATE TRIGGER bills_kept BEFORE DELETE ON bills
BEGIN
  SELECT RAISE(ABORT, 'Bill history is permanent');
END;

-- block: bill_lines
-- The stored lines of a bill, one row per position of its input. Descriptions,
-- rates and notes live only in the bill's stored input. Stock items have no
-- table yet: item_id names one without a reference until they do.
CREATE TABLE bill_lines (
  id TEXT PRIMARY KEY,
  bill_id TEXT NOT NULL REFERENCES bills(id),
  line_no INTEGER NOT NULL,
  account_id TEXT REFERENCES accounts(id),
  item_id TEXT,
  quantity REAL NOT NULL CHECK (quantity > 0),
  unit_price INTEGER NOT NULL CHECK (unit_price >= 0),
  discount INTEGER NOT NULL DEFAULT 0,
  tax_class TEXT NOT NULL,
  net INTEGER NOT NULL,
  vat INTEGER NOT NULL,
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  po_line_id TEXT REFERENCES purchase_order_lines(id),
  receipt_line_id TEXT REFERENCES goods_receipt_lines(id),
  UNIQUE (bill_id, line_no)
);
CREATE INDEX bill_lines_po ON bill_lines(po_line_id);
CREATE INDEX bill_lines_receipt ON bill_lines(receipt_line_id);
CREATE TRIGGER bill_lines_posted_u
BEFORE UPDATE ON bill_lines
WHEN EXISTS (SELECT 1 FROM bills b WHERE b.id = OLD.bill_id AND b.entry_id IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'Posted bill lines are permanent');
END;
CREATE TRIGGER bill_lines_posted_d
BEFORE DELETE ON bill_lines
WHEN EXISTS (SELECT 1 FROM bills b WHERE b.id = OLD.bill_id AND b.entry_id IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'Posted bill lines are permanent');
END;

-- block: bill_adjustments
-- Further journal entries that belong to a bill (the supplier cost adjustments
-- of its issue): voiding the bill reverses them with it.
CREATE TABLE bill_adjustments (
  bill_id TEXT NOT NULL REFERENCES bills(id),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  PRIMARY KEY (bill_id, entry_id)
) WITHOUT ROWID;
CREATE INDEX bill_adjustments_entry ON bill_adjustments(entry_id);

-- block: supplier_payments
-- Money paid to one supplier and credit uses of it. Rows are never deleted and
-- what they paid never changes: an undone payment keeps its row with the
-- reversal's entry.
CREATE TABLE supplier_payments (
  id TEXT PRIMARY KEY,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  date TEXT NOT NULL,
  money_account_id TEXT NOT NULL REFERENCES accounts(id),
  amount INTEGER NOT NULL CHECK (amount > 0),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  reversal_entry_id TEXT REFERENCES entries(id),
  reference TEXT,
  source_payment_id TEXT REFERENCES supplier_payments(id),
  request_key TEXT UNIQUE,
  input_json TEXT NOT NULL
);
CREATE INDEX supplier_payments_contact ON supplier_payments(contact_id, date);
-- A payment's reader finds the credit uses drawn on it.
CREATE INDEX supplier_payments_source ON supplier_payments(source_payment_id);
CREATE INDEX supplier_payments_entry ON supplier_payments(entry_id);
CREATE INDEX supplier_payments_reversal ON supplier_payments(reversal_entry_id)
  WHERE reversal_entry_id IS NOT NULL;
CREATE TRIGGER supplier_payments_kept BEFORE DELETE ON supplier_payments
BEGIN
  SELECT RAISE(ABORT, 'Payment history is permanent');
END;
CREATE TRIGGER supplier_payments_fixed
BEFORE UPDATE OF contact_id, date, money_account_id, amount, entry_id, reference,
  source_payment_id, request_key, input_json ON supplier_payments
BEGIN
  SELECT RAISE(ABORT, 'Undo a supplier payment to correct it');
END;

-- block: bill_payments
-- What each supplier payment settled of each bill; a bill's amount paid is
-- the sum of these rows whose payment's entry still lives.
CREATE TABLE bill_payments (
  id TEXT PRIMARY KEY,
  payment_id TEXT NOT NULL REFERENCES supplier_payments(id),
  bill_id TEXT NOT NULL REFERENCES bills(id),
  amount INTEGER NOT NULL CHECK (amount > 0),
  UNIQUE (payment_id, bill_id)
);
CREATE INDEX bill_payments_bill ON bill_payments(bill_id);
CREATE TRIGGER bill_payments_kept_u BEFORE UPDATE ON bill_payments
BEGIN
  SELECT RAISE(ABORT, 'Payment allocations are permanent');
END;
CREATE TRIGGER bill_payments_kept_d BEFORE DELETE ON bill_payments
BEGIN
  SELECT RAISE(ABORT, 'Payment allocations are permanent');
END;

-- block: purchase_orders
-- What the business asks a supplier to deliver. An order never posts: its
-- receipts and bills do. Only draft, pending_approval, approved, sent, closed
-- and cancelled are ever stored; partially_received, received and billed are
-- derived on read from live receipts and bills.
CREATE TABLE purchase_orders (
  requester_id TEXT NOT NULL,
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  date TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('draft', 'pending_approval', 'approved', 'sent',
    'partially_received', 'received', 'billed', 'closed', 'cancelled')),
  input_json TEXT NOT NULL,
  total INTEGER NOT NULL,
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  note TEXT
);
CREATE INDEX purchase_orders_date ON purchase_orders(date, number);
CREATE INDEX purchase_orders_contact ON purchase_orders(contact_id);
CREATE TRIGGER purchase_orders_locked
BEFORE UPDATE OF contact_id, date, input_json, total, branch_id, department_id, project_id
ON purchase_orders
WHEN OLD.status <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'Only a draft purchase order can be edited');
END;
CREATE TRIGGER purchase_orders_kept BEFORE DELETE ON purchase_orders
BEGIN
  SELECT RAISE(ABORT, 'Purchase order history is permanent');
END;

-- block: purchase_order_lines
-- The lines' quantities and prices, for the readers that sum them; every other
-- line field lives in the order's input_json at line_no. A line id is derived
-- from the order and the position, so bills and receipts naming it keep
-- pointing at the same line while a draft is rewritten.
CREATE TABLE purchase_order_lines (
  id TEXT PRIMARY KEY,
  po_id TEXT NOT NULL REFERENCES purchase_orders(id),
  line_no INTEGER NOT NULL,
  quantity REAL NOT NULL CHECK (quantity > 0),
  unit_price INTEGER NOT NULL CHECK (unit_price >= 0),
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  UNIQUE (po_id, line_no)
);
CREATE TRIGGER purchase_order_lines_locked BEFORE UPDATE ON purchase_order_lines
WHEN EXISTS (SELECT 1 FROM purchase_orders o WHERE o.id = OLD.po_id AND o.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'Only draft order lines can be edited');
END;
CREATE TRIGGER purchase_order_lines_kept BEFORE DELETE ON purchase_order_lines
WHEN EXISTS (SELECT 1 FROM purchase_orders o WHERE o.id = OLD.po_id AND o.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'Only draft order lines can be deleted');
END;

-- block: goods_receipts
-- Goods delivered against a sent order, posted at once at the order's price
-- (account 2095 credited). A wrong receipt is undone by a reversal entry, never
-- edited: only reversal_entry_id may be set. The request key makes a repeated
-- request answer the first receipt.
CREATE TABLE goods_receipts (
  id TEXT PRIMARY KEY,
  po_id TEXT NOT NULL REFERENCES purchase_orders(id),
  date TEXT NOT NULL,
  entry_id TEXT REFERENCES entries(id),
  reversal_entry_id TEXT REFERENCES entries(id),
  note TEXT,
  request_key TEXT UNIQUE,
  input_json TEXT NOT NULL
);
CREATE INDEX goods_receipts_po ON goods_receipts(po_id, date);
CREATE INDEX goods_receipts_entry ON goods_receipts(entry_id);
CREATE INDEX goods_receipts_reversal ON goods_receipts(reversal_entry_id)
  WHERE reversal_entry_id IS NOT NULL;
CREATE TRIGGER goods_receipts_locked
BEFORE UPDATE OF po_id, date, entry_id, note, request_key, input_json ON goods_receipts
BEGIN
  SELECT RAISE(ABORT, 'Reverse the receipt to correct it');
END;
CREATE TRIGGER goods_receipts_kept BEFORE DELETE ON goods_receipts
BEGIN
  SELECT RAISE(ABORT, 'Receipt history is permanent');
END;

-- block: goods_receipt_lines
CREATE TABLE goods_receipt_lines (
  id TEXT PRIMARY KEY,
  receipt_id TEXT NOT NULL REFERENCES goods_receipts(id),
  po_line_id TEXT NOT NULL REFERENCES purchase_order_lines(id),
  quantity REAL NOT NULL CHECK (quantity > 0),
  unit_cost INTEGER NOT NULL CHECK (unit_cost >= 0),
  UNIQUE (receipt_id, po_line_id)
);
CREATE INDEX goods_receipt_lines_po ON goods_receipt_lines(po_line_id);
CREATE TRIGGER goods_receipt_lines_locked BEFORE UPDATE ON goods_receipt_lines
BEGIN
  SELECT RAISE(ABORT, 'Receipt lines are permanent');
END;
CREATE TRIGGER goods_receipt_lines_kept BEFORE DELETE ON goods_receipt_lines
BEGIN
  SELECT RAISE(ABORT, 'Receipt lines are permanent');
END;

-- block: purchase_evidence
-- The proof behind a purchase's journal entry, one row per entry: the seller's
-- eTIMS invoice, or for an informal seller the buyer-initiated invoice and what
-- became of it. The engine keeps these facts without judging them; the tax
-- screens read them to see which purchases still need proof. Rows are replaced
-- whole, never deleted.
CREATE TABLE purchase_evidence (
  entry_id TEXT NOT NULL PRIMARY KEY REFERENCES entries(id),
  supplier_name TEXT,
  supplier_tax_id TEXT,
  invoice_ref TEXT,
  invoice_date TEXT,
  supplier_phone TEXT,
  chase_requested_at TEXT,
  informal_seller INTEGER NOT NULL DEFAULT 0 CHECK (informal_seller IN (0, 1)),
  bii_raised_on TEXT,
  bii_approved_on TEXT,
  bii_rejected_on TEXT
);

-- block: bill_withholding
-- Each bill's withholding elections as one JSON array, set while the bill is a
-- draft and frozen with it once it leaves draft: changing them then means
-- replacing the bill.
CREATE TABLE bill_withholding (
  bill_id TEXT PRIMARY KEY REFERENCES bills(id),
  elections TEXT NOT NULL CHECK (json_valid(elections))
);
CREATE TRIGGER withholding_elections_locked BEFORE UPDATE ON bill_withholding
WHEN (SELECT status FROM bills WHERE id = OLD.bill_id) <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'Replace the bill to change withholding');
END;
CREATE TRIGGER withholding_elections_kept BEFORE DELETE ON bill_withholding
WHEN (SELECT status FROM bills WHERE id = OLD.bill_id) <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'Posted withholding elections are permanent');
END;

-- block: withholding_certificates
-- Every amount of tax withheld, from a supplier when a bill is paid or by a
-- customer from an invoice's payment: what must be filed with KRA and what was.
-- Only the certificate number, set once filed, ever changes; undoing the
-- payment reverses its entry and the row keeps its facts.
CREATE TABLE withholding_certificates (
  id TEXT PRIMARY KEY,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  supplier_pin TEXT NOT NULL,
  supplier_name TEXT NOT NULL,
  date TEXT NOT NULL,
  code TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('income', 'vat', 'customer_vat')),
  taxable INTEGER NOT NULL CHECK (taxable >= 0),
  amount INTEGER NOT NULL CHECK (amount > 0),
  rate_bps INTEGER NOT NULL,
  entry_id TEXT NOT NULL REFERENCES entries(id),
  bill_id TEXT REFERENCES bills(id),
  invoice_id TEXT REFERENCES invoices(id),
  certificate_number TEXT,
  note TEXT,
  payment_reference TEXT,
  CHECK ((bill_id IS NULL) <> (invoice_id IS NULL))
);
CREATE INDEX withholding_date_kind ON withholding_certificates(date, kind);
-- A payment's reader sums what was withheld of its own entry.
CREATE INDEX withholding_certificates_entry ON withholding_certificates(entry_id);
CREATE TRIGGER withholding_certificates_kept BEFORE DELETE ON withholding_certificates
BEGIN
  SELECT RAISE(ABORT, 'Withholding history is permanent');
END;
CREATE TRIGGER withholding_certificates_locked
BEFORE UPDATE OF contact_id, supplier_pin, supplier_name, date, code, kind, taxable, amount,
  rate_bps, entry_id, bill_id, invoice_id, note, payment_reference ON withholding_certificates
BEGIN
  SELECT RAISE(ABORT, 'Reverse the settlement to correct withholding');
END;

-- block: customer_withholding_requests
-- One row per customer settlement with VAT withheld, under the caller's key, so
-- that a retry after a lost reply finds the settlement it already made (even
-- once reversed) instead of paying the invoice twice.
CREATE TABLE customer_withholding_requests (
  request_key TEXT NOT NULL,
  input_json TEXT NOT NULL CHECK (json_valid(input_json)),
  invoice_id TEXT NOT NULL REFERENCES invoices(id),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  PRIMARY KEY (request_key, entry_id)
);
CREATE TRIGGER customer_withholding_requests_locked
BEFORE UPDATE ON customer_withholding_requests
BEGIN
  SELECT RAISE(ABORT, 'Settlement request history is permanent');
END;
CREATE TRIGGER customer_withholding_requests_kept
BEFORE DELETE ON customer_withholding_requests
BEGIN
  SELECT RAISE(ABORT, 'Settlement request history is permanent');
END;

-- block: payment_runs
-- Many bills paid from one money account in one go. The life cycle lives in
-- the triggers: the input is frozen once the run leaves draft, the snapshot
-- (the preview frozen at submission) once it is set, apart from the one reset
-- of a rejection; cancelled is final, and paid, file_produced and approved
-- only move forward. reversed and partially_reversed are never stored: the
-- reader derives them from the supplier payments behind the lines.
CREATE TABLE payment_runs (
  requester_id TEXT NOT NULL,
  id TEXT PRIMARY KEY,
  status TEXT NOT NULL CHECK (status IN ('draft', 'pending_approval', 'approved',
                                         'file_produced', 'paid', 'cancelled')),
  input_json TEXT NOT NULL CHECK (json_valid(input_json)),
  snapshot_json TEXT CHECK (snapshot_json IS NULL OR json_valid(snapshot_json)),
  created_at TEXT NOT NULL,
  note TEXT,
  confirmation_json TEXT
);
CREATE TRIGGER payment_runs_kept BEFORE DELETE ON payment_runs
BEGIN
  SELECT RAISE(ABORT, 'Payment run history is permanent');
END;
CREATE TRIGGER payment_runs_locked BEFORE UPDATE OF input_json ON payment_runs
WHEN OLD.status <> 'draft' AND NEW.input_json IS NOT OLD.input_json
BEGIN
  SELECT RAISE(ABORT, 'Only draft payment runs can be edited');
END;
CREATE TRIGGER payment_runs_snapshot_locked BEFORE UPDATE OF snapshot_json ON payment_runs
WHEN OLD.status <> 'draft' AND NEW.snapshot_json IS NOT OLD.snapshot_json
  AND NOT (OLD.status = 'pending_approval' AND NEW.status = 'draft' AND NEW.snapshot_json IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'Approved payment instructions are permanent');
END;
CREATE TRIGGER payment_runs_state_locked BEFORE UPDATE OF status ON payment_runs
WHEN (OLD.status = 'cancelled' AND NEW.status <> 'cancelled')
  OR (OLD.status = 'paid' AND NEW.status NOT IN ('paid', 'cancelled'))
  OR (OLD.status = 'file_produced' AND NEW.status NOT IN ('file_produced', 'paid', 'cancelled'))
  OR (OLD.status = 'approved'
      AND NEW.status NOT IN ('approved', 'file_produced', 'paid', 'cancelled'))
BEGIN
  SELECT RAISE(ABORT, 'Record a cancellation to undo a payment run');
END;

-- block: payment_run_lines
-- One bill of a run. A line's bill and amount never change: editing a draft
-- deletes its lines and inserts new ones. Its status, payment and failure note
-- stay writable; reversed is admitted but only ever derived on reading.
CREATE TABLE payment_run_lines (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES payment_runs(id),
  bill_id TEXT NOT NULL REFERENCES bills(id),
  amount INTEGER NOT NULL CHECK (amount > 0),
  status TEXT NOT NULL CHECK (status IN ('pending', 'paid', 'failed', 'reversed')),
  payment_id TEXT REFERENCES supplier_payments(id),
  failure_note TEXT,
  UNIQUE (run_id, bill_id)
);
CREATE INDEX payment_run_lines_run ON payment_run_lines(run_id);
CREATE TRIGGER payment_run_lines_locked
BEFORE UPDATE OF run_id, bill_id, amount ON payment_run_lines
WHEN NEW.run_id IS NOT OLD.run_id OR NEW.bill_id IS NOT OLD.bill_id
  OR NEW.amount IS NOT OLD.amount
BEGIN
  SELECT RAISE(ABORT, 'Replace draft lines instead');
END;
CREATE TRIGGER payment_run_lines_kept BEFORE DELETE ON payment_run_lines
WHEN EXISTS (SELECT 1 FROM payment_runs r WHERE r.id = OLD.run_id AND r.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'Submitted payment lines are permanent');
END;

-- block: payment_run_files
-- The bulk files produced from a run's snapshot, one per layout, kept as
-- produced.
CREATE TABLE payment_run_files (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES payment_runs(id),
  layout_id TEXT NOT NULL,
  file_json TEXT NOT NULL CHECK (json_valid(file_json)),
  UNIQUE (run_id, layout_id)
);
CREATE TRIGGER payment_run_files_locked BEFORE UPDATE ON payment_run_files
BEGIN
  SELECT RAISE(ABORT, 'Produced files are permanent');
END;
CREATE TRIGGER payment_run_files_kept BEFORE DELETE ON payment_run_files
BEGIN
  SELECT RAISE(ABORT, 'Produced files are permanent');
END;

-- block: payment_run_settlements
-- Which supplier payment settled which bill of a confirmed run.
CREATE TABLE payment_run_settlements (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES payment_runs(id),
  bill_id TEXT NOT NULL REFERENCES bills(id),
  payment_id TEXT NOT NULL REFERENCES supplier_payments(id),
  UNIQUE (run_id, bill_id, payment_id)
);
CREATE TRIGGER payment_run_settlements_locked BEFORE UPDATE ON payment_run_settlements
BEGIN
  SELECT RAISE(ABORT, 'Run settlement history is permanent');
END;
CREATE TRIGGER payment_run_settlements_kept BEFORE DELETE ON payment_run_settlements
BEGIN
  SELECT RAISE(ABORT, 'Run settlement history is permanent');
END;

-- block: supplier_payment_details
-- How each supplier is paid (method and bank or M-PESA particulars) as one
-- SupplierPaymentDetails object, replaced whole by every save.
CREATE TABLE supplier_payment_details (
  contact_id TEXT PRIMARY KEY REFERENCES contacts(id),
  details_json TEXT NOT NULL CHECK (json_valid(details_json))
);
