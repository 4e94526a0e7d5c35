-- block: budgets
-- Budget versions: one row per version, the whole Budget record as JSON (its
-- monthly lines per account and branch, its status and approval count). The
-- statement is kept as books made before this domain wrote it, so their
-- schema fingerprint still matches.
CREATE TABLE budgets (id TEXT PRIMARY KEY, data TEXT NOT NULL CHECK(json_valid(data)));
