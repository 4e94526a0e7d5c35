-- block: payroll
-- One row per employee. The person's pay record is the EmployeeInput document in
-- data_json, shared with HR; the columns copy what must be unique or joined.
CREATE TABLE employees (
  user_id TEXT UNIQUE CHECK (user_id IS NULL OR length(user_id) BETWEEN 1 AND 128),
  manager_id TEXT REFERENCES employees(id) CHECK (manager_id IS NULL OR manager_id <> id),
  staff_number TEXT UNIQUE CHECK (staff_number IS NULL OR length(staff_number) BETWEEN 1 AND 30),
  -- per top-level key of data_json, the stamp of its last edit, so offline edits
  -- of different keys merge
  data_clock_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data_clock_json)),
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX employees_active_frequency
  ON employees (json_extract(data_json, '$.active'), json_extract(data_json, '$.frequency'));
CREATE INDEX employees_name ON employees (json_extract(data_json, '$.name') COLLATE NOCASE);

-- The book's own pay item definitions; the built-ins are made in code and a
-- saved row with a built-in's id takes its place.
CREATE TABLE payroll_pay_items (
  id TEXT PRIMARY KEY,
  data_json TEXT NOT NULL CHECK (json_valid(data_json))
);

-- A pay run: one pay of a group of employees for a period, with the payroll
-- settings it was created with. Once recorded (with a posting entry, or of
-- nil with none) it only changes status (never back to draft) and may be
-- reversed once.
CREATE TABLE payroll_runs (
  id TEXT PRIMARY KEY,
  period TEXT NOT NULL,
  frequency TEXT NOT NULL CHECK (frequency IN ('monthly', 'weekly', 'daily', 'adHoc')),
  pay_date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('regular', 'oneOff')),
  status TEXT NOT NULL CHECK (status IN ('draft', 'approved', 'paid', 'discarded')),
  totals_json TEXT NOT NULL CHECK (json_valid(totals_json)),
  settings_json TEXT NOT NULL CHECK (json_valid(settings_json)),
  business_name TEXT NOT NULL,
  business_pin TEXT,
  entry_id TEXT REFERENCES entries(id),
  approved_at TEXT,
  reversal_entry_id TEXT REFERENCES entries(id),
  copied_from TEXT REFERENCES payroll_runs(id),
  created_at TEXT NOT NULL,
  period_start TEXT NOT NULL,
  period_end TEXT NOT NULL,
  requester_id TEXT NOT NULL DEFAULT 'device-owner',
  prepared_by TEXT,
  prepared_at TEXT,
  prepared_hash TEXT,
  approved_by TEXT,
  shortfall_note TEXT
);
CREATE INDEX payroll_runs_period ON payroll_runs (period, pay_date);
-- The runs that reach into a span of days (a leaver's final period, read on
-- every read of a settled exit) are found from it, where every run the book
-- ever made was walked; the first day rides along so only those rows are read.
CREATE INDEX payroll_runs_span ON payroll_runs (period_end, period_start);
-- A run is history once recorded: with its entry, or, where every account
-- netted to nil, with none (its status and approval time mark it, as the
-- run's loader reads it, reversed or lost since or not). Only its status moves
-- on (paid, or discarded as its reversal or a lost claim leaves a run of nil).
CREATE TRIGGER payroll_runs_signed_u BEFORE UPDATE ON payroll_runs
WHEN (OLD.entry_id IS NOT NULL OR (OLD.approved_at IS NOT NULL AND OLD.status <> 'draft')) AND (
  NEW.entry_id IS NOT OLD.entry_id OR NEW.period IS NOT OLD.period
  OR NEW.frequency IS NOT OLD.frequency OR NEW.pay_date IS NOT OLD.pay_date
  OR NEW.kind IS NOT OLD.kind OR NEW.totals_json IS NOT OLD.totals_json
  OR NEW.settings_json IS NOT OLD.settings_json OR NEW.business_name IS NOT OLD.business_name
  OR NEW.business_pin IS NOT OLD.business_pin OR NEW.approved_at IS NOT OLD.approved_at
  OR NEW.approved_by IS NOT OLD.approved_by OR NEW.period_start IS NOT OLD.period_start
  OR NEW.period_end IS NOT OLD.period_end OR NEW.prepared_by IS NOT OLD.prepared_by
  OR NEW.prepared_at IS NOT OLD.prepared_at OR NEW.prepared_hash IS NOT OLD.prepared_hash
  OR NEW.shortfall_note IS NOT OLD.shortfall_note OR NEW.status = 'draft'
  OR (OLD.reversal_entry_id IS NOT NULL AND NEW.reversal_entry_id IS NOT OLD.reversal_entry_id
      AND NEW.reversal_entry_id IS NOT (SELECT s.reversed_by FROM entry_state s
                                        WHERE s.entry_id = OLD.entry_id)))
BEGIN
  SELECT RAISE(ABORT, 'Reverse the payroll run to change it');
END;
CREATE TRIGGER payroll_runs_signed_d BEFORE DELETE ON payroll_runs
WHEN OLD.entry_id IS NOT NULL OR (OLD.approved_at IS NOT NULL AND OLD.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'Payroll history is permanent');
END;

-- One employee's pay in one run; the whole PayrollLine record is data_json. A
-- line taken out of its run keeps its row with removed_at set.
CREATE TABLE payroll_lines (
  branch_id TEXT REFERENCES dimensions(id),
  department_id TEXT REFERENCES dimensions(id),
  project_id TEXT REFERENCES dimensions(id),
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES payroll_runs(id),
  employee_id TEXT NOT NULL REFERENCES employees(id),
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  removed_at TEXT,
  UNIQUE (run_id, employee_id)
);
CREATE INDEX payroll_lines_employee ON payroll_lines (employee_id, run_id);
CREATE TRIGGER payroll_lines_signed_u BEFORE UPDATE ON payroll_lines
WHEN EXISTS (SELECT 1 FROM payroll_runs r WHERE r.id = OLD.run_id AND (r.entry_id IS NOT NULL
             OR (r.approved_at IS NOT NULL AND r.status <> 'draft'))) AND (
  NEW.branch_id IS NOT OLD.branch_id OR NEW.department_id IS NOT OLD.department_id
  OR NEW.project_id IS NOT OLD.project_id OR NEW.data_json IS NOT OLD.data_json
  OR NEW.run_id IS NOT OLD.run_id OR NEW.employee_id IS NOT OLD.employee_id)
BEGIN
  SELECT RAISE(ABORT, 'Reverse the payroll run to change it');
END;
CREATE TRIGGER payroll_lines_signed_d BEFORE DELETE ON payroll_lines
WHEN EXISTS (SELECT 1 FROM payroll_runs r WHERE r.id = OLD.run_id AND (r.entry_id IS NOT NULL
             OR (r.approved_at IS NOT NULL AND r.status <> 'draft')))
BEGIN
  SELECT RAISE(ABORT, 'Reverse the payroll run to change it');
END;

-- Two devices that reverse one run apart each post a reversal; once the losing
-- reversal is undone, its entry's standing reversal is the survivor, and the
-- run names that one on every device, whichever order the two arrived in. A
-- reversal id changes only to the one the run's entry stands reversed by.
CREATE TRIGGER payroll_runs_follow_reversal AFTER UPDATE OF reversed_by ON entry_state
WHEN NEW.reversed_by IS NOT NULL
  AND (SELECT source FROM entries WHERE id = NEW.reversed_by) <> 'conflict'
BEGIN
  UPDATE payroll_runs SET reversal_entry_id = NEW.reversed_by
  WHERE entry_id = NEW.entry_id AND reversal_entry_id IS NOT NULL
    AND reversal_entry_id IS NOT NEW.reversed_by
    AND (SELECT live FROM entry_state WHERE entry_id = payroll_runs.reversal_entry_id) = 0;
END;

-- block: payroll_payments
-- One amount paid against one debt of a recorded run; history, never deleted.
-- Undoing a payment sets its reversal entry once.
CREATE TABLE payroll_payments (
  dimensions_json TEXT NOT NULL CHECK (json_valid(dimensions_json)),
  id TEXT PRIMARY KEY,
  run_id TEXT NOT NULL REFERENCES payroll_runs(id),
  employee_id TEXT REFERENCES employees(id),
  liability TEXT,
  amount INTEGER NOT NULL CHECK (amount > 0 AND amount <= 9007199254740991),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  reversal_entry_id TEXT REFERENCES entries(id),
  data_json TEXT NOT NULL CHECK (json_valid(data_json))
);
CREATE INDEX payroll_payments_run ON payroll_payments (run_id, employee_id, liability);
CREATE TRIGGER payroll_payments_immutable_u BEFORE UPDATE ON payroll_payments
WHEN NEW.dimensions_json IS NOT OLD.dimensions_json OR NEW.id IS NOT OLD.id
  OR NEW.run_id IS NOT OLD.run_id OR NEW.employee_id IS NOT OLD.employee_id
  OR NEW.liability IS NOT OLD.liability OR NEW.amount IS NOT OLD.amount
  OR NEW.entry_id IS NOT OLD.entry_id OR NEW.data_json IS NOT OLD.data_json
  OR (OLD.reversal_entry_id IS NOT NULL AND NEW.reversal_entry_id IS NOT OLD.reversal_entry_id)
BEGIN
  SELECT RAISE(ABORT, 'Reverse the payment to correct it');
END;
CREATE TRIGGER payroll_payments_immutable_d BEFORE DELETE ON payroll_payments
BEGIN
  SELECT RAISE(ABORT, 'Payment history is permanent');
END;

-- block: payroll_advances
-- One salary advance paid to an employee, recovered from later runs; history,
-- never deleted. Undoing an advance sets its reversal entry once.
CREATE TABLE payroll_advances (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  amount INTEGER NOT NULL CHECK (amount > 0 AND amount <= 9007199254740991),
  entry_id TEXT NOT NULL REFERENCES entries(id),
  reversal_entry_id TEXT REFERENCES entries(id),
  data_json TEXT NOT NULL CHECK (json_valid(data_json))
);
CREATE INDEX payroll_advances_employee ON payroll_advances (employee_id);
CREATE TRIGGER payroll_advances_immutable_u BEFORE UPDATE ON payroll_advances
WHEN NEW.id IS NOT OLD.id OR NEW.employee_id IS NOT OLD.employee_id
  OR NEW.amount IS NOT OLD.amount OR NEW.entry_id IS NOT OLD.entry_id
  OR NEW.data_json IS NOT OLD.data_json
  OR (OLD.reversal_entry_id IS NOT NULL AND NEW.reversal_entry_id IS NOT OLD.reversal_entry_id
      AND NEW.reversal_entry_id IS NOT (SELECT s.reversed_by FROM entry_state s
                                        WHERE s.entry_id = OLD.entry_id))
BEGIN
  SELECT RAISE(ABORT, 'Reverse the advance to correct it');
END;
CREATE TRIGGER payroll_advances_immutable_d BEFORE DELETE ON payroll_advances
BEGIN
  SELECT RAISE(ABORT, 'Advance history is permanent');
END;
-- An advance taken back on two devices apart follows its entry's standing
-- reversal, as a run does.
CREATE TRIGGER payroll_advances_follow_reversal AFTER UPDATE OF reversed_by ON entry_state
WHEN NEW.reversed_by IS NOT NULL
  AND (SELECT source FROM entries WHERE id = NEW.reversed_by) <> 'conflict'
BEGIN
  UPDATE payroll_advances SET reversal_entry_id = NEW.reversed_by
  WHERE entry_id = NEW.entry_id AND reversal_entry_id IS NOT NULL
    AND reversal_entry_id IS NOT NEW.reversed_by
    AND (SELECT live FROM entry_state WHERE entry_id = payroll_advances.reversal_entry_id) = 0;
END;
-- block: pay_detail_changes
-- New bank or M-PESA details of an employee, open until a second person
-- confirms them; the payment files hold the employee's pay while one is open.
-- Confirmed rows are kept.
CREATE TABLE pay_detail_changes (
  id TEXT PRIMARY KEY,
  employee_id TEXT NOT NULL REFERENCES employees(id),
  source TEXT NOT NULL CHECK (source IN ('hr', 'self_service', 'import')),
  changed_by TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  confirmed_by TEXT,
  confirmed_at TEXT,
  note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 1000)
);
CREATE INDEX pay_detail_changes_open ON pay_detail_changes (employee_id, confirmed_at);
