-- block: bank
-- Lines of imported bank, mobile-money and till statements. A line keeps its
-- amounts and texts as imported; only its review state, its suggested category
-- (and who suggested it) and the entry posted from it change. The statement it
-- came from is named by statement_id without a reference until the statements
-- table lands with statement import.
CREATE TABLE statement_lines (
  id TEXT PRIMARY KEY,
  statement_id TEXT NOT NULL,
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
