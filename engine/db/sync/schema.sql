-- block: sync conflicts
-- What device sync undid or skipped on this device, for the owner to look at:
-- a claim of this device that lost, an edit that came too late, a change the
-- books refused, a record renamed to keep two devices' records apart. Every
-- writer derives the id from the event and inserts or ignores, so an event is
-- listed once. Local to this device, never synced.
CREATE TABLE sync_conflicts (
  id TEXT PRIMARY KEY,
  at TEXT NOT NULL,
  kind TEXT NOT NULL
    CHECK (kind IN ('stale','locked','dependent','superseded_edit','rejected','renamed')),
  doc TEXT NOT NULL,
  action TEXT NOT NULL,
  winner TEXT,
  detail_json TEXT NOT NULL CHECK (json_valid(detail_json)),
  dismissed INTEGER NOT NULL DEFAULT 0 CHECK (dismissed IN (0,1))
);
CREATE INDEX sync_conflicts_open ON sync_conflicts(dismissed, at);

-- block: extension quarantine
-- Rows of another device that this device's own checks refused: the row's
-- key, the reason and its stamp. A second refusal of the same row is ignored. A
-- row that waits for its cause (the exit its event records, the submission its
-- approval step decides) keeps the change itself, so it goes in once the cause
-- is here. Local to this device, never synced.
CREATE TABLE ext_quarantine (
  table_name TEXT NOT NULL,
  pk_json TEXT NOT NULL,
  reason TEXT NOT NULL,
  hlc TEXT NOT NULL,
  change_json TEXT CHECK (change_json IS NULL OR json_valid(change_json)),
  PRIMARY KEY (table_name, pk_json)
);
