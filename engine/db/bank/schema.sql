-- block: bank
-- One imported statement file of one money account: the file, the period it
-- covers and the balances the bank printed. Rows are never deleted; only the
-- two balances are ever corrected. The same file imported again finds its row
-- by source_hash.
CREATE TABLE statements (
  id TEXT PRIMARY KEY,
  money_account_id TEXT NOT NULL REFERENCES accounts(id),
  source_file_name TEXT NOT NULL,
  source_hash TEXT NOT NULL,
  period_start TEXT NOT NULL,
  period_end TEXT NOT NULL CHECK (period_end >= period_start),
  opening_balance INTEGER,
  closing_balance INTEGER,
  currency TEXT NOT NULL,
  imported_at TEXT NOT NULL
);
CREATE INDEX statements_account_period ON statements(money_account_id, period_end);
CREATE INDEX statements_account_hash ON statements(money_account_id, source_hash);

-- Lines of imported bank, mobile-money and till statements. A line keeps its
-- amounts and texts as imported; only its review state, its suggested category
-- (and who suggested it) and the entry posted from it change.
CREATE TABLE statement_lines (
  id TEXT PRIMARY KEY,
  statement_id TEXT NOT NULL REFERENCES statements(id),
  fingerprint TEXT NOT NULL,
  importer TEXT NOT NULL,
  money_account_id TEXT NOT NULL REFERENCES accounts(id),
  date TEXT NOT NULL,
  description TEXT NOT NULL,
  amount INTEGER NOT NULL,
  balance INTEGER,
  reference TEXT,
  counterparty TEXT,
  status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new','posted','ignored')),
  suggested_account_id TEXT REFERENCES accounts(id),
  suggestion_source TEXT CHECK (suggestion_source IN ('rule','ai','user')),
  suggested_tax_class TEXT
    CHECK (suggested_tax_class IN ('standard','reduced','zero_rated','exempt','non_vat')),
  entry_id TEXT REFERENCES entries(id),
  imported_at TEXT NOT NULL,
  ignore_reason TEXT,
  UNIQUE (money_account_id, fingerprint)
);
CREATE INDEX statement_lines_status ON statement_lines(status, date);
CREATE INDEX statement_lines_amount ON statement_lines(status, amount, date);
CREATE INDEX statement_lines_entry ON statement_lines(entry_id);
CREATE INDEX statement_lines_statement ON statement_lines(statement_id);
CREATE INDEX statement_lines_account_date ON statement_lines(money_account_id, date);

-- block: bank matching
-- statement_lines.entry_id above records the entry originally posted from a
-- line. Clearing uses allocations: a match group says that amounts on the
-- statement and amounts in the books are the same money. Groups are never
-- deleted; releasing one marks it unmatched and keeps its allocations as history.
CREATE TABLE match_groups (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('confirmed','unmatched')),
  method TEXT NOT NULL,
  explanation TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  -- The difference entry posted with this group; unmatch reverses it.
  adjustment_entry_id TEXT REFERENCES entries(id),
  adjustment_account_id TEXT REFERENCES accounts(id)
);
CREATE INDEX match_groups_status ON match_groups(status, id);

-- One signed part of a statement line or of a journal line per row.
CREATE TABLE match_items (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL REFERENCES match_groups(id),
  statement_line_id TEXT REFERENCES statement_lines(id),
  entry_id TEXT,
  line_no INTEGER,
  amount INTEGER NOT NULL CHECK (amount <> 0 AND amount BETWEEN -9007199254740991 AND 9007199254740991),
  CHECK ((statement_line_id IS NOT NULL AND entry_id IS NULL AND line_no IS NULL)
      OR (statement_line_id IS NULL AND entry_id IS NOT NULL AND line_no IS NOT NULL)),
  FOREIGN KEY (entry_id, line_no) REFERENCES entry_lines(entry_id, line_no)
);
CREATE INDEX match_items_statement ON match_items(statement_line_id, group_id);
CREATE INDEX match_items_journal ON match_items(entry_id, line_no, group_id);
CREATE INDEX match_items_group ON match_items(group_id);
CREATE TRIGGER match_items_kept_u BEFORE UPDATE ON match_items
BEGIN
  SELECT RAISE(ABORT, 'Unmatch and record new allocations');
END;
CREATE TRIGGER match_items_kept_d BEFORE DELETE ON match_items
BEGIN
  SELECT RAISE(ABORT, 'Match allocations are retained');
END;

-- Suggestions the review screen hides, by the screen's own key; undismissing
-- keeps the row with 0.
CREATE TABLE dismissed_suggestions (
  id TEXT PRIMARY KEY CHECK (length(CAST(id AS BLOB)) BETWEEN 1 AND 256),
  dismissed INTEGER NOT NULL CHECK (dismissed IN (0,1))
);

-- Single changes the device sync did not carry through: one of this device's
-- too large to send, or another device's that could not be read or was
-- refused. Local to this device, never synced.
CREATE TABLE sync_rejects (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  hlc TEXT NOT NULL,
  tbl TEXT NOT NULL,
  pk TEXT NOT NULL,
  op TEXT NOT NULL,
  error TEXT NOT NULL
);

-- block: bank reconciliations
-- One reconciliation of a money account at a statement date. Rows are never
-- deleted; the id is derived from the account and the date, so two devices
-- that start the same reconciliation write the same row. The three totals are
-- the last computed ones; the live view is worked out on every read.
CREATE TABLE reconciliations (
  id TEXT PRIMARY KEY,
  money_account_id TEXT NOT NULL REFERENCES accounts(id),
  as_at TEXT NOT NULL,
  statement_balance INTEGER NOT NULL,
  book_balance INTEGER NOT NULL DEFAULT 0,
  cleared_total INTEGER NOT NULL DEFAULT 0,
  difference INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'draft' CHECK (status IN ('draft','prepared','reviewed','locked')),
  prepared_by TEXT,
  prepared_device TEXT,
  prepared_at TEXT,
  reviewed_by TEXT,
  reviewed_device TEXT,
  reviewed_at TEXT,
  notes TEXT NOT NULL DEFAULT '',
  snapshot_json TEXT,
  sign_epoch INTEGER NOT NULL DEFAULT 0 CHECK (sign_epoch >= 0),
  created_at TEXT NOT NULL,
  UNIQUE (money_account_id, as_at)
);
CREATE INDEX reconciliations_account_date ON reconciliations(money_account_id, as_at);

-- The ticks of a reconciliation. Unticking stores 0 and keeps the row; the id
-- is derived from the unique key, so the same tick on two devices is one row.
CREATE TABLE reconciliation_items (
  id TEXT PRIMARY KEY,
  reconciliation_id TEXT NOT NULL REFERENCES reconciliations(id),
  side TEXT NOT NULL CHECK (side IN ('statement','book')),
  item_id TEXT NOT NULL,
  cleared INTEGER NOT NULL CHECK (cleared IN (0,1)),
  UNIQUE (reconciliation_id, side, item_id)
);

-- The frozen items of a signed reconciliation, one row per item of one
-- snapshot. Signing the same items again yields the same ids and adds nothing;
-- other items add a set beside the old ones, which stay as history.
CREATE TABLE reconciliation_snapshot_items (
  id TEXT PRIMARY KEY,
  reconciliation_id TEXT NOT NULL REFERENCES reconciliations(id),
  snapshot_hash TEXT NOT NULL,
  position INTEGER NOT NULL CHECK (position >= 0),
  side TEXT NOT NULL CHECK (side IN ('statement','book')),
  item_id TEXT NOT NULL,
  date TEXT NOT NULL,
  description TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK (amount BETWEEN -9007199254740991 AND 9007199254740991),
  age_days INTEGER NOT NULL,
  cleared INTEGER NOT NULL CHECK (cleared IN (0,1)),
  linked INTEGER NOT NULL CHECK (linked IN (0,1)),
  UNIQUE (reconciliation_id, snapshot_hash, position)
);
CREATE TRIGGER reconciliation_snapshot_items_kept_u BEFORE UPDATE ON reconciliation_snapshot_items
BEGIN
  SELECT RAISE(ABORT, 'Signed reconciliation items are immutable');
END;
CREATE TRIGGER reconciliation_snapshot_items_kept_d BEFORE DELETE ON reconciliation_snapshot_items
BEGIN
  SELECT RAISE(ABORT, 'Signed reconciliation items are immutable');
END;
