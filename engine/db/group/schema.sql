-- block: group
-- The group set-up kept in the parent company's book: one row at most.
CREATE TABLE group_setup (
  id TEXT PRIMARY KEY CHECK (id = 'group'),
  data TEXT NOT NULL CHECK (json_valid(data)),
  changed_at TEXT NOT NULL,
  changed_by TEXT
);

-- One set of exchange rates per period end; a save replaces the whole set.
CREATE TABLE group_rates (
  period_end TEXT PRIMARY KEY
    CHECK (period_end GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  data TEXT NOT NULL CHECK (json_valid(data))
);

-- Locked group periods with their consolidated figures. A lifted lock keeps its
-- row (unlocked_at set) until the same period end is locked again.
CREATE TABLE group_locks (
  period_end TEXT PRIMARY KEY
    CHECK (period_end GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  period_start TEXT NOT NULL
    CHECK (period_start GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  data TEXT NOT NULL CHECK (json_valid(data)),
  locked_at TEXT NOT NULL,
  locked_by TEXT,
  unlocked_at TEXT,
  unlocked_by TEXT
);
