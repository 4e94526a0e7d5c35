-- block: sync
-- Changes captured for the other devices, in capture order; txn is the write
-- transaction that made them.
CREATE TABLE sync_outbox (
  id INTEGER PRIMARY KEY,
  txn INTEGER NOT NULL,
  hlc TEXT NOT NULL,
  tbl TEXT NOT NULL,
  pk TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('i','u','d')),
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
