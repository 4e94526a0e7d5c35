-- block: books
-- Reporting tags of lines and documents. Rows are archived, never deleted, and
-- never change kind, so an old line's tag always means what it meant.
CREATE TABLE dimensions (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('branch','department','project')),
  code TEXT NOT NULL CHECK (length(trim(code)) BETWEEN 1 AND 64),
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 256),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0,1)),
  is_default INTEGER NOT NULL DEFAULT 0 CHECK (is_default IN (0,1)),
  CHECK (is_default = 0 OR (kind = 'branch' AND archived = 0))
);
CREATE INDEX dimensions_code ON dimensions(kind, code);
CREATE UNIQUE INDEX dimensions_default ON dimensions(is_default) WHERE is_default = 1;
CREATE TRIGGER dimensions_kept BEFORE DELETE ON dimensions
BEGIN
  SELECT RAISE(ABORT, 'Archive branches, departments and projects to keep their history');
END;
CREATE TRIGGER dimensions_kind_kept BEFORE UPDATE OF kind ON dimensions
WHEN NEW.kind <> OLD.kind
BEGIN
  SELECT RAISE(ABORT, 'Branches, departments and projects can''t change into each other. Add a new one instead');
END;

-- The chart. Codes are unique where accounts are created, not here: two devices
-- offline may each add the same code, and sync keeps both rows the journal may
-- already name.
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('asset','liability','equity','income','expense')),
  parent_id TEXT REFERENCES accounts(id),
  role TEXT,
  tax_tag TEXT,
  archived INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX accounts_code ON accounts(code);
CREATE INDEX accounts_role ON accounts(role, archived);
-- The journal and every report read an account's lines by its type.
CREATE TRIGGER accounts_type_kept BEFORE UPDATE OF type ON accounts
WHEN NEW.type IS NOT OLD.type
BEGIN
  SELECT RAISE(ABORT, 'An account keeps its type');
END;

-- The journal: append-only, one hash chain per book file in seq order.
CREATE TABLE entries (
  id TEXT PRIMARY KEY,
  seq INTEGER NOT NULL UNIQUE,
  date TEXT NOT NULL,
  memo TEXT NOT NULL,
  source TEXT NOT NULL,
  source_ref TEXT,
  reverses_id TEXT REFERENCES entries(id),
  claim_id TEXT NOT NULL,
  created_by_id TEXT,
  created_by_name TEXT,
  created_at TEXT NOT NULL,
  prev_hash TEXT NOT NULL,
  hash TEXT NOT NULL
);
CREATE INDEX entries_date ON entries(date, id);
CREATE INDEX entries_reverses ON entries(reverses_id) WHERE reverses_id IS NOT NULL;
CREATE INDEX entries_claim ON entries(claim_id);
CREATE INDEX entries_sales_source ON entries(source, source_ref, date);
-- A posting whose sync claim lost is undone once.
CREATE UNIQUE INDEX entries_one_undo ON entries(reverses_id) WHERE source = 'conflict';

CREATE TABLE entry_lines (
  entry_id TEXT NOT NULL REFERENCES entries(id),
  line_no INTEGER NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  amount INTEGER NOT NULL CHECK (amount <> 0),
  memo TEXT,
  contact_id TEXT,
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  -- The entry's date, kept on a line that names a contact and on no other:
  -- the contact index holds it, so a split by contact reads each line's day
  -- off the index and seeks no entry, while a line without a contact costs
  -- not a byte more.
  entry_date TEXT CHECK ((entry_date IS NULL) = (contact_id IS NULL)),
  PRIMARY KEY (entry_id, line_no)
);
CREATE INDEX entry_lines_account_amount ON entry_lines(account_id, amount, entry_id);
-- An entry's lines in their order with their accounts and amounts, so a read
-- of many entries' lines (the VAT shares of a metric) walks this index alone
-- and never seeks each line in the table.
CREATE INDEX entry_lines_entry ON entry_lines(entry_id, line_no, account_id, amount);
-- Every read of this index names a contact, so lines without one stay out of it
-- and a posting of such lines writes no page of it. It holds each line's day
-- and amount, so a split by contact reads it alone and seeks neither a line in
-- the table nor its entry.
CREATE INDEX entry_lines_contact ON entry_lines(contact_id, account_id, entry_date, amount)
  WHERE contact_id IS NOT NULL;
-- The search palette's look through line memos: few lines carry one, so it
-- walks this instead of every line of the journal, and a posting of lines
-- without a memo writes no page of it.
CREATE INDEX entry_lines_memo ON entry_lines(memo, entry_id) WHERE memo IS NOT NULL;

-- The VAT analysis of sale and purchase entries, by tax class.
CREATE TABLE entry_vat (
  entry_id TEXT NOT NULL REFERENCES entries(id),
  kind TEXT NOT NULL CHECK (kind IN ('sale','purchase')),
  tax_class TEXT NOT NULL CHECK (tax_class IN ('standard','reduced','zero_rated','exempt','non_vat')),
  rate_bps INTEGER NOT NULL CHECK (rate_bps BETWEEN 0 AND 10000),
  net INTEGER NOT NULL,
  vat INTEGER NOT NULL,
  PRIMARY KEY (entry_id, tax_class)
);

-- Whether an entry still stands, kept by the entries_state trigger only.
CREATE TABLE entry_state (
  entry_id TEXT PRIMARY KEY,
  live INTEGER NOT NULL CHECK (live IN (0,1)),
  reversed_by TEXT
) WITHOUT ROWID;
CREATE UNIQUE INDEX entry_state_reversal ON entry_state(reversed_by) WHERE reversed_by IS NOT NULL;

-- Daily net movement per account, and per account and tag combination (the
-- empty text is "unassigned" here only), so reports cost account-days rather
-- than journal lines. `credits` is what the day's credit lines add up to (0 for
-- a day with none), kept in the same write as the net movement so a credit line
-- costs a posting no second row: the day's debits are the net less it, and
-- money in and money out cost account-days too. Its sums of whole credit lines
-- can only leave the integers by overflowing to a real far below the range, so
-- the range alone holds them; a type test on every line's upsert cost a bulk
-- posting 3 %.
CREATE TABLE account_daily (
  account_id TEXT NOT NULL,
  date TEXT NOT NULL,
  signed INTEGER NOT NULL CHECK (typeof(signed) = 'integer' AND signed BETWEEN -9007199254740991 AND 9007199254740991),
  credits INTEGER NOT NULL DEFAULT 0 CHECK (credits BETWEEN -9007199254740991 AND 0),
  PRIMARY KEY (account_id, date)
) WITHOUT ROWID;
CREATE INDEX account_daily_date ON account_daily(date, account_id, signed);

CREATE TABLE account_daily_dims (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  date TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  department_id TEXT NOT NULL,
  project_id TEXT NOT NULL,
  signed INTEGER NOT NULL CHECK (typeof(signed) = 'integer' AND signed BETWEEN -9007199254740991 AND 9007199254740991),
  PRIMARY KEY (account_id, date, branch_id, department_id, project_id)
) WITHOUT ROWID;
CREATE INDEX account_daily_dims_branch ON account_daily_dims(branch_id, date);
CREATE INDEX account_daily_dims_department ON account_daily_dims(department_id, date);
CREATE INDEX account_daily_dims_project ON account_daily_dims(project_id, date);

-- Running balances at month ends, per account and per account and tag
-- combination (keyed as the daily tables key them): a row for each month an
-- account or combination moved holds all its movement up to that month's end,
-- so a report seeks the last row at or before a month rather than adding up
-- every day before it. account_combinations lists the combinations each
-- account has moved in, with the first and last months they moved in, so a
-- filtered report seeks only those that moved in its months.
-- account_month_end_tags keeps the same per account and one tag of one kind
-- (lines without a tag of that kind keep no row there), so a report that
-- names a single kind seeks a few rows per account however many combinations
-- the other kinds make. The triggers on entry_lines keep them in the same
-- write as the line: a line dated before later rows of its account or
-- combination adds itself to them too.
CREATE TABLE account_month_end (
  account_id TEXT NOT NULL,
  month TEXT NOT NULL,
  running INTEGER NOT NULL,
  PRIMARY KEY (account_id, month)
) WITHOUT ROWID;

CREATE TABLE account_month_end_dims (
  account_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  department_id TEXT NOT NULL,
  project_id TEXT NOT NULL,
  month TEXT NOT NULL,
  running INTEGER NOT NULL,
  PRIMARY KEY (account_id, branch_id, department_id, project_id, month)
) WITHOUT ROWID;

CREATE TABLE account_month_end_tags (
  account_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('branch','department','project')),
  dimension_id TEXT NOT NULL,
  month TEXT NOT NULL,
  running INTEGER NOT NULL,
  PRIMARY KEY (account_id, kind, dimension_id, month)
) WITHOUT ROWID;

CREATE TABLE account_combinations (
  account_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  department_id TEXT NOT NULL,
  project_id TEXT NOT NULL,
  first_month TEXT NOT NULL,
  last_month TEXT NOT NULL,
  PRIMARY KEY (account_id, branch_id, department_id, project_id)
) WITHOUT ROWID;

-- What the journal's debits add up to, reversals left out: every posting that
-- is not a reversal keeps this at most half the safe range, so the debits of
-- every entry and its reversal together stay inside it. Every total a report
-- takes of lines or balances is no larger than those debits, so no report of a
-- stored journal can leave the safe range, and every entry can still be
-- reversed. A conflict entry undoes a reversal: it counts as the entry again.
CREATE TABLE journal_volume (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  debits INTEGER NOT NULL CHECK (typeof(debits) = 'integer' AND debits >= 0)
);

CREATE TRIGGER entries_immutable_u BEFORE UPDATE ON entries
BEGIN
  SELECT RAISE(ABORT, 'journal entries are immutable');
END;
CREATE TRIGGER entries_immutable_d BEFORE DELETE ON entries
BEGIN
  SELECT RAISE(ABORT, 'journal entries are immutable');
END;
CREATE TRIGGER lines_immutable_u BEFORE UPDATE ON entry_lines
BEGIN
  SELECT RAISE(ABORT, 'journal lines are immutable');
END;
CREATE TRIGGER lines_immutable_d BEFORE DELETE ON entry_lines
BEGIN
  SELECT RAISE(ABORT, 'journal lines are immutable');
END;
CREATE TRIGGER entry_vat_immutable_u BEFORE UPDATE ON entry_vat
BEGIN
  SELECT RAISE(ABORT, 'journal lines are immutable');
END;
CREATE TRIGGER entry_vat_immutable_d BEFORE DELETE ON entry_vat
BEGIN
  SELECT RAISE(ABORT, 'journal lines are immutable');
END;

CREATE TRIGGER entry_lines_entry_date BEFORE INSERT ON entry_lines
WHEN NEW.entry_date IS NOT NULL
  AND NEW.entry_date IS NOT (SELECT date FROM entries WHERE id = NEW.entry_id)
BEGIN
  SELECT RAISE(ABORT, 'A line with a contact carries its entry''s date');
END;

CREATE TRIGGER entry_lines_dims_kind BEFORE INSERT ON entry_lines
WHEN (NEW.branch_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM dimensions WHERE id = NEW.branch_id AND kind = 'branch'))
  OR (NEW.department_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM dimensions WHERE id = NEW.department_id AND kind = 'department'))
  OR (NEW.project_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM dimensions WHERE id = NEW.project_id AND kind = 'project'))
BEGIN
  SELECT RAISE(ABORT, 'Choose each branch, department and project from its own list');
END;

CREATE TRIGGER entry_lines_volume AFTER INSERT ON entry_lines
WHEN NEW.amount > 0
  AND (SELECT reverses_id IS NULL OR source = 'conflict' FROM entries WHERE id = NEW.entry_id)
BEGIN
  INSERT INTO journal_volume(singleton, debits) VALUES (1, NEW.amount)
  ON CONFLICT(singleton) DO UPDATE SET debits = debits + excluded.debits;
END;

CREATE TRIGGER entry_lines_balance AFTER INSERT ON entry_lines
BEGIN
  INSERT INTO account_daily(account_id, date, signed, credits)
  VALUES (NEW.account_id, (SELECT date FROM entries WHERE id = NEW.entry_id), NEW.amount,
          min(NEW.amount, 0))
  ON CONFLICT(account_id, date) DO UPDATE SET signed = signed + excluded.signed,
                                              credits = credits + excluded.credits;
END;

CREATE TRIGGER entry_lines_dims_balance AFTER INSERT ON entry_lines
BEGIN
  INSERT INTO account_daily_dims(account_id, date, branch_id, department_id, project_id, signed)
  VALUES (NEW.account_id, (SELECT date FROM entries WHERE id = NEW.entry_id),
          COALESCE(NEW.branch_id, ''), COALESCE(NEW.department_id, ''),
          COALESCE(NEW.project_id, ''), NEW.amount)
  ON CONFLICT(account_id, date, branch_id, department_id, project_id)
  DO UPDATE SET signed = signed + excluded.signed;
END;

CREATE TRIGGER entry_lines_month_end AFTER INSERT ON entry_lines
BEGIN
  INSERT INTO account_month_end(account_id, month, running)
  SELECT NEW.account_id, m.month,
         NEW.amount + coalesce((SELECT p.running FROM account_month_end p
                                WHERE p.account_id = NEW.account_id AND p.month < m.month
                                ORDER BY p.month DESC LIMIT 1), 0)
  FROM (SELECT substr(date, 1, 7) AS month FROM entries WHERE id = NEW.entry_id) m WHERE 1
  ON CONFLICT(account_id, month) DO UPDATE SET running = running + NEW.amount;
  UPDATE account_month_end SET running = running + NEW.amount
  WHERE account_id = NEW.account_id
    AND month > (SELECT substr(date, 1, 7) FROM entries WHERE id = NEW.entry_id);
END;

CREATE TRIGGER entry_lines_dims_month_end AFTER INSERT ON entry_lines
BEGIN
  INSERT INTO account_combinations(account_id, branch_id, department_id, project_id,
                                   first_month, last_month)
  SELECT NEW.account_id, COALESCE(NEW.branch_id, ''), COALESCE(NEW.department_id, ''),
         COALESCE(NEW.project_id, ''), m.month, m.month
  FROM (SELECT substr(date, 1, 7) AS month FROM entries WHERE id = NEW.entry_id) m WHERE 1
  ON CONFLICT(account_id, branch_id, department_id, project_id)
  DO UPDATE SET first_month = min(first_month, excluded.first_month),
                last_month = max(last_month, excluded.last_month)
  WHERE excluded.first_month < first_month OR excluded.last_month > last_month;
  INSERT INTO account_month_end_dims(account_id, branch_id, department_id, project_id, month,
                                     running)
  SELECT NEW.account_id, COALESCE(NEW.branch_id, ''), COALESCE(NEW.department_id, ''),
         COALESCE(NEW.project_id, ''), m.month,
         NEW.amount + coalesce((SELECT p.running FROM account_month_end_dims p
                                WHERE p.account_id = NEW.account_id
                                  AND p.branch_id = COALESCE(NEW.branch_id, '')
                                  AND p.department_id = COALESCE(NEW.department_id, '')
                                  AND p.project_id = COALESCE(NEW.project_id, '')
                                  AND p.month < m.month
                                ORDER BY p.month DESC LIMIT 1), 0)
  FROM (SELECT substr(date, 1, 7) AS month FROM entries WHERE id = NEW.entry_id) m WHERE 1
  ON CONFLICT(account_id, branch_id, department_id, project_id, month)
  DO UPDATE SET running = running + NEW.amount;
  UPDATE account_month_end_dims SET running = running + NEW.amount
  WHERE account_id = NEW.account_id AND branch_id = COALESCE(NEW.branch_id, '')
    AND department_id = COALESCE(NEW.department_id, '')
    AND project_id = COALESCE(NEW.project_id, '')
    AND month > (SELECT substr(date, 1, 7) FROM entries WHERE id = NEW.entry_id);
END;

-- A statement pair per kind: one insert and one update over the three kinds
-- measured no cheaper on a posting in its month and dearer on a back-dated one,
-- whose update then gathers the three keys' later rows before writing them.
-- Most lines carry no tag of a kind: those keep no row by tag, and the
-- unassigned share is the account's balance less its tagged ones.
CREATE TRIGGER entry_lines_branch_month_end AFTER INSERT ON entry_lines
WHEN NEW.branch_id IS NOT NULL
BEGIN
  INSERT INTO account_month_end_tags(account_id, kind, dimension_id, month, running)
  SELECT NEW.account_id, 'branch', NEW.branch_id, m.month,
         NEW.amount + coalesce((SELECT p.running FROM account_month_end_tags p
                                WHERE p.account_id = NEW.account_id AND p.kind = 'branch'
                                  AND p.dimension_id = NEW.branch_id AND p.month < m.month
                                ORDER BY p.month DESC LIMIT 1), 0)
  FROM (SELECT substr(date, 1, 7) AS month FROM entries WHERE id = NEW.entry_id) m WHERE 1
  ON CONFLICT(account_id, kind, dimension_id, month) DO UPDATE SET running = running + NEW.amount;
  UPDATE account_month_end_tags SET running = running + NEW.amount
  WHERE account_id = NEW.account_id AND kind = 'branch' AND dimension_id = NEW.branch_id
    AND month > (SELECT substr(date, 1, 7) FROM entries WHERE id = NEW.entry_id);
END;
CREATE TRIGGER entry_lines_department_month_end AFTER INSERT ON entry_lines
WHEN NEW.department_id IS NOT NULL
BEGIN
  INSERT INTO account_month_end_tags(account_id, kind, dimension_id, month, running)
  SELECT NEW.account_id, 'department', NEW.department_id, m.month,
         NEW.amount + coalesce((SELECT p.running FROM account_month_end_tags p
                                WHERE p.account_id = NEW.account_id AND p.kind = 'department'
                                  AND p.dimension_id = NEW.department_id AND p.month < m.month
                                ORDER BY p.month DESC LIMIT 1), 0)
  FROM (SELECT substr(date, 1, 7) AS month FROM entries WHERE id = NEW.entry_id) m WHERE 1
  ON CONFLICT(account_id, kind, dimension_id, month) DO UPDATE SET running = running + NEW.amount;
  UPDATE account_month_end_tags SET running = running + NEW.amount
  WHERE account_id = NEW.account_id AND kind = 'department' AND dimension_id = NEW.department_id
    AND month > (SELECT substr(date, 1, 7) FROM entries WHERE id = NEW.entry_id);
END;
CREATE TRIGGER entry_lines_project_month_end AFTER INSERT ON entry_lines
WHEN NEW.project_id IS NOT NULL
BEGIN
  INSERT INTO account_month_end_tags(account_id, kind, dimension_id, month, running)
  SELECT NEW.account_id, 'project', NEW.project_id, m.month,
         NEW.amount + coalesce((SELECT p.running FROM account_month_end_tags p
                                WHERE p.account_id = NEW.account_id AND p.kind = 'project'
                                  AND p.dimension_id = NEW.project_id AND p.month < m.month
                                ORDER BY p.month DESC LIMIT 1), 0)
  FROM (SELECT substr(date, 1, 7) AS month FROM entries WHERE id = NEW.entry_id) m WHERE 1
  ON CONFLICT(account_id, kind, dimension_id, month) DO UPDATE SET running = running + NEW.amount;
  UPDATE account_month_end_tags SET running = running + NEW.amount
  WHERE account_id = NEW.account_id AND kind = 'project' AND dimension_id = NEW.project_id
    AND month > (SELECT substr(date, 1, 7) FROM entries WHERE id = NEW.entry_id);
END;

-- How many entries of each day, payroll's aside by source, have a line with
-- no branch, department or project: the count a review of untagged postings
-- gives for a period without visiting each entry, and the days it need look
-- at. The posting counts its entry here as it writes the lines, once, where a
-- trigger on every line cost a batch of postings 3-4 %; an entry's lines are
-- never changed or removed, so a count only grows. verifyChain proves it
-- against the lines like the tables the triggers keep.
CREATE TABLE untagged_entry_days (
  date TEXT PRIMARY KEY,
  entries INTEGER NOT NULL CHECK (entries > 0)
) WITHOUT ROWID;

-- An entry stands until a reversal takes it out. A conflict entry undoes a
-- reversal whose sync claim lost: the reversed entry then falls to the other
-- surviving reversal, or stands again when there is none.
CREATE TRIGGER entries_state AFTER INSERT ON entries
BEGIN
  INSERT INTO entry_state(entry_id, live, reversed_by) VALUES (NEW.id, 1, NULL);
  UPDATE entry_state SET live = 0, reversed_by = NEW.id
  WHERE NEW.reverses_id IS NOT NULL AND entry_id = NEW.reverses_id
    AND (NEW.source = 'conflict' OR reversed_by IS NULL);
  UPDATE entry_state
  SET reversed_by = (SELECT r.id FROM entries r JOIN entry_state rs ON rs.entry_id = r.id
                     WHERE r.reverses_id = entry_state.entry_id AND r.source <> 'conflict'
                       AND rs.live = 1 AND r.id <> NEW.reverses_id
                     ORDER BY r.id LIMIT 1)
  WHERE NEW.source = 'conflict'
    AND entry_id = (SELECT reverses_id FROM entries WHERE id = NEW.reverses_id)
    AND reversed_by = NEW.reverses_id;
  UPDATE entry_state SET live = (reversed_by IS NULL)
  WHERE NEW.source = 'conflict'
    AND entry_id = (SELECT reverses_id FROM entries WHERE id = NEW.reverses_id);
END;

-- Bank categorisation rules; higher priority runs first, newest first among equals.
CREATE TABLE rules (
  id TEXT PRIMARY KEY,
  priority INTEGER NOT NULL,
  match_json TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  label TEXT,
  tax_class TEXT CHECK (tax_class IN ('standard','reduced','zero_rated','exempt','non_vat'))
);

-- Files kept in the book: receipts backing money entries, and people files.
CREATE TABLE attachments (
  id TEXT PRIMARY KEY,
  entry_id TEXT REFERENCES entries(id),
  mime TEXT NOT NULL,
  bytes BLOB NOT NULL,
  created_at TEXT NOT NULL,
  scope TEXT NOT NULL DEFAULT 'money' CHECK (scope IN ('money','hr')),
  branch_id TEXT REFERENCES dimensions(id)
);
CREATE INDEX attachments_entry ON attachments(entry_id);
