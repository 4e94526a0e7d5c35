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
