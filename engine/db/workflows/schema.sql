-- block: workflow runs
-- The runs of extension workflows, each written by the write that ran it and
-- carried to every device with the book, so that any device sees, retries or
-- gives the OK to a run another one started, and the money limits count every
-- device's runs. A run is kept as it started (the record as its trigger saw it,
-- its day for the daily budgets); what became of it is the latest of its
-- events: a run whose steps failed keeps the failure for a person, a held run
-- waits for a person's OK, and a skipped run is one a budget (depth, per
-- change, per day) did not start.
CREATE TABLE ext_runs (
  id TEXT PRIMARY KEY,
  root_id TEXT NOT NULL,
  ext_id TEXT NOT NULL CHECK (length(ext_id) BETWEEN 3 AND 64),
  workflow_id TEXT NOT NULL,
  -- Counted over every device's runs of the extension that this book holds.
  number INTEGER NOT NULL CHECK (number >= 1),
  -- A run one level past the depth budget of three is kept, skipped, at 4.
  depth INTEGER NOT NULL CHECK (depth BETWEEN 1 AND 4),
  trigger_key TEXT NOT NULL,
  record_id TEXT,
  record_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(record_json)),
  day TEXT NOT NULL,
  started_at TEXT NOT NULL,
  created_hlc TEXT NOT NULL
);
CREATE INDEX ext_runs_root ON ext_runs(root_id);
CREATE INDEX ext_runs_ext_day ON ext_runs(ext_id, day);
CREATE INDEX ext_runs_ext_number ON ext_runs(ext_id, number);
-- The runs list walks the newest page without reading every run's state.
CREATE INDEX ext_runs_started ON ext_runs(started_at);

-- What became of a run, one row each time it changed, in (hlc, id) order; the
-- rows of a write whose sync claim lost are not what became of it.
CREATE TABLE ext_run_events (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('running', 'done', 'failed', 'held', 'skipped')),
  failed_step TEXT,
  error_code TEXT,
  error_message TEXT,
  todo INTEGER NOT NULL DEFAULT 0 CHECK (todo IN (0, 1)),
  -- Minor units of money the run's calls moved, for the daily amount limit.
  value_minor INTEGER NOT NULL DEFAULT 0 CHECK (value_minor >= 0),
  approved_by TEXT,
  -- The book's day the event happened on: a done event's money counts on it,
  -- whatever day the run started, and each device's done event counts.
  day TEXT NOT NULL,
  created_at TEXT NOT NULL,
  hlc TEXT NOT NULL,
  claim_id TEXT
);
CREATE INDEX ext_run_events_run ON ext_run_events(run_id, hlc, id);
CREATE INDEX ext_run_events_done_day ON ext_run_events(day) WHERE status = 'done';
-- A write's claim posts one run's end; a peer's end is asked whether another names it.
CREATE INDEX ext_run_events_done_claim ON ext_run_events(claim_id) WHERE status = 'done';

-- Each run as it stands: its start with its latest standing event, save that
-- a run that ended (done, or skipped as it started) stays ended: the runtime
-- takes no step from either, so an event another device wrote apart from the
-- end, or one stamped after it, never opens a finished run to an OK or a retry
-- that would post its money again.
CREATE VIEW ext_run_states AS
SELECT r.rowid AS seq, r.id, r.root_id, r.ext_id, r.workflow_id, r.number, r.depth,
       r.trigger_key, r.record_id, r.record_json, r.day, r.started_at, e.status,
       e.failed_step, e.error_code, e.error_message, e.todo, e.value_minor, e.approved_by,
       e.day AS state_day
FROM ext_runs r
JOIN ext_run_events e ON e.id = (
  SELECT x.id FROM ext_run_events x LEFT JOIN doc_claims c ON c.id = x.claim_id
  WHERE x.run_id = r.id AND COALESCE(c.standing, 'won') <> 'lost'
  ORDER BY x.status IN ('done', 'skipped') DESC, x.hlc DESC, x.id DESC LIMIT 1);

-- The notices that runs posted, with their receivers as the workflow names them.
CREATE TABLE ext_notices (
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL,
  ext_id TEXT NOT NULL,
  workflow_id TEXT NOT NULL,
  record_id TEXT,
  to_json TEXT NOT NULL CHECK (json_valid(to_json)),
  text TEXT NOT NULL,
  created_at TEXT NOT NULL,
  hlc TEXT NOT NULL
);
