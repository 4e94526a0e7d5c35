-- block: workflow runs
-- The runs of extension workflows on this device, each written by the write
-- that ran it; a run whose steps failed keeps the failure for a person, a held
-- run waits for a person's OK with the record as its trigger saw it, and a
-- skipped run is one a budget (depth, per change, per day) did not start.
CREATE TABLE wf_runs (
  id TEXT PRIMARY KEY,
  root_id TEXT NOT NULL,
  ext_id TEXT NOT NULL CHECK (length(ext_id) BETWEEN 3 AND 64),
  workflow_id TEXT NOT NULL,
  number INTEGER NOT NULL CHECK (number >= 1),
  -- A run one level past the depth budget of three is kept, skipped, at 4.
  depth INTEGER NOT NULL CHECK (depth BETWEEN 1 AND 4),
  trigger_key TEXT NOT NULL,
  record_id TEXT,
  status TEXT NOT NULL CHECK (status IN ('running', 'done', 'failed', 'held', 'skipped')),
  failed_step TEXT,
  error_code TEXT,
  error_message TEXT,
  todo INTEGER NOT NULL DEFAULT 0 CHECK (todo IN (0, 1)),
  record_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(record_json)),
  -- Minor units of money the run's calls moved, for the daily amount limit.
  value_minor INTEGER NOT NULL DEFAULT 0 CHECK (value_minor >= 0),
  approved_by TEXT,
  day TEXT NOT NULL,
  started_at TEXT NOT NULL
);
CREATE INDEX wf_runs_root ON wf_runs(root_id);
CREATE INDEX wf_runs_ext_day ON wf_runs(ext_id, day);

-- The notices that runs posted, with their receivers as the workflow names them.
CREATE TABLE wf_notices (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES wf_runs(id),
  ext_id TEXT NOT NULL,
  workflow_id TEXT NOT NULL,
  record_id TEXT,
  to_json TEXT NOT NULL CHECK (json_valid(to_json)),
  text TEXT NOT NULL,
  created_at TEXT NOT NULL
);
