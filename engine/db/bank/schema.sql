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
