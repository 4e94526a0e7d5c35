-- block: etims
-- The queue of fiscal documents on their way to KRA through eTIMS, one row per
-- sale or credit note, worked in seq order. seq belongs to this copy of the
-- book: sync does not carry it, and a row from another device takes the next
-- number here.
CREATE TABLE etims_outbox (
  id TEXT PRIMARY KEY,
  ref TEXT NOT NULL UNIQUE CHECK (length(ref) BETWEEN 1 AND 50),
  kind TEXT NOT NULL CHECK (kind IN ('sale', 'credit_note')),
  invoice_id TEXT NOT NULL REFERENCES invoices(id),
  original_ref TEXT,
  seq INTEGER NOT NULL UNIQUE,
  state TEXT NOT NULL CHECK (state IN ('pending_etims', 'PENDING', 'SUBMITTED', 'COMPLETED', 'FAILED')),
  payload_json TEXT NOT NULL,
  subtotal INTEGER NOT NULL CHECK (subtotal >= 0),
  tax INTEGER NOT NULL CHECK (tax >= 0),
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at TEXT,
  error_code TEXT,
  error TEXT,
  offline_url TEXT,
  signed_json TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  CHECK (subtotal + tax > 0),
  CHECK ((kind = 'credit_note') = (original_ref IS NOT NULL))
);
CREATE INDEX etims_outbox_invoice ON etims_outbox(invoice_id);
CREATE UNIQUE INDEX etims_outbox_one_sale ON etims_outbox(invoice_id) WHERE kind = 'sale';
CREATE INDEX etims_outbox_state ON etims_outbox(state, seq);
-- A signed document is final, except that a signed credit note the books could
-- not book loses that mark once it is booked.
CREATE TRIGGER etims_signed_final BEFORE UPDATE ON etims_outbox
WHEN OLD.state = 'COMPLETED' AND NOT (
  OLD.error_code IS 'unposted' AND NEW.error_code IS NULL
  AND (NEW.error IS NULL OR NEW.error IS OLD.error)
  AND NEW.id IS OLD.id AND NEW.ref IS OLD.ref AND NEW.kind IS OLD.kind
  AND NEW.invoice_id IS OLD.invoice_id AND NEW.original_ref IS OLD.original_ref
  AND NEW.seq IS OLD.seq AND NEW.state IS OLD.state AND NEW.payload_json IS OLD.payload_json
  AND NEW.subtotal IS OLD.subtotal AND NEW.tax IS OLD.tax AND NEW.attempts IS OLD.attempts
  AND NEW.next_attempt_at IS OLD.next_attempt_at AND NEW.offline_url IS OLD.offline_url
  AND NEW.signed_json IS OLD.signed_json AND NEW.created_at IS OLD.created_at)
BEGIN
  SELECT RAISE(ABORT, 'This eTIMS document is signed by KRA and cannot change');
END;
CREATE TRIGGER etims_signed_kept BEFORE DELETE ON etims_outbox
WHEN OLD.state <> 'FAILED'
BEGIN
  SELECT RAISE(ABORT, 'Only eTIMS documents KRA rejected can be removed');
END;

-- Hands out queue positions; AUTOINCREMENT never gives a number twice in this
-- file, also after its row is deleted.
CREATE TABLE etims_sequence (
  id INTEGER PRIMARY KEY AUTOINCREMENT
);

-- An invoice is on eTIMS once KRA signed it or a sale document of it waits in
-- the outbox (a rejected one frees it again): from then on it is corrected by
-- credit notes only.
CREATE TRIGGER invoices_etims_locked
BEFORE UPDATE OF branch_id, department_id, project_id, contact_id, customer_name, issue_date,
  lines_json, subtotal, tax, total ON invoices
WHEN OLD.etims_json IS NOT NULL OR EXISTS (SELECT 1 FROM etims_outbox o
  WHERE o.invoice_id = OLD.id AND o.kind = 'sale' AND o.state <> 'FAILED')
BEGIN
  SELECT RAISE(ABORT, 'This invoice is on eTIMS and cannot be edited. Issue a credit note instead');
END;
CREATE TRIGGER invoices_etims_no_void
BEFORE UPDATE OF status ON invoices
WHEN NEW.status = 'void' AND (OLD.etims_json IS NOT NULL OR EXISTS (SELECT 1 FROM etims_outbox o
  WHERE o.invoice_id = OLD.id AND o.kind = 'sale' AND o.state <> 'FAILED'))
BEGIN
  SELECT RAISE(ABORT, 'This invoice is on eTIMS and cannot be cancelled. Issue a credit note instead');
END;
CREATE TRIGGER invoices_etims_signed_kept
BEFORE UPDATE OF etims_json ON invoices
WHEN OLD.etims_json IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'The KRA signature on this invoice cannot change');
END;

-- block: etims_station
-- The one desktop computer that signs this cloud book's fiscal documents.
-- device_id outlives an unlink, so the next link can tell whether the device
-- changed; the offline time outlives relinking. Local to this copy of the book:
-- the station's authority belongs to the server that keeps it.
CREATE TABLE etims_station (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  device_id TEXT NOT NULL,
  link_json TEXT,
  offline_after_seconds INTEGER NOT NULL CHECK (offline_after_seconds BETWEEN 60 AND 604800)
);
-- Which station holds each outbox document while it signs it; the first claim
-- wins. A reserved claim is never dropped: it keeps another device from taking
-- over while its document is unfinished. Local, like the station row.
CREATE TABLE etims_station_claims (
  doc_id TEXT PRIMARY KEY REFERENCES etims_outbox(id),
  device_id TEXT NOT NULL,
  claimed_at TEXT NOT NULL,
  reserved INTEGER NOT NULL DEFAULT 0 CHECK (reserved IN (0, 1))
);

-- block: etims_items
-- How KRA knows each item the books sell, once per item name: key is the name
-- trimmed and lower-cased. item_code stays null until KRA registers the item.
CREATE TABLE etims_items (
  key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  category_id TEXT,
  item_class_code TEXT NOT NULL,
  item_class_name TEXT,
  kind TEXT NOT NULL DEFAULT 'goods' CHECK (kind IN ('goods', 'service', 'raw')),
  packaging_unit TEXT NOT NULL,
  quantity_unit TEXT NOT NULL,
  tax_type TEXT NOT NULL CHECK (tax_type IN ('A', 'B', 'C', 'D', 'E')),
  item_code TEXT,
  updated_at TEXT NOT NULL
);

-- block: etims_purchases
-- The supplier invoices KRA reports for this business, one row per invoice as
-- the agent identifies it, with the books' side of it: the expense it matches,
-- the owner's answer and whether KRA has heard it. A fetch refreshes KRA's
-- columns only; the books' side changes through its own methods, and an
-- answer once given stays. A row is never deleted.
CREATE TABLE etims_purchases (
  id TEXT PRIMARY KEY,
  supplier_name TEXT,
  supplier_pin TEXT,
  invoice_number TEXT,
  date TEXT,
  total INTEGER,
  tax INTEGER,
  raw_json TEXT,
  matched_entry_id TEXT REFERENCES entries(id),
  matched_by TEXT CHECK (matched_by IN ('auto', 'user')),
  decision TEXT CHECK (decision IN ('accepted', 'rejected')),
  decided_at TEXT,
  -- The owner's answer is in the books first ('pending'), then KRA hears it ('sent').
  kra_state TEXT CHECK (kra_state IN ('pending', 'sent')),
  fetched_at TEXT NOT NULL
);
CREATE INDEX etims_purchases_date ON etims_purchases(date);

-- block: supplier_items
-- What a supplier's item is in these books: one of our stock items, or not
-- stock (item_id NULL). Keyed by the supplier (its PIN, else its name) and the
-- line's KRA item code (else its name). Stock items have no table yet:
-- item_id names one without a reference until they do.
CREATE TABLE supplier_items (
  supplier TEXT NOT NULL,
  code TEXT NOT NULL,
  item_id TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (supplier, code)
);
