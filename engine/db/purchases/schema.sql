-- block: purchase_evidence
-- The proof behind a purchase's journal entry, one row per entry: the seller's
-- eTIMS invoice, or for an informal seller the buyer-initiated invoice and what
-- became of it. The engine keeps these facts without judging them; the tax
-- screens read them to see which purchases still need proof. Rows are replaced
-- whole, never deleted.
CREATE TABLE purchase_evidence (
  entry_id TEXT PRIMARY KEY REFERENCES entries(id),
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
