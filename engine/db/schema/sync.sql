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
