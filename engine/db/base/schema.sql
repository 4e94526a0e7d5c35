PRAGMA application_id = 1279672643;
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);

-- Each device keeps its own audit trail; the actor columns came with the
-- foundation of members and channels. Beside the detail, the field classes of
-- each of its members that has any, as the write declared them: the reader
-- hands a member only to someone whose grants read all of them.
CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  at TEXT NOT NULL,
  action TEXT NOT NULL,
  detail TEXT,
  detail_classes TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(detail_classes)),
  -- block: foundation
  actor_id TEXT,
  actor_name TEXT,
  via TEXT
);

-- The per-device event chain of reconciliations and postings.
CREATE TABLE recon_events (
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  at TEXT NOT NULL,
  action TEXT NOT NULL,
  detail TEXT NOT NULL,
  prev_hash TEXT NOT NULL,
  hash TEXT NOT NULL,
  UNIQUE(device_id,seq)
);
CREATE INDEX recon_events_action ON recon_events(action, at);
CREATE TRIGGER recon_events_kept_u BEFORE UPDATE ON recon_events
BEGIN
  SELECT RAISE(ABORT, 'Reconciliation events are immutable');
END;
CREATE TRIGGER recon_events_kept_d BEFORE DELETE ON recon_events
BEGIN
  SELECT RAISE(ABORT, 'Reconciliation events are immutable');
END;

-- block: foundation
CREATE INDEX audit_log_actor ON audit_log(actor_id, id);
-- Each export is counted against the person's allowance of the day.
CREATE INDEX audit_log_exports ON audit_log(actor_id, at) WHERE action = 'export.file';

CREATE TABLE modules (
  id TEXT PRIMARY KEY,
  enabled INTEGER NOT NULL CHECK(enabled IN (0,1)),
  changed_at TEXT NOT NULL,
  changed_by TEXT
);

-- Sync claims: one row per write that claimed documents, ruled once.
CREATE TABLE doc_claims (
  id TEXT PRIMARY KEY,
  node TEXT NOT NULL,
  action TEXT NOT NULL CHECK (length(action) BETWEEN 1 AND 64),
  earliest TEXT,
  effect_json TEXT NOT NULL CHECK (json_valid(effect_json)),
  created_at TEXT NOT NULL,
  txn INTEGER,
  standing TEXT NOT NULL DEFAULT 'won' CHECK (standing IN ('pending','won','lost'))
);
CREATE INDEX doc_claims_txn ON doc_claims(txn) WHERE txn IS NOT NULL;
CREATE INDEX doc_claims_lock ON doc_claims(action) WHERE action = 'lock';
CREATE TRIGGER doc_claims_kept_u BEFORE UPDATE OF id, node, action, earliest, effect_json, created_at ON doc_claims
BEGIN
  SELECT RAISE(ABORT, 'Sync claims are kept as they were');
END;
CREATE TRIGGER doc_claims_kept_d BEFORE DELETE ON doc_claims
BEGIN
  SELECT RAISE(ABORT, 'Sync claims are kept as they were');
END;
CREATE TRIGGER doc_claims_ruled BEFORE UPDATE OF standing ON doc_claims
WHEN NEW.standing IS NOT OLD.standing AND (OLD.standing = 'lost' OR NEW.standing = 'pending')
BEGIN
  SELECT RAISE(ABORT, 'A ruled sync claim is final');
END;

CREATE TABLE claim_docs (
  claim_id TEXT NOT NULL REFERENCES doc_claims(id),
  doc TEXT NOT NULL CHECK (length(doc) BETWEEN 3 AND 300),
  base TEXT NOT NULL,
  PRIMARY KEY (claim_id, doc)
);
CREATE INDEX claim_docs_doc ON claim_docs(doc);
CREATE TRIGGER claim_docs_kept_u BEFORE UPDATE ON claim_docs
BEGIN
  SELECT RAISE(ABORT, 'Sync claims are kept as they were');
END;
CREATE TRIGGER claim_docs_kept_d BEFORE DELETE ON claim_docs
BEGIN
  SELECT RAISE(ABORT, 'Sync claims are kept as they were');
END;


-- block: sync
-- Changes captured for the other devices, in capture order; txn is the write
-- transaction that made them. The op check is written with OR: SQLite checks
-- an IN list of three or more constants through a temporary b-tree built for
-- every row, and every captured change writes a row here.
CREATE TABLE sync_outbox (
  id INTEGER PRIMARY KEY,
  txn INTEGER NOT NULL,
  hlc TEXT NOT NULL,
  tbl TEXT NOT NULL,
  pk TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op='i' OR op='u' OR op='d'),
  cols TEXT
);
CREATE INDEX sync_outbox_txn ON sync_outbox(txn, id);

-- The stamp of the last change of each row ("*" for its insert, "_del" for its
-- delete) and column.
CREATE TABLE sync_clock (
  tbl TEXT NOT NULL,
  pk TEXT NOT NULL,
  col TEXT NOT NULL,
  hlc TEXT NOT NULL,
  PRIMARY KEY (tbl, pk, col)
) WITHOUT ROWID;
CREATE INDEX sync_clock_hlc ON sync_clock(hlc);

-- Claims ruled lost on this device; recording one settles the claim's standing.
CREATE TABLE claim_losses (
  claim_id TEXT PRIMARY KEY REFERENCES doc_claims(id),
  winner TEXT,
  reason TEXT NOT NULL CHECK (reason IN ('stale','locked','dependent')),
  created_at TEXT NOT NULL
);
CREATE TRIGGER claim_losses_rule AFTER INSERT ON claim_losses
BEGIN
  UPDATE doc_claims SET standing = 'lost' WHERE id = NEW.claim_id;
END;

-- Per opaque document key, the head claim the sync server confirmed.
CREATE TABLE sync_heads (
  key TEXT PRIMARY KEY,
  head TEXT NOT NULL
);
