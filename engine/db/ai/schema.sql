-- block: ai_thread_state
-- The untrusted content each person's conversation thread has read, as a
-- compact JSON array of source names in the order first added. Each device
-- keeps the taint of its own conversations.
CREATE TABLE ai_thread_state (
  user_id TEXT NOT NULL,
  thread_id TEXT NOT NULL,
  sources TEXT NOT NULL,
  PRIMARY KEY (user_id, thread_id)
);

-- block: ai_changesets
-- Every change the assistant proposes, one row each, owned by the person the
-- assistant acted for: the request with its plan and the changes it undoes
-- (`record`, compact JSON), the preview hash the person approved, and once
-- applied its receipt (`receipt`, compact JSON). Columns beside `record` copy
-- what the lists and the duplicate check filter on. Each device keeps the
-- changes it executed: a decision is never replayed on another copy.
CREATE TABLE ai_changesets (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  thread_id TEXT,
  turn_id TEXT,
  call_id TEXT UNIQUE,
  status TEXT NOT NULL
    CHECK (status IN ('proposed','applied','rejected','stale','undone','failed')),
  class TEXT NOT NULL,
  kinds TEXT NOT NULL,
  tainted INTEGER NOT NULL,
  auto INTEGER NOT NULL DEFAULT 0,
  reviewed INTEGER NOT NULL DEFAULT 1,
  dedup_keys TEXT NOT NULL,
  preview_hash TEXT NOT NULL,
  record TEXT NOT NULL,
  receipt TEXT,
  created_at TEXT NOT NULL,
  decided_at TEXT,
  decided_by TEXT
);
CREATE INDEX ai_changesets_user_created ON ai_changesets(user_id, created_at DESC, id);

-- block: ai_prefs
-- Each person's assistant preferences (`prefs`, the compact JSON record); no
-- row reads as the defaults.
CREATE TABLE ai_prefs (
  user_id TEXT PRIMARY KEY,
  prefs TEXT NOT NULL
);

-- block: ai_aliases
-- The names under which each person's customers, suppliers and employees are
-- shown to the remote assistant. An alias, once stored, stays.
CREATE TABLE ai_aliases (
  user_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  real_id TEXT NOT NULL,
  alias TEXT NOT NULL,
  PRIMARY KEY (user_id, kind, real_id),
  UNIQUE (user_id, kind, alias)
);
