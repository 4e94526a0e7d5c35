-- block: device sync conflicts
-- What device sync undid or skipped on this device, listed for the owner until
-- dismissed. Every writer uses a deterministic id and inserts or ignores, so
-- one event is listed once. Local to this device, never synced.
CREATE TABLE sync_conflicts (
  id TEXT PRIMARY KEY,
  at TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('stale','locked','dependent','superseded_edit','rejected','renamed')),
  doc TEXT NOT NULL,
  action TEXT NOT NULL,
  winner TEXT,
  detail_json TEXT NOT NULL CHECK (json_valid(detail_json)),
  dismissed INTEGER NOT NULL DEFAULT 0 CHECK (dismissed IN (0,1))
);
CREATE INDEX sync_conflicts_open ON sync_conflicts(dismissed, at);

-- Extension changes of another device that this device's own checks refused;
-- a second refusal of the same row is ignored. Local, never synced.
CREATE TABLE ext_quarantine (
  table_name TEXT NOT NULL,
  pk_json TEXT NOT NULL,
  reason TEXT NOT NULL,
  hlc TEXT NOT NULL,
  PRIMARY KEY (table_name, pk_json)
);
