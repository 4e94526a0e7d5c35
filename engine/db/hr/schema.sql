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
-- Whether an event stands is asked of every event a pay history reads: without
-- this, each asking walks every event of the book.
CREATE INDEX employee_events_reversed ON employee_events (reverses_id);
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
    'health','cases','pay')),
  expires_on TEXT CHECK (expires_on IS NULL OR expires_on GLOB
    '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  employee_visible INTEGER NOT NULL CHECK (employee_visible IN (0,1)),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0,1)),
  created_at TEXT NOT NULL
);

-- Every change of an asset's custody, oldest first; the last recorded names
-- who holds it now (the asset keeps only whom it was registered to). A wrong
-- handover is put right by recording another.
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

-- Compliance records: employer-level cover and registrations, from the first
-- employee. None is ever deleted; one that no longer applies is archived.
CREATE TABLE hr_compliance_records (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('wiba', 'doshs_registration', 'other')),
  provider TEXT,
  number TEXT,
  starts_on TEXT
    CHECK (starts_on IS NULL OR starts_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  expires_on TEXT
    CHECK (expires_on IS NULL OR expires_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  attachment_id TEXT REFERENCES attachments(id),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL
);

-- ---- Employment contracts ----------------------------------------------------
-- One row per version of an employee's written contract. A draft may change
-- freely; once issued a version's terms are permanent and its status only moves
-- forward, so what the employee was given can always be shown again.
CREATE TABLE employee_contracts (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  version INTEGER NOT NULL CHECK (version >= 1),
  kind TEXT NOT NULL CHECK (kind IN ('permanent', 'fixed_term', 'casual', 'part_time', 'intern',
                                     'apprentice', 'probationary')),
  start_date TEXT NOT NULL
    CHECK (start_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  end_date TEXT CHECK (end_date IS NULL OR end_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  probation_months INTEGER CHECK (probation_months IS NULL OR probation_months BETWEEN 0 AND 12),
  notice_days INTEGER CHECK (notice_days IS NULL OR notice_days BETWEEN 0 AND 365),
  particulars_json TEXT NOT NULL CHECK (json_valid(particulars_json)),
  status TEXT NOT NULL CHECK (status IN ('draft', 'issued', 'signed', 'superseded')),
  issued_at TEXT,
  signed_at TEXT,
  signed_attachment_id TEXT REFERENCES attachments(id),
  employee_ack_at TEXT,
  ack_method TEXT CHECK (ack_method IS NULL OR ack_method IN ('self', 'recorded_by_hr')),
  created_at TEXT NOT NULL,
  UNIQUE (employee_id, version)
);
CREATE TRIGGER employee_contracts_kept_u BEFORE UPDATE ON employee_contracts
WHEN OLD.status <> 'draft' AND (NEW.id IS NOT OLD.id OR NEW.employee_id IS NOT OLD.employee_id
  OR NEW.version IS NOT OLD.version OR NEW.kind IS NOT OLD.kind
  OR NEW.start_date IS NOT OLD.start_date OR NEW.end_date IS NOT OLD.end_date
  OR NEW.probation_months IS NOT OLD.probation_months OR NEW.notice_days IS NOT OLD.notice_days
  OR NEW.particulars_json IS NOT OLD.particulars_json OR NEW.issued_at IS NOT OLD.issued_at
  OR NEW.created_at IS NOT OLD.created_at)
BEGIN
  SELECT RAISE(ABORT, 'Issued contracts are permanent. Create a new version.');
END;
CREATE TRIGGER employee_contracts_kept_d BEFORE DELETE ON employee_contracts
WHEN OLD.status <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'Issued contracts are permanent. Create a new version.');
END;
CREATE TRIGGER employee_contracts_status BEFORE UPDATE OF status ON employee_contracts
WHEN OLD.status <> 'draft' AND NEW.status IS NOT OLD.status
  AND NOT (OLD.status = 'issued' AND NEW.status IN ('signed', 'superseded'))
  AND NOT (OLD.status = 'signed' AND NEW.status = 'superseded')
BEGIN
  SELECT RAISE(ABORT, 'An issued contract cannot return to draft.');
END;
-- Onboarding and offboarding checklists: one row per template version. A used
-- version is permanent (only archived may change), so tasks started from it
-- keep pointing at what they were made from; an edit saves the next version.
CREATE TABLE hr_checklist_templates (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('onboarding', 'offboarding')),
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
  supersedes_id TEXT REFERENCES hr_checklist_templates(id),
  items_json TEXT NOT NULL CHECK (json_valid(items_json)),
  first_used_at TEXT,
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1))
);
-- Its first use only moves earlier: two devices that used it apart keep the
-- earlier of their times.
CREATE TRIGGER hr_checklist_templates_kept_u BEFORE UPDATE ON hr_checklist_templates
WHEN OLD.first_used_at IS NOT NULL AND (
  NEW.id IS NOT OLD.id OR NEW.kind IS NOT OLD.kind OR NEW.name IS NOT OLD.name
  OR NEW.version IS NOT OLD.version OR NEW.supersedes_id IS NOT OLD.supersedes_id
  OR NEW.items_json IS NOT OLD.items_json
  OR (NEW.first_used_at IS NOT OLD.first_used_at AND NOT NEW.first_used_at < OLD.first_used_at))
BEGIN
  SELECT RAISE(ABORT, 'Used checklists are permanent. Create a new version.');
END;
CREATE TRIGGER hr_checklist_templates_kept_d BEFORE DELETE ON hr_checklist_templates
WHEN OLD.first_used_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'Used checklists are permanent. Create a new version.');
END;

-- Checklist items only; reminders are computed, never stored.
CREATE TABLE hr_tasks (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  source TEXT NOT NULL CHECK (source IN ('onboarding', 'offboarding', 'exit')),
  source_id TEXT,
  title TEXT NOT NULL,
  assignee_json TEXT NOT NULL CHECK (json_valid(assignee_json)),
  due_on TEXT CHECK (due_on IS NULL OR due_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  status TEXT NOT NULL CHECK (status IN ('open', 'done', 'skipped')),
  note TEXT NOT NULL DEFAULT '',
  done_by TEXT,
  done_at TEXT,
  created_at TEXT NOT NULL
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

-- Leave types. Pack types have the id "lt:" and the pack key, so every device
-- derives the same one; rows are archived, never deleted, since ledger rows and
-- requests refer to them.
CREATE TABLE leave_types (
  id TEXT PRIMARY KEY,
  pack_key TEXT UNIQUE,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 60),
  unit TEXT NOT NULL CHECK (unit IN ('working_days', 'calendar_days', 'months')),
  entitlement_milli INTEGER NOT NULL CHECK (entitlement_milli BETWEEN 0 AND 366000),
  accrual TEXT NOT NULL CHECK (accrual IN ('monthly', 'upfront', 'none')),
  pay_tiers_json TEXT NOT NULL CHECK (json_valid(pay_tiers_json)),
  eligible_after_months INTEGER NOT NULL DEFAULT 0,
  carry_over_max_milli INTEGER,
  expiry_months INTEGER,
  requires_document INTEGER NOT NULL CHECK (requires_document IN (0, 1)),
  min_notice_days INTEGER NOT NULL DEFAULT 0,
  statutory_min_milli INTEGER NOT NULL DEFAULT 0,
  health_class INTEGER NOT NULL DEFAULT 0 CHECK (health_class IN (0, 1)),
  pauses_accrual INTEGER NOT NULL DEFAULT 0 CHECK (pauses_accrual IN (0, 1)),
  show_type_to_team INTEGER NOT NULL DEFAULT 0 CHECK (show_type_to_team IN (0, 1)),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1))
);
-- Leave requests: one row per request, never deleted (the status moves).
-- `split_json` freezes what the request was counted with at submission (the
-- preview, the leave type, the rest days and the days used before), so later
-- changes to the type or the work pattern leave made requests alone; after
-- approval every change of days goes through the leave ledger.
CREATE TABLE leave_requests (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  type_id TEXT NOT NULL REFERENCES leave_types(id),
  start_date TEXT NOT NULL CHECK (start_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  end_date TEXT NOT NULL CHECK (end_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  half_start INTEGER NOT NULL DEFAULT 0 CHECK (half_start IN (0, 1)),
  half_end INTEGER NOT NULL DEFAULT 0 CHECK (half_end IN (0, 1)),
  actual_end_date TEXT
    CHECK (actual_end_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  expected_return_date TEXT
    CHECK (expected_return_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  days_milli INTEGER NOT NULL CHECK (days_milli >= 0),
  split_json TEXT NOT NULL CHECK (json_valid(split_json)),
  reason TEXT NOT NULL DEFAULT '' CHECK (length(reason) <= 500),
  attachment_id TEXT REFERENCES attachments(id),
  status TEXT NOT NULL
    CHECK (status IN ('draft', 'submitted', 'approved', 'rejected', 'cancelled')),
  override_note TEXT,
  requester_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  CHECK (end_date >= start_date)
);
CREATE INDEX leave_requests_employee_dates ON leave_requests(employee_id, start_date, end_date);

-- The leave ledger: every movement of a leave balance, one row per leave year.
-- Accrual and expiry are worked out from the leave type, never stored; a row is
-- never changed or removed, a correction is another row. `claim_id` is the sync
-- claim of the write that made the row, so a lost claim can be undone by rows
-- every device computes alike.
CREATE TABLE leave_ledger (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  type_id TEXT NOT NULL REFERENCES leave_types(id),
  kind TEXT NOT NULL CHECK (kind IN ('opening', 'taken', 'adjustment', 'forfeit', 'encashment',
                                     'exit_settlement', 'reversal', 'extension')),
  days_milli INTEGER NOT NULL,
  effective_date TEXT NOT NULL,
  leave_year TEXT NOT NULL,
  source_id TEXT,
  reverses_id TEXT REFERENCES leave_ledger(id),
  note TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  claim_id TEXT,
  -- An extension's new expiry date for the days its leave year still holds;
  -- every other kind has none.
  expires_on TEXT CHECK ((kind = 'extension') = (expires_on IS NOT NULL)
    AND (expires_on IS NULL OR expires_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'))
);
CREATE INDEX leave_ledger_employee_type ON leave_ledger(employee_id, type_id, effective_date);
CREATE INDEX leave_ledger_source ON leave_ledger(source_id) WHERE source_id IS NOT NULL;
-- Whether a movement is reversed is asked of each one a reopened exit gives back.
CREATE INDEX leave_ledger_reversed ON leave_ledger(reverses_id) WHERE reverses_id IS NOT NULL;
CREATE TRIGGER leave_ledger_kept_u BEFORE UPDATE ON leave_ledger
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;
CREATE TRIGGER leave_ledger_kept_d BEFORE DELETE ON leave_ledger
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;

-- Attendance: at most one mark per employee and day. The id is worked out from
-- the employee and the date, so two devices marking one day write one row.
CREATE TABLE attendance_days (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  date TEXT NOT NULL
    CHECK (date IS NULL OR date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  status TEXT NOT NULL CHECK (status IN ('present', 'half', 'absent', 'absent_authorised', 'rest',
                                         'holiday', 'leave')),
  hours_milli INTEGER CHECK (hours_milli IS NULL OR hours_milli BETWEEN 0 AND 24000),
  source TEXT NOT NULL CHECK (source IN ('sheet', 'import', 'phone', 'kiosk')),
  note TEXT NOT NULL DEFAULT '',
  recorded_by TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  UNIQUE (employee_id, date)
);

-- Time-clock punches, kept for ever: a wrong punch is corrected on the day.
CREATE TABLE clock_events (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  at TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('in', 'out')),
  source TEXT NOT NULL CHECK (source IN ('phone', 'sheet', 'import')),
  device_id TEXT,
  actor_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX clock_events_employee_at ON clock_events(employee_id, at, id);
CREATE TRIGGER clock_events_kept_u BEFORE UPDATE ON clock_events
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;
CREATE TRIGGER clock_events_kept_d BEFORE DELETE ON clock_events
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;
-- block: attendance (shifts)
-- Shift times are wall-clock minutes in the book's own time zone; an overnight
-- shift ends the next day. Templates are archived, never deleted, and a removed
-- shift stays so staff see it was cancelled.
CREATE TABLE shift_templates (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 60),
  start_minute INTEGER NOT NULL CHECK (start_minute BETWEEN 0 AND 1439),
  end_minute INTEGER NOT NULL CHECK (end_minute BETWEEN 0 AND 1439),
  break_minutes INTEGER NOT NULL DEFAULT 0 CHECK (break_minutes BETWEEN 0 AND 1439),
  overnight INTEGER NOT NULL CHECK (overnight IN (0, 1)),
  colour TEXT NOT NULL
    CHECK (colour IN ('slate', 'blue', 'green', 'amber', 'red', 'violet', 'teal', 'pink')),
  label TEXT NOT NULL DEFAULT '' CHECK (length(label) <= 6),
  branch_id TEXT REFERENCES dimensions(id),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE shifts (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  date TEXT NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  start_minute INTEGER NOT NULL CHECK (start_minute BETWEEN 0 AND 1439),
  end_minute INTEGER NOT NULL CHECK (end_minute BETWEEN 0 AND 1439),
  break_minutes INTEGER NOT NULL DEFAULT 0 CHECK (break_minutes BETWEEN 0 AND 1439),
  overnight INTEGER NOT NULL CHECK (overnight IN (0, 1)),
  template_id TEXT REFERENCES shift_templates(id),
  label TEXT NOT NULL DEFAULT '' CHECK (length(label) <= 6),
  colour TEXT NOT NULL
    CHECK (colour IN ('slate', 'blue', 'green', 'amber', 'red', 'violet', 'teal', 'pink')),
  branch_id TEXT REFERENCES dimensions(id),
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 500),
  status TEXT NOT NULL CHECK (status IN ('active', 'removed')),
  changed_after_publish INTEGER NOT NULL DEFAULT 0 CHECK (changed_after_publish IN (0, 1)),
  changed_at TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_by TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX shifts_date ON shifts(date, employee_id);
CREATE INDEX shifts_employee_date ON shifts(employee_id, date);
-- One row per published rota week and branch key (`*` every branch, `-` the
-- people with no branch, else a branch id); the id is derived from the two, so
-- every device publishing the same week writes the same row.
CREATE TABLE shift_weeks (
  id TEXT PRIMARY KEY,
  week_start TEXT NOT NULL
    CHECK (week_start GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  branch_key TEXT NOT NULL,
  published_at TEXT,
  published_by TEXT
);

-- Overtime claims: extra hours one person worked on one day, the class of the
-- day and the rate they are paid at. `paid` is never written: a claim reads as
-- paid while a live payroll run past draft carries it, so reversing the run is
-- all it takes to make it payable again. `payroll_run_id` stays NULL for the
-- same reason.
CREATE TABLE overtime_claims (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  date TEXT NOT NULL CHECK (date IS NULL OR date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  hours_milli INTEGER NOT NULL CHECK (hours_milli BETWEEN 1 AND 24000),
  class TEXT NOT NULL CHECK (class IN ('weekday', 'rest_day', 'holiday')),
  rate_bps INTEGER NOT NULL,
  status TEXT NOT NULL
    CHECK (status IN ('draft', 'submitted', 'approved', 'rejected', 'cancelled', 'paid')),
  payroll_run_id TEXT,
  note TEXT NOT NULL DEFAULT '',
  requester_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id)
);
-- A person's claims are read for each pay line and each exit's dues: without
-- this, each reading walks every claim of the book.
CREATE INDEX overtime_claims_employee ON overtime_claims (employee_id, date);

-- The claim made from the rota for one person's day of overtime: the id is the
-- digest of the person and the day, so every device keeps one row per day, and
-- a day claimed again after a refusal points the same row at the new claim.
CREATE TABLE shift_overtime_links (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  date TEXT NOT NULL,
  claim_id TEXT NOT NULL REFERENCES overtime_claims(id),
  minutes INTEGER NOT NULL CHECK (minutes > 0),
  created_at TEXT NOT NULL
);
-- Shift swaps: an employee hands a published shift to a colleague of the same
-- branch, for one of the colleague's shifts (a swap) or for nothing (a give-away).
-- The row is never deleted; its status moves. Every answer, decision, withdrawal
-- and cancellation is also a row of shift_swap_decisions under the sync claim of
-- its write, so that a swap decided on two devices apart can be worked out again
-- from the decisions whose claims still stand.
CREATE TABLE shift_swaps (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('swap', 'give_away')),
  shift_id TEXT NOT NULL REFERENCES shifts(id),
  colleague_shift_id TEXT REFERENCES shifts(id),
  requester_employee_id TEXT NOT NULL REFERENCES employees(id),
  colleague_employee_id TEXT NOT NULL REFERENCES employees(id),
  requester_user_id TEXT NOT NULL,
  submitted_by TEXT,
  status TEXT NOT NULL CHECK (status IN ('asked', 'accepted', 'pending_approval', 'approved',
                                         'declined', 'rejected', 'withdrawn', 'cancelled')),
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 500),
  colleague_note TEXT NOT NULL DEFAULT '' CHECK (length(colleague_note) <= 500),
  decision_note TEXT NOT NULL DEFAULT '',
  decided_by TEXT,
  decided_at TEXT,
  branch_id TEXT REFERENCES dimensions(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX shift_swaps_shift ON shift_swaps(shift_id, status);
CREATE INDEX shift_swaps_people ON shift_swaps(requester_employee_id, colleague_employee_id);
CREATE TABLE shift_swap_decisions (
  id TEXT PRIMARY KEY,
  swap_id TEXT NOT NULL REFERENCES shift_swaps(id),
  claim_id TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('accepted', 'declined', 'pending_approval', 'approved',
                                         'rejected', 'withdrawn', 'cancelled')),
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 1000),
  actor_id TEXT NOT NULL,
  at TEXT NOT NULL
);
CREATE INDEX shift_swap_decisions_swap ON shift_swap_decisions(swap_id);

-- Employment letters: an employee's request for a letter confirming their
-- employment, and HR's answer. The wording is stored once, at issue, and every
-- print of the letter is made from it. decided_by is the deciding actor's id;
-- decided_by_name is the name they had then, which is what people are shown.
CREATE TABLE employment_letters (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  user_id TEXT NOT NULL,
  addressee TEXT NOT NULL DEFAULT '' CHECK (length(addressee) <= 200),
  purpose TEXT NOT NULL CHECK (length(purpose) BETWEEN 1 AND 300),
  status TEXT NOT NULL CHECK (status IN ('requested', 'issued', 'declined', 'withdrawn')),
  lines_json TEXT CHECK (lines_json IS NULL OR json_valid(lines_json)),
  issued_on TEXT,
  decided_by TEXT,
  decided_by_name TEXT,
  decided_at TEXT,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE INDEX employment_letters_employee ON employment_letters(employee_id, created_at);

-- Disciplinary and grievance cases: one matter about one employee and its
-- dated trail of steps. The trail is history: a step is never changed or taken
-- back, a correction is a further step.
CREATE TABLE hr_cases (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  kind TEXT NOT NULL CHECK (kind IN ('discipline', 'grievance', 'note')),
  category TEXT NOT NULL CHECK (length(category) BETWEEN 1 AND 120),
  opened_on TEXT NOT NULL CHECK (opened_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  status TEXT NOT NULL CHECK (status IN ('open', 'hearing', 'decided', 'appealed', 'closed')),
  outcome TEXT CHECK (outcome IS NULL OR outcome IN ('no_action', 'verbal_warning',
                                                     'written_warning', 'final_warning',
                                                     'suspension', 'dismissal')),
  warning_expires_on TEXT CHECK (warning_expires_on IS NULL OR warning_expires_on GLOB
                                 '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE hr_case_steps (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES hr_cases(id),
  kind TEXT NOT NULL CHECK (kind IN ('allegation', 'show_cause', 'response', 'hearing',
                                     'decision', 'appeal', 'appeal_decision', 'letter', 'note',
                                     'witness_statement')),
  on_date TEXT NOT NULL CHECK (on_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  attachment_id TEXT REFERENCES attachments(id),
  employee_visible INTEGER NOT NULL CHECK (employee_visible IN (0, 1)),
  actor_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TRIGGER hr_case_steps_kept_u BEFORE UPDATE ON hr_case_steps BEGIN
  SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.');
END;
CREATE TRIGGER hr_case_steps_kept_d BEFORE DELETE ON hr_case_steps BEGIN
  SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.');
END;
-- Performance: review cycles, one review per employee and cycle, and the
-- check-ins of a review. Review status is derived from the columns each side
-- writes, so a self review on one device and a manager review on another merge
-- without a status conflict.
CREATE TABLE perf_cycles (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),
  period_start TEXT NOT NULL CHECK (period_start GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  period_end TEXT NOT NULL CHECK (period_end GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  self_review_due TEXT CHECK (self_review_due IS NULL OR
                              self_review_due GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  manager_review_due TEXT CHECK (manager_review_due IS NULL OR
                                 manager_review_due GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  status TEXT NOT NULL CHECK (status IN ('draft', 'open', 'closed')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE perf_reviews (
  id TEXT PRIMARY KEY,
  cycle_id TEXT NOT NULL REFERENCES perf_cycles(id),
  employee_id TEXT NOT NULL REFERENCES employees(id),
  goals_json TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(goals_json)),
  self_json TEXT CHECK (self_json IS NULL OR json_valid(self_json)),
  self_submitted_at TEXT,
  manager_json TEXT CHECK (manager_json IS NULL OR json_valid(manager_json)),
  manager_rating INTEGER CHECK (manager_rating IS NULL OR manager_rating BETWEEN 1 AND 5),
  manager_by TEXT,
  manager_name TEXT,
  manager_submitted_at TEXT,
  employee_signed_at TEXT,
  employee_sign_comment TEXT,
  manager_signed_at TEXT,
  manager_signed_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX perf_reviews_cycle ON perf_reviews(cycle_id, employee_id);
CREATE INDEX perf_reviews_employee ON perf_reviews(employee_id);
CREATE TABLE perf_checkins (
  id TEXT PRIMARY KEY,
  review_id TEXT NOT NULL REFERENCES perf_reviews(id),
  on_date TEXT NOT NULL CHECK (on_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  note TEXT NOT NULL CHECK (length(trim(note)) BETWEEN 1 AND 2000),
  progress INTEGER CHECK (progress IS NULL OR progress BETWEEN 0 AND 100),
  by_employee INTEGER NOT NULL CHECK (by_employee IN (0, 1)),
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX perf_checkins_review ON perf_checkins(review_id, on_date);
CREATE TRIGGER perf_checkins_kept_u BEFORE UPDATE ON perf_checkins
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;
CREATE TRIGGER perf_checkins_kept_d BEFORE DELETE ON perf_checkins
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Record a reversal instead.'); END;
-- Training: courses, their dated sessions, who was invited and who came, and the
-- certificates people hold. Attendance rows are never deleted: taking someone off
-- a session marks them removed. A certificate issued by a completed session has
-- the id of the session, a colon and the employee; its file, when one is kept, is
-- one of the employee's documents.
CREATE TABLE training_courses (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 120),
  provider TEXT NOT NULL DEFAULT '',
  detail TEXT NOT NULL DEFAULT '',
  validity_months INTEGER CHECK (validity_months IS NULL OR validity_months BETWEEN 1 AND 240),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE training_sessions (
  id TEXT PRIMARY KEY,
  course_id TEXT NOT NULL REFERENCES training_courses(id),
  starts_on TEXT NOT NULL CHECK (starts_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  ends_on TEXT NOT NULL CHECK (ends_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  place TEXT NOT NULL DEFAULT '',
  trainer TEXT NOT NULL DEFAULT '',
  cost INTEGER NOT NULL DEFAULT 0 CHECK (cost >= 0),
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL CHECK (status IN ('planned', 'completed', 'cancelled')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX training_sessions_course ON training_sessions(course_id, starts_on);
CREATE INDEX training_sessions_dates ON training_sessions(starts_on);
CREATE TABLE training_attendance (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES training_sessions(id),
  employee_id TEXT NOT NULL REFERENCES employees(id),
  status TEXT NOT NULL CHECK (status IN ('invited', 'attended', 'absent', 'removed')),
  updated_at TEXT NOT NULL
);
CREATE INDEX training_attendance_session ON training_attendance(session_id);
CREATE INDEX training_attendance_employee ON training_attendance(employee_id);
CREATE TABLE training_certificates (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  course_id TEXT REFERENCES training_courses(id),
  session_id TEXT REFERENCES training_sessions(id),
  title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 120),
  issued_on TEXT NOT NULL CHECK (issued_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  expires_on TEXT
    CHECK (expires_on IS NULL OR expires_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  document_id TEXT REFERENCES employee_documents(id),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX training_certificates_employee ON training_certificates(employee_id, expires_on);
CREATE INDEX training_certificates_expiry ON training_certificates(expires_on) WHERE archived=0;
-- Workplace safety. Incidents: something that happened at work, recorded by HR or
-- reported by an employee (reporter_employee_id), investigated and then closed
-- once its corrective actions are finished. Corrective actions come from an
-- incident, an inspection or a committee meeting (source_id names the row) or
-- stand alone ('other'). The committee's memberships are terms: a person who
-- rejoins gets a new row. Meetings list the memberships that attended.
-- Inspections are walked from checklists and kept as recorded. No row of these
-- tables is ever deleted.
CREATE TABLE safety_incidents (
  id TEXT PRIMARY KEY,
  occurred_on TEXT NOT NULL CHECK (occurred_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  occurred_time TEXT CHECK (occurred_time IS NULL OR occurred_time GLOB '[0-2][0-9]:[0-5][0-9]'),
  location TEXT NOT NULL CHECK (length(trim(location)) BETWEEN 1 AND 200),
  kind TEXT NOT NULL CHECK (kind IN ('injury', 'near_miss', 'illness', 'property_damage',
                                     'dangerous_occurrence', 'other')),
  severity TEXT NOT NULL CHECK (severity IN ('none', 'first_aid', 'lost_time', 'serious', 'fatal')),
  description TEXT NOT NULL CHECK (length(trim(description)) BETWEEN 1 AND 4000),
  employee_id TEXT REFERENCES employees(id),
  person_name TEXT CHECK (person_name IS NULL OR length(person_name) <= 120),
  injury TEXT NOT NULL DEFAULT '' CHECK (length(injury) <= 4000),
  treatment TEXT NOT NULL DEFAULT '' CHECK (length(treatment) <= 4000),
  days_lost INTEGER NOT NULL DEFAULT 0 CHECK (days_lost BETWEEN 0 AND 366),
  witnesses TEXT NOT NULL DEFAULT '' CHECK (length(witnesses) <= 4000),
  authority_notified_on TEXT,
  insurer_notified_on TEXT,
  reported_by_id TEXT NOT NULL,
  reported_by_name TEXT NOT NULL,
  reporter_employee_id TEXT REFERENCES employees(id),
  reported_on TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('reported', 'investigating', 'closed')),
  root_cause TEXT NOT NULL DEFAULT '' CHECK (length(root_cause) <= 4000),
  findings TEXT NOT NULL DEFAULT '' CHECK (length(findings) <= 4000),
  investigator TEXT NOT NULL DEFAULT '' CHECK (length(investigator) <= 120),
  closed_on TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX safety_incidents_date ON safety_incidents(occurred_on);
CREATE INDEX safety_incidents_reporter ON safety_incidents(reporter_employee_id);
CREATE TABLE safety_actions (
  id TEXT PRIMARY KEY,
  source_kind TEXT NOT NULL CHECK (source_kind IN ('incident', 'inspection', 'meeting', 'other')),
  source_id TEXT,
  title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 200),
  owner_employee_id TEXT REFERENCES employees(id),
  due_on TEXT NOT NULL CHECK (due_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  status TEXT NOT NULL CHECK (status IN ('open', 'done', 'cancelled')),
  done_on TEXT,
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 4100),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX safety_actions_source ON safety_actions(source_kind, source_id, status);
CREATE INDEX safety_actions_due ON safety_actions(status, due_on);
CREATE TABLE safety_committee_members (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  role TEXT NOT NULL CHECK (role IN ('chair', 'secretary', 'member')),
  represents TEXT NOT NULL CHECK (represents IN ('management', 'workers')),
  from_on TEXT NOT NULL CHECK (from_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  until_on TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX safety_committee_members_employee ON safety_committee_members(employee_id);
CREATE TABLE safety_meetings (
  id TEXT PRIMARY KEY,
  held_on TEXT NOT NULL CHECK (held_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  attendee_ids_json TEXT NOT NULL CHECK (json_valid(attendee_ids_json)),
  agenda TEXT NOT NULL DEFAULT '' CHECK (length(agenda) <= 4000),
  minutes TEXT NOT NULL DEFAULT '' CHECK (length(minutes) <= 20000),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX safety_meetings_held ON safety_meetings(held_on);
CREATE TABLE safety_inspection_templates (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),
  area TEXT NOT NULL DEFAULT '' CHECK (length(area) <= 120),
  items_json TEXT NOT NULL CHECK (json_valid(items_json)),
  every TEXT NOT NULL CHECK (every IN ('week', 'month', 'quarter', 'year')),
  starts_on TEXT NOT NULL CHECK (starts_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL
);
CREATE TABLE safety_inspections (
  id TEXT PRIMARY KEY,
  template_id TEXT NOT NULL REFERENCES safety_inspection_templates(id),
  done_on TEXT NOT NULL CHECK (done_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  inspector TEXT NOT NULL CHECK (length(trim(inspector)) BETWEEN 1 AND 120),
  results_json TEXT NOT NULL CHECK (json_valid(results_json)),
  findings TEXT NOT NULL DEFAULT '' CHECK (length(findings) <= 4000),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX safety_inspections_template ON safety_inspections(template_id, done_on);
CREATE TRIGGER safety_inspections_kept_u BEFORE UPDATE ON safety_inspections
BEGIN SELECT RAISE(ABORT, 'A completed inspection is kept. Record another inspection instead.'); END;
CREATE TRIGGER safety_inspections_kept_d BEFORE DELETE ON safety_inspections
BEGIN SELECT RAISE(ABORT, 'A completed inspection is kept. Record another inspection instead.'); END;
-- Recruitment: openings, their candidates with the stage history and scorecards,
-- one offer per candidate, and how long a rejected candidate's details are kept.
CREATE TABLE recruitment_settings (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  retention_months INTEGER NOT NULL CHECK (retention_months BETWEEN 1 AND 36)
);
CREATE TABLE job_openings (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 120),
  description TEXT NOT NULL CHECK (length(description) <= 4000),
  headcount INTEGER NOT NULL CHECK (headcount BETWEEN 1 AND 500),
  employment_type TEXT NOT NULL CHECK (employment_type IN ('permanent', 'fixed_term', 'casual',
    'part_time', 'intern', 'apprentice', 'probationary')),
  salary_budget INTEGER CHECK (salary_budget IS NULL
    OR salary_budget BETWEEN 0 AND 9007199254740991),
  closing_on TEXT CHECK (closing_on IS NULL
    OR closing_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  status TEXT NOT NULL CHECK (status IN ('draft', 'pending', 'open', 'rejected', 'closed',
    'filled')),
  requester_id TEXT,
  close_note TEXT NOT NULL DEFAULT '' CHECK (length(close_note) <= 1000),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE candidates (
  id TEXT PRIMARY KEY,
  opening_id TEXT NOT NULL REFERENCES job_openings(id),
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),
  email TEXT CHECK (email IS NULL OR length(email) <= 254),
  phone TEXT CHECK (phone IS NULL OR length(phone) <= 32),
  source TEXT CHECK (source IS NULL OR length(source) <= 120),
  notes TEXT NOT NULL DEFAULT '' CHECK (length(notes) <= 4000),
  cv_attachment_id TEXT REFERENCES attachments(id),
  cv_name TEXT CHECK (cv_name IS NULL OR length(cv_name) <= 200),
  stage TEXT NOT NULL CHECK (stage IN ('applied', 'shortlisted', 'interview', 'offer', 'hired',
    'rejected')),
  stage_on TEXT NOT NULL CHECK (stage_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  rejection_reason TEXT CHECK (rejection_reason IS NULL OR length(rejection_reason) <= 1100),
  rejected_on TEXT CHECK (rejected_on IS NULL
    OR rejected_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  retain_until TEXT CHECK (retain_until IS NULL
    OR retain_until GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  employee_id TEXT REFERENCES employees(id),
  purged_at TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  CHECK (stage <> 'hired' OR employee_id IS NOT NULL),
  CHECK (purged_at IS NULL OR (stage = 'rejected' AND email IS NULL AND phone IS NULL
    AND cv_attachment_id IS NULL))
);
CREATE INDEX candidates_opening ON candidates(opening_id, stage);
CREATE INDEX candidates_retention ON candidates(stage, retain_until) WHERE purged_at IS NULL;
CREATE TABLE candidate_stage_moves (
  id TEXT PRIMARY KEY,
  candidate_id TEXT NOT NULL REFERENCES candidates(id),
  stage TEXT NOT NULL CHECK (stage IN ('applied', 'shortlisted', 'interview', 'offer', 'hired',
    'rejected')),
  on_date TEXT NOT NULL CHECK (on_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX candidate_stage_moves_candidate ON candidate_stage_moves(candidate_id);
CREATE TRIGGER candidate_stage_moves_kept_u BEFORE UPDATE ON candidate_stage_moves
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Move the candidate again instead.'); END;
CREATE TRIGGER candidate_stage_moves_kept_d BEFORE DELETE ON candidate_stage_moves
BEGIN SELECT RAISE(ABORT, 'History cannot be changed. Move the candidate again instead.'); END;
CREATE TABLE interview_scorecards (
  id TEXT PRIMARY KEY,
  candidate_id TEXT NOT NULL REFERENCES candidates(id),
  interviewer TEXT NOT NULL CHECK (length(trim(interviewer)) BETWEEN 1 AND 120),
  interview_on TEXT NOT NULL CHECK (interview_on GLOB
    '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  scores_json TEXT NOT NULL CHECK (json_valid(scores_json)),
  recommendation TEXT NOT NULL CHECK (recommendation IN ('strong_yes', 'yes', 'no',
    'strong_no')),
  notes TEXT NOT NULL CHECK (length(notes) <= 4000),
  actor_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX interview_scorecards_candidate ON interview_scorecards(candidate_id);
CREATE TABLE job_offers (
  candidate_id TEXT PRIMARY KEY REFERENCES candidates(id),
  start_date TEXT NOT NULL CHECK (start_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  contract_kind TEXT NOT NULL CHECK (contract_kind IN ('permanent', 'fixed_term', 'casual',
    'part_time', 'intern', 'apprentice', 'probationary')),
  end_date TEXT CHECK (end_date IS NULL
    OR end_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  probation_months INTEGER CHECK (probation_months IS NULL OR probation_months BETWEEN 0 AND 12),
  notice_days INTEGER CHECK (notice_days IS NULL OR notice_days BETWEEN 0 AND 365),
  salary INTEGER NOT NULL CHECK (salary BETWEEN 1 AND 9007199254740991),
  respond_by TEXT CHECK (respond_by IS NULL
    OR respond_by GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  terms TEXT NOT NULL CHECK (length(terms) <= 4000),
  status TEXT NOT NULL CHECK (status IN ('draft', 'sent', 'accepted', 'declined', 'withdrawn')),
  sent_on TEXT,
  responded_on TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

-- Exits: one row per employee leaving, its rich parts as compact JSON ({} is
-- none in dues_json and payee_json), and its append-only history. A settled
-- exit keeps its terms: it is corrected by reversing its payroll run, which is
-- also the only way back to approved. The first certificate date is permanent.
CREATE TABLE exits (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  reason TEXT NOT NULL CHECK (reason IN ('resignation', 'termination', 'summary_dismissal',
    'redundancy', 'contract_end', 'probation_end', 'poor_performance', 'incapacity',
    'retirement', 'death', 'abandonment', 'mutual')),
  notice_given_on TEXT CHECK (notice_given_on IS NULL
    OR notice_given_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  last_day TEXT NOT NULL CHECK (last_day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  notice_days INTEGER NOT NULL,
  notice_mode TEXT NOT NULL CHECK (notice_mode IN ('worked', 'paid_in_lieu', 'waived',
    'recovered_from_employee', 'none')),
  procedure_json TEXT NOT NULL CHECK (json_valid(procedure_json)),
  dues_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(dues_json)),
  clearance_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(clearance_json)),
  payee_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(payee_json)),
  status TEXT NOT NULL CHECK (status IN ('draft', 'submitted', 'approved', 'settled',
    'cancelled')),
  payroll_run_id TEXT,
  certificate_issued_on TEXT CHECK (certificate_issued_on IS NULL
    OR certificate_issued_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  note TEXT NOT NULL DEFAULT '',
  -- Who started the exit; who sent it for approval is kept apart, since the
  -- approvals ask the submitter.
  created_by TEXT NOT NULL,
  submitted_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id)
);
CREATE TRIGGER exits_kept_u BEFORE UPDATE ON exits
WHEN OLD.status = 'settled' AND (NEW.id IS NOT OLD.id OR NEW.employee_id IS NOT OLD.employee_id
  OR NEW.reason IS NOT OLD.reason OR NEW.notice_given_on IS NOT OLD.notice_given_on
  OR NEW.last_day IS NOT OLD.last_day OR NEW.notice_days IS NOT OLD.notice_days
  OR NEW.notice_mode IS NOT OLD.notice_mode OR NEW.procedure_json IS NOT OLD.procedure_json
  OR NEW.dues_json IS NOT OLD.dues_json OR NEW.clearance_json IS NOT OLD.clearance_json
  OR NEW.payee_json IS NOT OLD.payee_json OR NEW.note IS NOT OLD.note
  OR NEW.created_by IS NOT OLD.created_by OR NEW.created_at IS NOT OLD.created_at
  OR NEW.branch_id IS NOT OLD.branch_id OR NEW.department_id IS NOT OLD.department_id
  OR NEW.project_id IS NOT OLD.project_id)
BEGIN SELECT RAISE(ABORT, 'Reverse the payroll run and exit event to correct a settled exit.'); END;
CREATE TRIGGER exits_kept_d BEFORE DELETE ON exits WHEN OLD.status = 'settled'
BEGIN SELECT RAISE(ABORT, 'Reverse the payroll run and exit event to correct a settled exit.'); END;
CREATE TRIGGER exits_settlement_state_u BEFORE UPDATE ON exits
WHEN OLD.status = 'settled'
  AND (NEW.status IS NOT OLD.status OR NEW.payroll_run_id IS NOT OLD.payroll_run_id)
  AND NOT (NEW.status = 'approved' AND NEW.payroll_run_id IS NULL
    AND EXISTS (SELECT 1 FROM payroll_runs p WHERE p.id = OLD.payroll_run_id
      AND (p.reversal_entry_id IS NOT NULL
        OR (p.entry_id IS NULL AND p.status = 'discarded'))))
BEGIN SELECT RAISE(ABORT, 'Reverse the payroll run before reopening an exit.'); END;
CREATE TRIGGER exits_certificate_kept_u BEFORE UPDATE ON exits
WHEN OLD.certificate_issued_on IS NOT NULL
  AND NEW.certificate_issued_on IS NOT OLD.certificate_issued_on
BEGIN SELECT RAISE(ABORT, 'The certificate issue date is permanent.'); END;
CREATE TABLE exit_actions (
  id TEXT PRIMARY KEY,
  exit_id TEXT NOT NULL REFERENCES exits(id),
  kind TEXT NOT NULL CHECK (kind IN ('approved', 'clearance', 'cancelled', 'certificate',
    'payroll', 'settled', 'leave', 'reopened', 'dues_seen')),
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  claim_id TEXT,
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX exit_actions_exit ON exit_actions(exit_id, kind);
CREATE TRIGGER exit_actions_kept_u BEFORE UPDATE ON exit_actions
BEGIN SELECT RAISE(ABORT, 'Exit history cannot be changed.'); END;
CREATE TRIGGER exit_actions_kept_d BEFORE DELETE ON exit_actions
BEGIN SELECT RAISE(ABORT, 'Exit history cannot be deleted.'); END;
