-- block: hr
-- An employee's employment history: dated events, only ever inserted. A wrong
-- event is cancelled by a reversal row naming it, so every device derives the
-- same state from the same rows.
CREATE TABLE employee_events (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  kind TEXT NOT NULL CHECK (kind IN ('hire', 'probation_confirm', 'probation_extend', 'job',
                                     'pay', 'transfer', 'manager', 'contract', 'status', 'exit',
                                     'rehire', 'reversal')),
  effective_date TEXT NOT NULL
    CHECK (effective_date IS NULL OR effective_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 1000),
  reverses_id TEXT REFERENCES employee_events(id),
  approval_id TEXT,
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  CHECK ((kind = 'reversal') = (reverses_id IS NOT NULL))
);
CREATE INDEX employee_events_emp
  ON employee_events (employee_id, effective_date, created_at, id);
CREATE TRIGGER employee_events_kept_u BEFORE UPDATE ON employee_events
BEGIN
  SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.');
END;
CREATE TRIGGER employee_events_kept_d BEFORE DELETE ON employee_events
BEGIN
  SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.');
END;
-- An employee's documents: each points at a people file (an attachment of scope
-- hr, never linked to an entry) and carries the sensitivity class that decides
-- who may open it. Documents are archived, never deleted.
CREATE TABLE employee_documents (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  kind TEXT NOT NULL CHECK (kind IN ('national_id','passport','kra_pin','nssf','sha','contract',
    'offer_letter','certificate','medical','work_permit','disability','succession','letter',
    'other')),
  title TEXT NOT NULL CHECK (length(title) BETWEEN 1 AND 120),
  attachment_id TEXT NOT NULL REFERENCES attachments(id),
  field_class TEXT NOT NULL CHECK (field_class IN ('general','sensitive_personal','identity',
    'health','cases')),
  expires_on TEXT CHECK (expires_on IS NULL OR expires_on GLOB
    '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  employee_visible INTEGER NOT NULL CHECK (employee_visible IN (0,1)),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0,1)),
  created_at TEXT NOT NULL
);

-- Every change of an asset's custody, oldest first; the asset itself keeps the
-- current custodian. A wrong handover is put right by recording another.
CREATE TABLE asset_handovers (
  id TEXT PRIMARY KEY,
  asset_id TEXT NOT NULL REFERENCES assets(id),
  from_employee_id TEXT REFERENCES employees(id),
  to_employee_id TEXT REFERENCES employees(id),
  on_date TEXT NOT NULL CHECK (on_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  note TEXT NOT NULL CHECK (length(trim(note)) BETWEEN 1 AND 1000),
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX asset_handovers_asset ON asset_handovers(asset_id, on_date, created_at, id);
CREATE TRIGGER asset_handovers_kept_u BEFORE UPDATE ON asset_handovers
BEGIN
  SELECT RAISE(ABORT, 'Record another handover to correct custody.');
END;
CREATE TRIGGER asset_handovers_kept_d BEFORE DELETE ON asset_handovers
BEGIN
  SELECT RAISE(ABORT, 'Asset handover history cannot be deleted.');
END;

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
-- An employment change of kind job, pay, transfer or contract waiting for an
-- employee_change approval; once approved it is applied as an event, named
-- by event_id. `amount` is the yearly size of a pay change, which picked the
-- policy.
CREATE TABLE employee_changes (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  kind TEXT NOT NULL CHECK (kind IN ('job', 'pay', 'transfer', 'contract')),
  effective_date TEXT NOT NULL
    CHECK (effective_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 1000),
  amount INTEGER NOT NULL DEFAULT 0 CHECK (amount BETWEEN 0 AND 9007199254740991),
  status TEXT NOT NULL CHECK (status IN ('pending', 'applied', 'rejected', 'withdrawn')),
  event_id TEXT REFERENCES employee_events(id),
  requester_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);

-- The holidays a business keeps beside its country pack's: the gazetted and
-- company days it adds, and the rows by which it archives or restates a pack
-- holiday (a row replaces the pack's holiday of the same date and name). Two
-- holidays may share a date under different names.
CREATE TABLE holidays (
  date TEXT NOT NULL CHECK (length(date) = 10),
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 200),
  source TEXT NOT NULL CHECK (source IN ('pack', 'gazette', 'company')),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  PRIMARY KEY (date, name)
);

-- Policies staff must be made aware of (s.6 harassment, s.12 disciplinary
-- code, handbook), one row per version. Once issued a row is permanent but for
-- `archived`; a change is a new row naming the one it supersedes.
CREATE TABLE hr_policies (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL
    CHECK (kind IN ('harassment', 'disciplinary', 'handbook', 'safety', 'privacy_notice', 'other')),
  title TEXT NOT NULL,
  version INTEGER NOT NULL,
  supersedes_id TEXT REFERENCES hr_policies(id),
  body_md TEXT,
  attachment_id TEXT REFERENCES attachments(id),
  issued_on TEXT CHECK (issued_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL,
  CHECK (body_md IS NOT NULL OR attachment_id IS NOT NULL)
);
CREATE TRIGGER hr_policies_kept_u BEFORE UPDATE ON hr_policies
WHEN OLD.issued_on IS NOT NULL AND (
  NEW.id IS NOT OLD.id OR NEW.kind IS NOT OLD.kind OR NEW.title IS NOT OLD.title OR
  NEW.version IS NOT OLD.version OR NEW.supersedes_id IS NOT OLD.supersedes_id OR
  NEW.body_md IS NOT OLD.body_md OR NEW.attachment_id IS NOT OLD.attachment_id OR
  NEW.issued_on IS NOT OLD.issued_on OR NEW.created_at IS NOT OLD.created_at)
BEGIN SELECT RAISE(ABORT, 'Issued policies are permanent. Create a new version.'); END;
CREATE TRIGGER hr_policies_kept_d BEFORE DELETE ON hr_policies
WHEN OLD.issued_on IS NOT NULL
BEGIN SELECT RAISE(ABORT, 'Issued policies are permanent. Create a new version.'); END;

-- s.74(1)(a): the record that an employee was made aware of a policy version,
-- by their own acknowledgement or a signed paper copy HR keeps. Append-only.
CREATE TABLE hr_policy_acks (
  policy_id TEXT NOT NULL REFERENCES hr_policies(id),
  version INTEGER NOT NULL,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  acknowledged_at TEXT NOT NULL,
  user_id TEXT,
  method TEXT NOT NULL CHECK (method IN ('self', 'recorded_by_hr')),
  evidence_attachment_id TEXT REFERENCES attachments(id),
  recorded_by TEXT,
  CHECK (method = 'self' OR evidence_attachment_id IS NOT NULL),
  PRIMARY KEY (policy_id, version, employee_id)
);
CREATE TRIGGER hr_policy_acks_kept_u BEFORE UPDATE ON hr_policy_acks
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;
CREATE TRIGGER hr_policy_acks_kept_d BEFORE DELETE ON hr_policy_acks
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;

-- Self-service edits of one's own record, waiting for HR to apply or reject
-- them. `changes_json` is an object of record members to their new values.
CREATE TABLE profile_change_requests (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  user_id TEXT NOT NULL,
  changes_json TEXT NOT NULL CHECK (json_valid(changes_json)),
  status TEXT NOT NULL CHECK (status IN ('pending', 'applied', 'rejected', 'withdrawn')),
  previous_contact_notified_at TEXT,
  decided_by TEXT,
  decided_at TEXT,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
