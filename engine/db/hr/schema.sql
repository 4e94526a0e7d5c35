-- block: hr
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
