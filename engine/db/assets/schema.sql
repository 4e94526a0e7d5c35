-- The fixed-asset register. An asset is written once, at registration; all that
-- happens to it later is an append-only event tied to the journal entry that
-- booked it, so its balances are derived from the events whose entries stand.
CREATE TABLE asset_classes (
  id TEXT PRIMARY KEY,
  data TEXT NOT NULL CHECK (json_valid(data))
);

CREATE TABLE assets (
  id TEXT PRIMARY KEY,
  tag TEXT NOT NULL,
  data TEXT NOT NULL CHECK (json_valid(data)),
  -- current custodian; handover history is append-only
  custodian_employee_id TEXT REFERENCES employees(id)
);
CREATE INDEX assets_tag ON assets(tag);

CREATE TABLE asset_events (
  id TEXT PRIMARY KEY,
  asset_id TEXT NOT NULL REFERENCES assets(id),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  kind TEXT NOT NULL CHECK (kind IN ('addition','depreciation','disposal','write_off',
                                     'transfer_out','transfer_in')),
  branch TEXT,
  cost INTEGER NOT NULL,
  depreciation INTEGER NOT NULL
);
CREATE INDEX asset_events_asset ON asset_events(asset_id, entry_id);
CREATE INDEX asset_events_entry ON asset_events(entry_id);
CREATE TRIGGER asset_events_kept_update BEFORE UPDATE ON asset_events
BEGIN
  SELECT RAISE(ABORT, 'asset events are never changed');
END;
CREATE TRIGGER asset_events_kept_delete BEFORE DELETE ON asset_events
BEGIN
  SELECT RAISE(ABORT, 'asset events are never deleted');
END;

CREATE TABLE asset_runs (
  id TEXT PRIMARY KEY,
  period TEXT NOT NULL,
  claim_id TEXT NOT NULL,
  entry_id TEXT REFERENCES entries(id),
  data TEXT NOT NULL CHECK (json_valid(data))
);
CREATE INDEX asset_runs_period ON asset_runs(period);

CREATE TABLE asset_run_undos (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES asset_runs(id),
  claim_id TEXT NOT NULL,
  note TEXT NOT NULL
);
CREATE INDEX asset_run_undos_run ON asset_run_undos(run_id);
