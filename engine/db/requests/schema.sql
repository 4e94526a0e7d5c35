-- block: requests
-- Staff requests: what an employee asks the business for (stock into their
-- custody, a purchase, an expense claim). Only "draft" and "cancelled" are ever
-- written to status; what a reader sees is derived from the approval state and
-- the request's events.
CREATE TABLE requests (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('purchase', 'stock', 'expense')),
  requester_id TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('draft', 'submitted', 'pending_approval', 'approved',
    'fulfilled', 'rejected', 'cancelled')),
  data_json TEXT NOT NULL CHECK (json_valid(data_json)),
  created_at TEXT NOT NULL
);
CREATE INDEX requests_actor ON requests (requester_id, created_at);

-- The input's lines, rewritten whenever the draft is saved.
CREATE TABLE request_lines (
  request_id TEXT NOT NULL REFERENCES requests(id),
  line_no INTEGER NOT NULL,
  item_id TEXT REFERENCES stock_items(id),
  quantity REAL NOT NULL CHECK (quantity > 0),
  estimated_cost INTEGER NOT NULL CHECK (estimated_cost >= 0 AND estimated_cost <= 9007199254740991),
  description TEXT NOT NULL,
  PRIMARY KEY (request_id, line_no)
);

-- What was done to a request after approval, appended and never changed: an
-- undo is an event of its own. Events under a lost claim count nowhere.
CREATE TABLE request_events (
  id TEXT PRIMARY KEY,
  request_id TEXT NOT NULL REFERENCES requests(id),
  kind TEXT NOT NULL,
  claim_id TEXT NOT NULL,
  data_json TEXT NOT NULL CHECK (json_valid(data_json))
);
CREATE INDEX request_events_request ON request_events (request_id);

-- The unreturned stock of a request to be deducted from the employee's pay.
CREATE TABLE request_recoveries (
  request_id TEXT PRIMARY KEY REFERENCES requests(id),
  employee_id TEXT NOT NULL REFERENCES employees(id),
  amount INTEGER NOT NULL CHECK (amount >= 0 AND amount <= 9007199254740991),
  note TEXT NOT NULL,
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1))
);

-- An expense claim to be repaid with the employee's pay.
CREATE TABLE request_reimbursements (
  request_id TEXT PRIMARY KEY REFERENCES requests(id),
  employee_id TEXT NOT NULL REFERENCES employees(id),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  note TEXT NOT NULL
);
