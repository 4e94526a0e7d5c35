-- block: stock
-- The stock items of the book. Only movements change quantity, cost and
-- cost_known; the save changes everything the user decides.
CREATE TABLE stock_items (
  id TEXT PRIMARY KEY,
  -- not UNIQUE: offline devices may clash; sync renames the later id
  key TEXT NOT NULL,
  name TEXT NOT NULL,
  unit TEXT NOT NULL DEFAULT 'U',
  quantity REAL NOT NULL DEFAULT 0 CHECK (quantity BETWEEN -1000000000 AND 1000000000),
  cost INTEGER NOT NULL DEFAULT 0 CHECK (cost >= 0),
  cost_known INTEGER NOT NULL DEFAULT 0 CHECK (cost_known IN (0, 1)),
  track_quantity INTEGER NOT NULL DEFAULT 1 CHECK (track_quantity IN (0, 1)),
  tax_class TEXT NOT NULL DEFAULT 'non_vat'
    CHECK (tax_class IN ('standard', 'reduced', 'zero_rated', 'exempt', 'non_vat')),
  stock_account_id TEXT REFERENCES accounts(id),
  cogs_account_id TEXT REFERENCES accounts(id),
  price INTEGER CHECK (price IS NULL OR price >= 0),
  reorder_level REAL CHECK (reorder_level IS NULL OR reorder_level >= 0),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  sku TEXT CHECK (sku IS NULL OR length(sku) BETWEEN 1 AND 64),
  origin TEXT NOT NULL DEFAULT 'manual' CHECK (origin IN ('manual', 'import')),
  created_by TEXT NOT NULL DEFAULT 'device-owner',
  updated_by TEXT NOT NULL DEFAULT 'device-owner',
  -- Batch and expiry tracking is per item; the till looks items up by PLU.
  track_batches INTEGER NOT NULL DEFAULT 0 CHECK (track_batches IN (0, 1)),
  plu TEXT CHECK (plu IS NULL OR length(plu) BETWEEN 1 AND 16),
  external_ref TEXT CHECK (external_ref IS NULL OR length(external_ref) BETWEEN 1 AND 100)
);
CREATE UNIQUE INDEX stock_items_external_ref ON stock_items(external_ref)
  WHERE external_ref IS NOT NULL;
CREATE INDEX stock_items_archived ON stock_items(archived, name);
CREATE INDEX stock_items_key ON stock_items(key);
CREATE INDEX stock_items_plu ON stock_items(plu);

-- Quantities held for approved stock requests, written once per request line
-- by the requests domain; whether a row still holds goods is decided on reading.
CREATE TABLE stock_reservations (
  location_id TEXT NOT NULL REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  request_id TEXT NOT NULL,
  submission_id TEXT NOT NULL,
  line_no INTEGER NOT NULL,
  item_id TEXT NOT NULL REFERENCES stock_items(id),
  quantity REAL NOT NULL CHECK (quantity > 0),
  claim_id TEXT NOT NULL
);
CREATE INDEX stock_reservations_item ON stock_reservations(item_id, request_id);

-- The ledger of movements: every change of an item's quantity or unit cost is
-- one row, never changed in substance nor deleted; a mistake is corrected by
-- another movement.
CREATE TABLE stock_moves (
  location_id TEXT NOT NULL REFERENCES dimensions(id),
  claim_id TEXT,
  transfer_event_id TEXT,
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  employee_id TEXT,
  request_id TEXT,
  request_claim_id TEXT,
  seq INTEGER NOT NULL UNIQUE,
  item_id TEXT NOT NULL REFERENCES stock_items(id),
  date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('issue', 'purchase', 'import', 'return_in', 'adjust_in',
    'sale', 'return_out', 'discard', 'adjust_out', 'revalue', 'transfer_in', 'transfer_out')),
  quantity REAL NOT NULL CHECK (quantity >= 0 AND (quantity > 0 OR kind = 'revalue')),
  unit_cost INTEGER NOT NULL CHECK (unit_cost >= 0),
  balance REAL NOT NULL CHECK (balance BETWEEN -1000000000 AND 1000000000),
  invoice_id TEXT REFERENCES invoices(id),
  entry_id TEXT REFERENCES entries(id),
  stock_account_id TEXT REFERENCES accounts(id),
  counter_account_id TEXT REFERENCES accounts(id),
  note TEXT,
  etims_state TEXT CHECK (etims_state IN ('pending', 'sent', 'failed')),
  etims_error TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX stock_moves_item ON stock_moves(item_id, seq);
CREATE INDEX stock_moves_item_date ON stock_moves(item_id, date);
CREATE INDEX stock_moves_invoice ON stock_moves(invoice_id);
CREATE INDEX stock_moves_etims ON stock_moves(etims_state, seq);
CREATE INDEX stock_moves_location ON stock_moves(item_id, location_id, date);
CREATE INDEX stock_moves_claim ON stock_moves(claim_id);
CREATE TRIGGER stock_moves_kept_u BEFORE UPDATE OF location_id, claim_id, transfer_event_id,
  branch_id, department_id, project_id, item_id, date, kind, quantity, unit_cost, balance,
  invoice_id, entry_id, stock_account_id, counter_account_id ON stock_moves
BEGIN
  SELECT RAISE(ABORT, 'Stock movements are kept as they were; record another movement to correct one');
END;
CREATE TRIGGER stock_moves_kept_d BEFORE DELETE ON stock_moves
BEGIN
  SELECT RAISE(ABORT, 'Stock movements are kept as they were; record another movement to correct one');
END;
CREATE TRIGGER stock_custody_kept_u BEFORE UPDATE OF employee_id, request_id, request_claim_id
  ON stock_moves
  WHEN OLD.employee_id IS NOT NULL AND (NEW.employee_id IS NOT OLD.employee_id
    OR NEW.request_id IS NOT OLD.request_id OR NEW.request_claim_id IS NOT OLD.request_claim_id)
BEGIN
  SELECT RAISE(ABORT, 'Return or reverse staff stock to change its custody');
END;

-- The signed quantity of each effective movement in thousandths of a unit
-- (plus in, minus out, 0 for a revaluation): a movement counts unless sync
-- undid its entry by a conflict reversal, or its claim or its request's claim
-- lost.
CREATE VIEW stock_effective_thousandths AS
SELECT m.id AS move_id, m.item_id, m.location_id, m.date,
  CASE WHEN m.kind IN ('purchase', 'import', 'return_in', 'adjust_in', 'transfer_in') THEN 1
    WHEN m.kind = 'revalue' THEN 0 ELSE -1 END * CAST(round(m.quantity * 1000) AS INTEGER)
    AS thousandths
FROM stock_moves m
WHERE NOT EXISTS(SELECT 1 FROM entry_state es JOIN entries ce ON ce.id = es.reversed_by
    WHERE es.entry_id = m.entry_id AND ce.source = 'conflict')
  AND NOT EXISTS(SELECT 1 FROM claim_losses cl WHERE cl.claim_id = m.claim_id)
  AND NOT EXISTS(SELECT 1 FROM doc_claims dc WHERE dc.id = m.request_claim_id
    AND dc.standing = 'lost');

-- What each item holds at each location: the sum of its effective movements
-- there, kept in the writes that change it, so the quantity on hand is one row
-- rather than a sum over every movement. Quantities have at most three
-- decimals, so the integer thousandths add up exactly. Each device derives its
-- own from its movements.
CREATE TABLE stock_on_hand (
  item_id TEXT NOT NULL,
  location_id TEXT NOT NULL,
  thousandths INTEGER NOT NULL,
  PRIMARY KEY (item_id, location_id)
) WITHOUT ROWID;
CREATE INDEX stock_moves_request_claim ON stock_moves(request_claim_id)
  WHERE request_claim_id IS NOT NULL;
CREATE TRIGGER stock_on_hand_moved AFTER INSERT ON stock_moves
BEGIN
  INSERT INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT v.item_id, v.location_id, v.thousandths FROM stock_effective_thousandths v
  WHERE v.item_id = NEW.item_id AND v.location_id = NEW.location_id AND v.move_id = NEW.id
  ON CONFLICT(item_id, location_id) DO UPDATE SET thousandths = thousandths + excluded.thousandths;
END;
-- A movement given to a request later counts as its request's claim stands.
CREATE TRIGGER stock_on_hand_custody AFTER UPDATE OF request_claim_id ON stock_moves
  WHEN NEW.request_claim_id IS NOT OLD.request_claim_id
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE id = NEW.id) k;
END;
-- A claim that loses, or comes back, takes its movements out of the sums or
-- puts them back.
CREATE TRIGGER stock_on_hand_claim_lost AFTER INSERT ON claim_losses
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE claim_id = NEW.claim_id) k;
END;
CREATE TRIGGER stock_on_hand_claim_kept AFTER DELETE ON claim_losses
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE claim_id = OLD.claim_id) k;
END;
CREATE TRIGGER stock_on_hand_standing AFTER UPDATE OF standing ON doc_claims
  WHEN NEW.standing IS NOT OLD.standing
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE request_claim_id = NEW.id) k;
END;
-- An entry undone by a conflict reversal, or no longer so, does the same for
-- the movements it carries.
CREATE TRIGGER stock_on_hand_undone AFTER UPDATE OF reversed_by ON entry_state
  WHEN EXISTS(SELECT 1 FROM entries ce WHERE ce.id = OLD.reversed_by AND ce.source = 'conflict') IS NOT EXISTS(SELECT 1 FROM entries ce WHERE ce.id = NEW.reversed_by AND ce.source = 'conflict')
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE entry_id = NEW.entry_id) k;
END;
CREATE TRIGGER stock_on_hand_undone_i AFTER INSERT ON entry_state
  WHEN EXISTS(SELECT 1 FROM entries ce WHERE ce.id = NEW.reversed_by AND ce.source = 'conflict')
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE entry_id = NEW.entry_id) k;
END;
CREATE TRIGGER stock_on_hand_undone_d AFTER DELETE ON entry_state
  WHEN EXISTS(SELECT 1 FROM entries ce WHERE ce.id = OLD.reversed_by AND ce.source = 'conflict')
BEGIN
  REPLACE INTO stock_on_hand(item_id, location_id, thousandths)
  SELECT k.item_id, k.location_id, (SELECT COALESCE(SUM(v.thousandths), 0)
    FROM stock_effective_thousandths v WHERE v.item_id = k.item_id AND v.location_id = k.location_id)
  FROM (SELECT DISTINCT item_id, location_id FROM stock_moves WHERE entry_id = OLD.entry_id) k;
END;

-- The book-wide movement number: a number written by any path is never handed
-- out again.
CREATE TABLE stock_move_counter (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  value INTEGER NOT NULL
);
INSERT INTO stock_move_counter(singleton, value) VALUES (1, 0);
CREATE TRIGGER stock_move_counter_insert AFTER INSERT ON stock_moves
BEGIN
  UPDATE stock_move_counter SET value = max(value, NEW.seq) WHERE singleton = 1;
END;

-- Every count of one item, the ones that matched what was on hand included.
CREATE TABLE stock_counts (
  location_id TEXT NOT NULL REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL REFERENCES stock_items(id),
  date TEXT NOT NULL,
  quantity REAL NOT NULL CHECK (quantity BETWEEN -1000000000 AND 1000000000),
  created_at TEXT NOT NULL
);
CREATE INDEX stock_counts_item_date ON stock_counts(item_id, date);
CREATE TRIGGER stock_counts_kept_u BEFORE UPDATE ON stock_counts
BEGIN
  SELECT RAISE(ABORT, 'Stock counts are kept as they were; count again to correct one');
END;
CREATE TRIGGER stock_counts_kept_d BEFORE DELETE ON stock_counts
BEGIN
  SELECT RAISE(ABORT, 'Stock counts are kept as they were; count again to correct one');
END;

-- block: stock (batches)
-- A batch's id comes from its item and number, so devices that receive the
-- same batch offline write the same row. Rows change only to fill a missing
-- expiry date. A batch's quantity is never stored: it is summed from the
-- effective movements of stock_batch_moves.
CREATE TABLE stock_batches (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL REFERENCES stock_items(id),
  batch_no TEXT NOT NULL CHECK (length(batch_no) BETWEEN 1 AND 64),
  expiry_date TEXT CHECK (expiry_date IS NULL OR
    expiry_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_at TEXT NOT NULL
);
CREATE INDEX stock_batches_item ON stock_batches(item_id, expiry_date);
CREATE INDEX stock_batches_expiry ON stock_batches(expiry_date);

-- What each movement took from or added to each batch: positive into the
-- batch, negative out of it.
CREATE TABLE stock_batch_moves (
  id TEXT PRIMARY KEY,
  move_id TEXT NOT NULL REFERENCES stock_moves(id),
  batch_id TEXT NOT NULL REFERENCES stock_batches(id),
  quantity REAL NOT NULL CHECK (quantity <> 0 AND quantity BETWEEN -1000000000 AND 1000000000),
  note TEXT CHECK (note IS NULL OR length(note) <= 4096),
  created_at TEXT NOT NULL
);
CREATE INDEX stock_batch_moves_batch ON stock_batch_moves(batch_id);
CREATE INDEX stock_batch_moves_move ON stock_batch_moves(move_id);
CREATE TRIGGER stock_batch_moves_kept_u BEFORE UPDATE ON stock_batch_moves
BEGIN
  SELECT RAISE(ABORT, 'Batch history cannot be changed. Record another movement.');
END;
CREATE TRIGGER stock_batch_moves_kept_d BEFORE DELETE ON stock_batch_moves
BEGIN
  SELECT RAISE(ABORT, 'Batch history cannot be deleted.');
END;

-- block: locations
-- One row per recording of a location document; two devices that recorded the
-- same document offline each keep theirs, and reads prefer the one whose claim
-- did not lose.
CREATE TABLE location_documents (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  claim_id TEXT NOT NULL,
  data_json TEXT NOT NULL,
  result_json TEXT NOT NULL
);
CREATE INDEX location_documents_doc ON location_documents(document_id);
CREATE TRIGGER location_documents_kept_u BEFORE UPDATE ON location_documents
BEGIN
  SELECT RAISE(ABORT, 'Stock documents are kept; record a reversal');
END;
CREATE TRIGGER location_documents_kept_d BEFORE DELETE ON location_documents
BEGIN
  SELECT RAISE(ABORT, 'Stock documents are kept; record a reversal');
END;

-- Transfers: the row holds the draft as last saved; what happened since is the
-- append-only stream of its events, each with the whole transfer as it left it.
CREATE TABLE stock_transfers (
  id TEXT PRIMARY KEY,
  data_json TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TRIGGER stock_transfers_kept_d BEFORE DELETE ON stock_transfers
BEGIN
  SELECT RAISE(ABORT, 'Cancel a transfer to keep its history');
END;
CREATE TABLE stock_transfer_events (
  id TEXT PRIMARY KEY,
  transfer_id TEXT NOT NULL REFERENCES stock_transfers(id),
  claim_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'received', 'reversed', 'cancelled')),
  date TEXT NOT NULL,
  data_json TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX stock_transfer_events_doc ON stock_transfer_events(transfer_id);
CREATE TRIGGER stock_transfer_events_kept_u BEFORE UPDATE ON stock_transfer_events
BEGIN
  SELECT RAISE(ABORT, 'Transfer events are kept; record a reversal');
END;
CREATE TRIGGER stock_transfer_events_kept_d BEFORE DELETE ON stock_transfer_events
BEGIN
  SELECT RAISE(ABORT, 'Transfer events are kept; record a reversal');
END;
