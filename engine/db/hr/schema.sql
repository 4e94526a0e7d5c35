-- block: hr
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
