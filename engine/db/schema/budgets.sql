-- block: budgets
-- Budget versions: one row per version, the whole Budget record as JSON (its
-- monthly lines per account and branch, its status and approval count).
CREATE TABLE budgets (id TEXT PRIMARY KEY, data TEXT NOT NULL CHECK(json_valid(data)));
