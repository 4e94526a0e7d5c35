-- block: installed extensions
-- Every manifest version ever installed, kept exactly as it was installed.
CREATE TABLE ext_versions (
  ext_id TEXT NOT NULL CHECK (length(ext_id) BETWEEN 3 AND 64),
  version TEXT NOT NULL CHECK (length(version) BETWEEN 1 AND 32),
  manifest_json TEXT NOT NULL CHECK (json_valid(manifest_json) AND length(manifest_json) <= 262144),
  sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
  catalogue INTEGER NOT NULL CHECK (catalogue >= 0),
  added_at TEXT NOT NULL,
  added_by_id TEXT,
  added_by_name TEXT,
  PRIMARY KEY (ext_id, version)
);
CREATE TRIGGER ext_versions_no_update BEFORE UPDATE ON ext_versions
BEGIN
  SELECT RAISE(ABORT, 'An installed manifest is kept as it was; install a new version');
END;
CREATE TRIGGER ext_versions_no_delete BEFORE DELETE ON ext_versions
BEGIN
  SELECT RAISE(ABORT, 'An installed manifest is kept as it was; install a new version');
END;

-- The install history; the install state is replayed from it in (hlc, id) order.
CREATE TABLE ext_install_events (
  id TEXT PRIMARY KEY,
  ext_id TEXT NOT NULL CHECK (length(ext_id) BETWEEN 3 AND 64),
  version TEXT NOT NULL CHECK (length(version) BETWEEN 1 AND 32),
  action TEXT NOT NULL CHECK (action IN ('installed', 'upgraded', 'enabled', 'disabled',
                                         'uninstalled', 'paused', 'resumed')),
  decision_id TEXT,
  detail_json TEXT NOT NULL DEFAULT '{}'
    CHECK (json_valid(detail_json) AND length(detail_json) <= 65536),
  actor_id TEXT,
  actor_name TEXT,
  note TEXT CHECK (note IS NULL OR length(note) <= 2000),
  hlc TEXT NOT NULL
);
CREATE INDEX ext_install_events_ext ON ext_install_events(ext_id, hlc, id);
CREATE TRIGGER ext_install_events_no_update BEFORE UPDATE ON ext_install_events
BEGIN
  SELECT RAISE(ABORT, 'Install history is kept as it was');
END;
CREATE TRIGGER ext_install_events_no_delete BEFORE DELETE ON ext_install_events
BEGIN
  SELECT RAISE(ABORT, 'Install history is kept as it was');
END;

-- The current install state of each extension, rebuilt from its events.
CREATE TABLE ext_installs (
  ext_id TEXT PRIMARY KEY,
  version TEXT NOT NULL,
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  activated_hash TEXT,
  roles_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(roles_json)),
  uninstalled INTEGER NOT NULL DEFAULT 0 CHECK (uninstalled IN (0, 1))
);

-- The values bound to an extension's slots and params.
CREATE TABLE ext_bindings (
  ext_id TEXT NOT NULL CHECK (length(ext_id) BETWEEN 3 AND 64),
  slot_id TEXT NOT NULL CHECK (length(slot_id) BETWEEN 1 AND 64),
  value_json TEXT NOT NULL CHECK (json_valid(value_json) AND length(value_json) <= 4096),
  binding_hash TEXT NOT NULL,
  PRIMARY KEY (ext_id, slot_id)
);

-- block: extension records
-- Every record of every installed list; lists never add tables of their own.
CREATE TABLE xr_records (
  id TEXT PRIMARY KEY,
  ext_id TEXT NOT NULL CHECK (length(ext_id) BETWEEN 3 AND 64),
  type TEXT NOT NULL CHECK (length(type) BETWEEN 5 AND 128),
  number TEXT CHECK (number IS NULL OR length(number) <= 64),
  input_json TEXT NOT NULL CHECK (json_valid(input_json) AND length(input_json) <= 1048576),
  input_clock_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(input_clock_json)),
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  created_by_id TEXT NOT NULL,
  created_by_name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  discarded INTEGER NOT NULL DEFAULT 0 CHECK (discarded IN (0, 1))
);
CREATE INDEX xr_records_type ON xr_records(type, created_at, id);
CREATE INDEX xr_records_ext ON xr_records(ext_id);
-- The next number of a list is drawn by asking whether it is taken.
CREATE INDEX xr_records_number ON xr_records(type, number);

-- What a record's input and standing history give: rebuilt, never edited.
CREATE TABLE xr_derived (
  record_id TEXT PRIMARY KEY,
  state TEXT,
  data_json TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data_json)),
  updated_at TEXT NOT NULL
);
-- A list narrowed to one stage reads the records in it, not the whole list.
CREATE INDEX xr_derived_state ON xr_derived(state);

CREATE TABLE xr_lines (
  id TEXT PRIMARY KEY,
  record_id TEXT NOT NULL,
  idx INTEGER NOT NULL CHECK (idx >= 0),
  input_json TEXT NOT NULL CHECK (json_valid(input_json))
);
CREATE INDEX xr_lines_record ON xr_lines(record_id, idx);

-- The state history; a record's state is the replay of its standing rows.
CREATE TABLE xr_transitions (
  id TEXT PRIMARY KEY,
  record_id TEXT NOT NULL,
  from_state TEXT NOT NULL,
  action TEXT NOT NULL CHECK (length(action) BETWEEN 1 AND 64),
  to_state TEXT NOT NULL,
  note TEXT CHECK (note IS NULL OR length(note) <= 2000),
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  via TEXT,
  decision_id TEXT,
  run_id TEXT,
  hlc TEXT NOT NULL,
  claim_id TEXT
);
CREATE INDEX xr_transitions_record ON xr_transitions(record_id, hlc, id);
CREATE TRIGGER xr_transitions_kept_u BEFORE UPDATE ON xr_transitions
BEGIN
  SELECT RAISE(ABORT, 'Record history is kept as it was');
END;
CREATE TRIGGER xr_transitions_kept_d BEFORE DELETE ON xr_transitions
BEGIN
  SELECT RAISE(ABORT, 'Record history is kept as it was');
END;

CREATE TABLE xr_links (
  record_id TEXT NOT NULL,
  field TEXT NOT NULL,
  target_kind TEXT NOT NULL,
  target_id TEXT NOT NULL,
  PRIMARY KEY (record_id, field, target_id)
);
CREATE INDEX xr_links_target ON xr_links(target_kind, target_id);

-- Unique values held by live records; the row id is derived from the value, so
-- equal values of one field meet on one row on every device.
CREATE TABLE xr_unique (
  id TEXT PRIMARY KEY,
  ext_id TEXT NOT NULL,
  type TEXT NOT NULL,
  field TEXT NOT NULL,
  value_norm TEXT NOT NULL,
  record_id TEXT NOT NULL
);
CREATE INDEX xr_unique_record ON xr_unique(record_id);

CREATE TABLE xr_index (
  record_id TEXT NOT NULL,
  field TEXT NOT NULL,
  v_text TEXT,
  v_num INTEGER,
  PRIMARY KEY (record_id, field)
);
CREATE INDEX xr_index_text ON xr_index(field, v_text);
CREATE INDEX xr_index_num ON xr_index(field, v_num);
