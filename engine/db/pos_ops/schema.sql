-- block: sales
-- Till sessions: one shift of cash handling at one named till, opened with a
-- float and closed once with the cash counted. A till has at most one open
-- session (checked when opening); a closed session never changes.
CREATE TABLE pos_sessions (
  id TEXT PRIMARY KEY,
  till TEXT NOT NULL CHECK (length(till) BETWEEN 1 AND 80),
  money_account_id TEXT NOT NULL REFERENCES accounts(id),
  branch_id TEXT REFERENCES dimensions(id),
  opened_at TEXT NOT NULL,
  opened_on TEXT NOT NULL CHECK (opened_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  opened_by TEXT NOT NULL,
  opening_float INTEGER NOT NULL CHECK (opening_float BETWEEN 0 AND 9007199254740991),
  status TEXT NOT NULL CHECK (status IN ('open','closed')),
  closed_at TEXT,
  closed_on TEXT CHECK (closed_on IS NULL OR
                        closed_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  closed_by TEXT,
  counted_cash INTEGER CHECK (counted_cash IS NULL OR
                              counted_cash BETWEEN 0 AND 9007199254740991),
  expected_cash INTEGER,
  variance INTEGER,
  variance_entry_id TEXT REFERENCES entries(id),
  count_json TEXT CHECK (count_json IS NULL OR json_valid(count_json)),
  note TEXT CHECK (note IS NULL OR length(note) <= 4096),
  CHECK (status = 'open' OR (closed_at IS NOT NULL AND counted_cash IS NOT NULL AND
                             expected_cash IS NOT NULL AND variance IS NOT NULL))
);
CREATE INDEX pos_sessions_till ON pos_sessions(till, status);
CREATE TRIGGER pos_sessions_closed_kept BEFORE UPDATE ON pos_sessions WHEN OLD.status = 'closed'
BEGIN
  SELECT RAISE(ABORT, 'A closed till session cannot change.');
END;

-- Till sales. A till sale is an ordinary paid invoice whose journal, stock and
-- eTIMS document are the invoice's; these rows tie it to the till session and
-- its tenders. Written once, never changed: goods come back through returns.
CREATE TABLE pos_sales (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES pos_sessions(id),
  invoice_id TEXT NOT NULL UNIQUE REFERENCES invoices(id),
  tenders_json TEXT NOT NULL CHECK (json_valid(tenders_json)),
  cash_in INTEGER NOT NULL,
  change_due INTEGER NOT NULL CHECK (change_due >= 0),
  total INTEGER NOT NULL CHECK (total > 0),
  discount INTEGER NOT NULL DEFAULT 0 CHECK (discount >= 0),
  cashier TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX pos_sales_session ON pos_sales(session_id);
CREATE TRIGGER pos_sales_kept_u BEFORE UPDATE ON pos_sales
BEGIN
  SELECT RAISE(ABORT, 'A till sale cannot change. Record a return instead.');
END;
CREATE TRIGGER pos_sales_kept_d BEFORE DELETE ON pos_sales
BEGIN
  SELECT RAISE(ABORT, 'A till sale cannot be deleted. Record a return instead.');
END;

-- Till returns: goods of a till sale taken back and refunded at once, through a
-- credit note (an ordinary sale) or a fiscal credit note queued for KRA (a
-- fiscal sale): exactly one of the two. Never changed or deleted.
CREATE TABLE pos_returns (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES pos_sessions(id),
  sale_id TEXT NOT NULL REFERENCES pos_sales(id),
  invoice_id TEXT NOT NULL REFERENCES invoices(id),
  credit_note_id TEXT REFERENCES credit_notes(id),
  etims_ref TEXT,
  refund_account_id TEXT NOT NULL REFERENCES accounts(id),
  amount INTEGER NOT NULL CHECK (amount > 0),
  refund_entry_id TEXT NOT NULL REFERENCES entries(id),
  reason TEXT NOT NULL CHECK (length(reason) BETWEEN 1 AND 4096),
  lines_json TEXT NOT NULL CHECK (json_valid(lines_json)),
  cashier TEXT NOT NULL,
  created_at TEXT NOT NULL,
  CHECK ((credit_note_id IS NULL) <> (etims_ref IS NULL))
);
CREATE INDEX pos_returns_session ON pos_returns(session_id);
CREATE INDEX pos_returns_sale ON pos_returns(sale_id);
CREATE TRIGGER pos_returns_kept_u BEFORE UPDATE ON pos_returns
BEGIN
  SELECT RAISE(ABORT, 'A till return cannot change.');
END;
CREATE TRIGGER pos_returns_kept_d BEFORE DELETE ON pos_returns
BEGIN
  SELECT RAISE(ABORT, 'A till return cannot be deleted.');
END;

-- Held sales: a till screen's cart parked as the screen gave it, to be rung up
-- later at any till. Holding prices, checks and reserves nothing; a repeated
-- hold with the same id replaces the cart and keeps its first time.
CREATE TABLE pos_held (
  id TEXT PRIMARY KEY,
  label TEXT NOT NULL CHECK (length(label) BETWEEN 1 AND 80),
  cart_json TEXT NOT NULL CHECK (json_valid(cart_json) AND length(cart_json) <= 65536),
  total INTEGER NOT NULL CHECK (total >= 0),
  till TEXT NOT NULL CHECK (length(till) BETWEEN 1 AND 80),
  branch_id TEXT REFERENCES dimensions(id),
  held_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX pos_held_till ON pos_held(till, created_at);

-- A fiscal return refunds at once and books its credit note only once KRA
-- signs it; when KRA refuses, the refund is reversed here rather than left
-- standing against a credit that will never come. One row per reversed return.
CREATE TABLE pos_return_reversals (
  return_id TEXT PRIMARY KEY REFERENCES pos_returns(id),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  reversed_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TRIGGER pos_return_reversals_kept_u BEFORE UPDATE ON pos_return_reversals
BEGIN
  SELECT RAISE(ABORT, 'A till return cannot change.');
END;
CREATE TRIGGER pos_return_reversals_kept_d BEFORE DELETE ON pos_return_reversals
BEGIN
  SELECT RAISE(ABORT, 'A till return cannot be deleted.');
END;
