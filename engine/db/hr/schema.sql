-- block: hr
-- Every change of an asset's custody, oldest first; the asset itself keeps the
-- current custodian. A wrong handover is put right by recording another.
CREATE TABLE asset_handovers (
  id TEXT PRIMARY KEY,
  asset_id TEXT NOT NULL REFERENCES assets(id),
  from_employee_id TEXT REFERENCES employees(id),
  to_employee_id TEXT REFERENCES employees(id),
  on_date TEXT NOT NULL CHECK (on_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  note TEXT NOT NULL CHECK (length(trim(note)) BETWEEN 1 AND 1000),
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX asset_handovers_asset ON asset_handovers(asset_id, on_date, created_at, id);
CREATE TRIGGER asset_handovers_kept_u BEFORE UPDATE ON asset_handovers
BEGIN
  SELECT RAISE(ABORT, 'Record another handover to correct custody.');
END;
CREATE TRIGGER asset_handovers_kept_d BEFORE DELETE ON asset_handovers
BEGIN
  SELECT RAISE(ABORT, 'Asset handover history cannot be deleted.');
END;
