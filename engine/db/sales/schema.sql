-- block: contacts
-- One register of counterparties for sales and purchases alike. Rows are never
-- deleted: every document that names one keeps pointing at it.
CREATE TABLE contacts (
  payment_terms_days INTEGER NOT NULL DEFAULT 0 CHECK (payment_terms_days BETWEEN 0 AND 3650),
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('customer', 'supplier', 'both')),
  name TEXT NOT NULL,
  tax_id TEXT,
  phone TEXT,
  email TEXT,
  origin TEXT NOT NULL DEFAULT 'manual' CHECK (origin IN ('manual', 'import')),
  created_by TEXT NOT NULL DEFAULT 'device-owner',
  updated_by TEXT NOT NULL DEFAULT 'device-owner',
  external_ref TEXT CHECK (external_ref IS NULL OR length(external_ref) BETWEEN 1 AND 100)
);
CREATE INDEX contacts_name ON contacts(name COLLATE NOCASE);
CREATE UNIQUE INDEX contacts_external_ref ON contacts(external_ref) WHERE external_ref IS NOT NULL;

-- block: sales
-- Sales invoices. A draft has no entry; issuing posts it. Payments and credit
-- notes move amount_paid and credited, never the lines. The salesperson is a
-- plain id until the people list has a table of its own to point at.
CREATE TABLE invoices (
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  customer_name TEXT NOT NULL,
  issue_date TEXT NOT NULL,
  due_date TEXT NOT NULL CHECK (due_date >= issue_date),
  status TEXT NOT NULL CHECK (status IN ('draft', 'issued', 'partially_paid', 'paid', 'void')),
  lines_json TEXT NOT NULL,
  subtotal INTEGER NOT NULL,
  tax INTEGER NOT NULL,
  total INTEGER NOT NULL,
  amount_paid INTEGER NOT NULL DEFAULT 0 CHECK (amount_paid BETWEEN 0 AND total),
  credited INTEGER NOT NULL DEFAULT 0 CHECK (credited BETWEEN 0 AND total),
  entry_id TEXT REFERENCES entries(id),
  cogs_entry_id TEXT REFERENCES entries(id),
  void_reason TEXT,
  issued_at TEXT,
  notes TEXT,
  etims_json TEXT,
  recurring_id TEXT REFERENCES recurring_invoices(id),
  recurring_date TEXT,
  external_ref TEXT CHECK (external_ref IS NULL OR length(external_ref) BETWEEN 1 AND 100),
  sales_rep_id TEXT,
  CHECK ((recurring_id IS NULL) = (recurring_date IS NULL))
);
CREATE UNIQUE INDEX invoices_external_ref ON invoices(external_ref) WHERE external_ref IS NOT NULL;
CREATE INDEX invoices_status ON invoices(status, due_date);
CREATE UNIQUE INDEX invoices_recurring_once ON invoices(recurring_id, recurring_date)
  WHERE recurring_id IS NOT NULL;
CREATE INDEX invoices_contact ON invoices(contact_id);
CREATE INDEX invoices_entry ON invoices(entry_id);
CREATE INDEX invoices_home_date ON invoices(issue_date, id) WHERE entry_id IS NOT NULL;
CREATE INDEX invoices_customer ON invoices(customer_name COLLATE NOCASE);
-- An issued invoice is a receivable of the ledger: it never stands without its
-- entry, and it is voided or credited, never removed (its entry would stay).
CREATE TRIGGER invoices_issued_entry_i BEFORE INSERT ON invoices
WHEN NEW.status IN ('issued', 'partially_paid', 'paid') AND NEW.entry_id IS NULL
BEGIN
  SELECT RAISE(ABORT, 'An issued invoice keeps its journal entry');
END;
CREATE TRIGGER invoices_issued_entry_u BEFORE UPDATE OF status, entry_id ON invoices
WHEN NEW.status IN ('issued', 'partially_paid', 'paid') AND NEW.entry_id IS NULL
BEGIN
  SELECT RAISE(ABORT, 'An issued invoice keeps its journal entry');
END;
CREATE TRIGGER invoices_issued_kept_d BEFORE DELETE ON invoices
WHEN OLD.status <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'An issued invoice is kept');
END;

-- Payments received against an invoice. An undone payment keeps its row with
-- the reversal's entry; it counts only while that is null and its entry lives.
CREATE TABLE invoice_payments (
  id TEXT PRIMARY KEY,
  invoice_id TEXT NOT NULL REFERENCES invoices(id),
  entry_id TEXT NOT NULL UNIQUE REFERENCES entries(id),
  amount INTEGER NOT NULL CHECK (amount > 0),
  date TEXT NOT NULL,
  money_account_id TEXT NOT NULL REFERENCES accounts(id),
  reference TEXT,
  reversal_entry_id TEXT REFERENCES entries(id),
  external_ref TEXT CHECK (external_ref IS NULL OR length(external_ref) BETWEEN 1 AND 100)
);
CREATE INDEX invoice_payments_invoice ON invoice_payments(invoice_id);
CREATE UNIQUE INDEX invoice_payments_external_ref ON invoice_payments(external_ref)
  WHERE external_ref IS NOT NULL;
CREATE INDEX invoice_payments_reversal ON invoice_payments(reversal_entry_id);
CREATE TRIGGER invoice_payments_kept_d BEFORE DELETE ON invoice_payments
BEGIN
  SELECT RAISE(ABORT, 'A payment is kept; undoing it reverses its entry');
END;

-- A credit note made in the books, not through eTIMS; lines restock or write
-- off per line. It counts while its entry lives and never changes.
CREATE TABLE credit_notes (
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  invoice_id TEXT NOT NULL REFERENCES invoices(id),
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  date TEXT NOT NULL,
  reason TEXT NOT NULL CHECK (length(CAST(reason AS BLOB)) BETWEEN 1 AND 4096),
  lines_json TEXT NOT NULL,
  subtotal INTEGER NOT NULL CHECK (subtotal >= 0),
  tax INTEGER NOT NULL CHECK (tax >= 0),
  total INTEGER NOT NULL CHECK (total > 0),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  created_at TEXT NOT NULL,
  external_ref TEXT CHECK (external_ref IS NULL OR length(external_ref) BETWEEN 1 AND 100)
);
CREATE INDEX credit_notes_invoice ON credit_notes(invoice_id);
CREATE UNIQUE INDEX credit_notes_external_ref ON credit_notes(external_ref)
  WHERE external_ref IS NOT NULL;
CREATE INDEX credit_notes_contact ON credit_notes(contact_id);
CREATE TRIGGER credit_notes_kept_u BEFORE UPDATE ON credit_notes
BEGIN
  SELECT RAISE(ABORT, 'A credit note is kept as it was');
END;
CREATE TRIGGER credit_notes_kept_d BEFORE DELETE ON credit_notes
BEGIN
  SELECT RAISE(ABORT, 'A credit note is kept as it was');
END;

-- block: recurring_invoices
-- Invoice templates with their schedule. A run makes the invoice of each date
-- that has come and moves next_index on; invoices_recurring_once keeps one
-- invoice per template and date. Whether a template has ended is worked out
-- from its count and end date, never stored. The salesperson waits for the
-- people list, as on invoices.
CREATE TABLE recurring_invoices (
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  lines_json TEXT NOT NULL,
  notes TEXT,
  frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'quarterly', 'yearly')),
  start_date TEXT NOT NULL,
  end_date TEXT,
  max_count INTEGER CHECK (max_count IS NULL OR max_count > 0),
  due_days INTEGER NOT NULL DEFAULT 0 CHECK (due_days BETWEEN 0 AND 365),
  auto_issue INTEGER NOT NULL DEFAULT 0 CHECK (auto_issue IN (0, 1)),
  paused INTEGER NOT NULL DEFAULT 0 CHECK (paused IN (0, 1)),
  next_index INTEGER NOT NULL DEFAULT 0 CHECK (next_index >= 0),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  sales_rep_id TEXT,
  CHECK (end_date IS NULL OR end_date >= start_date)
);

-- block: external_ref_digests
-- The digest of the argument a record was made from with an externalRef, so a
-- repeated call answers the first record and another call with the same
-- reference is refused. Kept beside the records rather than in them: one table
-- for every family sales makes.
CREATE TABLE external_ref_digests (
  family TEXT NOT NULL CHECK (family IN ('contact', 'invoice', 'payment', 'creditNote', 'bill')),
  external_ref TEXT NOT NULL CHECK (length(external_ref) BETWEEN 1 AND 100),
  digest TEXT NOT NULL CHECK (length(digest) = 64),
  PRIMARY KEY (family, external_ref)
) WITHOUT ROWID;

-- block: quotes
-- Quotes, numbered apart from invoices and priced like them; they post nothing.
-- Expiry is read against a day, never stored. invoice_id keeps the invoice a
-- quote became; once that invoice is void the quote reads as free again. The
-- salesperson is a plain id until the people list has a table to point at.
CREATE TABLE quotes (
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  customer_name TEXT NOT NULL,
  issue_date TEXT NOT NULL,
  expiry_date TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('draft', 'sent', 'accepted', 'declined')),
  lines_json TEXT NOT NULL,
  subtotal INTEGER NOT NULL,
  tax INTEGER NOT NULL,
  total INTEGER NOT NULL,
  notes TEXT,
  invoice_id TEXT REFERENCES invoices(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  sales_rep_id TEXT,
  CHECK (expiry_date >= issue_date)
);
CREATE INDEX quotes_contact ON quotes(contact_id);
CREATE INDEX quotes_invoice ON quotes(invoice_id);
CREATE INDEX quotes_home_open ON quotes(status, expiry_date, issue_date) WHERE invoice_id IS NULL;
