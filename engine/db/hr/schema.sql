-- block: hr
-- Messages the host delivers on the channel a row names (a phone number, an
-- e-mail address, or the members holding the permission in `recipient`). The
-- engine only inserts rows; the host sets sent_at once it has delivered one.
CREATE TABLE hr_notices (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (length(kind) BETWEEN 1 AND 64),
  employee_id TEXT REFERENCES employees(id),
  channel TEXT NOT NULL CHECK (channel IN ('phone', 'email', 'members')),
  recipient TEXT NOT NULL CHECK (length(recipient) BETWEEN 1 AND 256),
  text TEXT NOT NULL CHECK (length(text) BETWEEN 1 AND 1000),
  created_at TEXT NOT NULL,
  sent_at TEXT
);
