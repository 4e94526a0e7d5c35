-- block: sales
-- Wrong-PIN counters of the till, per guard scope, kept on the device the PINs
-- were typed on.
CREATE TABLE pos_pin_guard (
  scope TEXT PRIMARY KEY CHECK (length(scope) BETWEEN 1 AND 200),
  failures INTEGER NOT NULL DEFAULT 0 CHECK (failures >= 0),
  locked_until TEXT
);
