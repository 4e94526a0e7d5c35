-- block: hr
-- The business's HR settings: one row at most, absent until the first save or
-- seeding (readers use the defaults until then). The whole record is one JSON
-- document, replaced on every save.
CREATE TABLE hr_settings (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  data_json TEXT NOT NULL CHECK (json_valid(data_json))
);
