-- block: switching
-- What an import from another system brought across: one run per import that
-- wrote something, and one record per source row or document, keyed by the
-- hash of its identity so that bringing the same files twice adds nothing.
-- Both are kept as they were written.
CREATE TABLE switch_runs (
  id TEXT PRIMARY KEY,
  system TEXT NOT NULL
    CHECK (system IN ('quickbooks', 'quickbooksDesktop', 'sage', 'tally', 'zoho', 'sheet')),
  switch_date TEXT NOT NULL CHECK (switch_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  balances_date TEXT NOT NULL
    CHECK (balances_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  source_json TEXT NOT NULL CHECK (json_valid(source_json)),
  summary_json TEXT NOT NULL CHECK (json_valid(summary_json)),
  created_by_id TEXT,
  created_by_name TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE switch_records (
  hash TEXT PRIMARY KEY CHECK (length(hash) = 64),
  run_id TEXT NOT NULL REFERENCES switch_runs(id),
  kind TEXT NOT NULL CHECK (kind IN ('contact', 'opening', 'invoice', 'bill', 'journal')),
  target_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX switch_records_target ON switch_records(target_id, kind);
CREATE INDEX switch_records_run ON switch_records(run_id, kind);
CREATE TRIGGER switch_runs_kept_u BEFORE UPDATE ON switch_runs
BEGIN
  SELECT RAISE(ABORT, 'What was brought across is kept as it was.');
END;
CREATE TRIGGER switch_runs_kept_d BEFORE DELETE ON switch_runs
BEGIN
  SELECT RAISE(ABORT, 'What was brought across is kept as it was.');
END;
CREATE TRIGGER switch_records_kept_u BEFORE UPDATE ON switch_records
BEGIN
  SELECT RAISE(ABORT, 'What was brought across is kept as it was.');
END;
CREATE TRIGGER switch_records_kept_d BEFORE DELETE ON switch_records
BEGIN
  SELECT RAISE(ABORT, 'What was brought across is kept as it was.');
END;
