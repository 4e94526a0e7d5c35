-- block: sales
-- The till's staff: who may work the till, with the Argon2id hash of their PIN
-- (never the PIN). Local to this device like the two tables below: PIN hashes,
-- wrong-PIN counters and who is switched in are never captured for device sync,
-- so they never leave the device (or server) that checks them.
CREATE TABLE staff_pins (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 80),
  till_role TEXT NOT NULL CHECK (till_role IN ('cashier','manager')),
  pin_hash TEXT NOT NULL CHECK (pin_hash GLOB '$argon2id$*' AND length(pin_hash) <= 200),
  active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0,1)),
  updated_at TEXT NOT NULL
);

-- Wrong-PIN counters of the till, per guard scope (a person, or the hand that
-- typed), kept on the device the PINs were typed on.
CREATE TABLE pos_pin_guard (
  scope TEXT PRIMARY KEY CHECK (length(scope) BETWEEN 1 AND 200),
  failures INTEGER NOT NULL DEFAULT 0 CHECK (failures >= 0),
  locked_until TEXT
);

-- Who is switched in: one cashier per till hand (the device itself, or one
-- signed-in member), whatever till name they work under.
CREATE TABLE pos_till_cashier (
  hand TEXT PRIMARY KEY CHECK (length(hand) BETWEEN 1 AND 200),
  till TEXT NOT NULL CHECK (length(till) BETWEEN 1 AND 80),
  staff_id TEXT NOT NULL REFERENCES staff_pins(id),
  since TEXT NOT NULL
);
