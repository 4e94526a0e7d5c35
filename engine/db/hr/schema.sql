-- block: hr
-- A login unlinked from an employee: the pair stays, so that an old invitation
-- cannot link that login again; only an explicit link restores it.
CREATE TABLE employee_link_revocations (
  employee_id TEXT NOT NULL REFERENCES employees(id),
  user_id TEXT NOT NULL CHECK (length(user_id) BETWEEN 1 AND 128),
  revoked_at TEXT NOT NULL,
  PRIMARY KEY (employee_id, user_id)
);
CREATE TRIGGER employee_link_revocations_kept_u BEFORE UPDATE ON employee_link_revocations
BEGIN
  SELECT RAISE(ABORT, 'Link revocations are permanent. Link the login explicitly to restore access.');
END;
CREATE TRIGGER employee_link_revocations_kept_d BEFORE DELETE ON employee_link_revocations
BEGIN
  SELECT RAISE(ABORT, 'Link revocations are permanent. Link the login explicitly to restore access.');
END;

-- An invitation HR sent to an employee's address. A signed-in member's claim
-- links the employee only through the employee's latest invitation, once, and
-- only for a login of the invited address.
CREATE TABLE employee_invitations (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  email TEXT NOT NULL CHECK (length(email) BETWEEN 1 AND 256),
  invited_at TEXT NOT NULL,
  invited_by TEXT NOT NULL,
  claimed_at TEXT,
  claimed_by TEXT CHECK (claimed_by IS NULL OR length(claimed_by) BETWEEN 1 AND 128),
  CHECK ((claimed_at IS NULL) = (claimed_by IS NULL))
);
CREATE INDEX employee_invitations_employee ON employee_invitations(employee_id, invited_at, id);
