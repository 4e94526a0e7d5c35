-- block: approvals
-- Approvals: the policies that hold documents, one submission per document
-- (replaced on resubmission), the decisions of each step, and the documents the
-- approvals keep of their own until approved: held journals, credit-note and
-- stock-adjustment requests, each with the rows of what approval produced.

CREATE TABLE approval_policies (
  id TEXT PRIMARY KEY,
  doc_kind TEXT NOT NULL,
  min_amount INTEGER NOT NULL CHECK (min_amount BETWEEN 0 AND 9007199254740991),
  branch_id TEXT,
  steps TEXT NOT NULL CHECK (json_valid(steps)),
  allow_self INTEGER NOT NULL CHECK (allow_self IN (0, 1)),
  active INTEGER NOT NULL CHECK (active IN (0, 1))
);

CREATE TABLE approval_submissions (
  id TEXT PRIMARY KEY,
  doc_kind TEXT NOT NULL,
  doc_id TEXT NOT NULL,
  submission_id TEXT NOT NULL,
  policy_json TEXT NOT NULL CHECK (json_valid(policy_json)),
  fingerprint TEXT NOT NULL,
  requester_id TEXT NOT NULL,
  withdrawn INTEGER NOT NULL DEFAULT 0,
  submitted_at TEXT NOT NULL,
  requester_name TEXT,
  UNIQUE (doc_kind, doc_id)
);
CREATE INDEX approval_submissions_inbox
  ON approval_submissions (withdrawn, submitted_at, doc_kind, doc_id);

CREATE TABLE approvals (
  id TEXT PRIMARY KEY,
  doc_kind TEXT NOT NULL,
  doc_id TEXT NOT NULL,
  submission_id TEXT NOT NULL,
  step INTEGER NOT NULL CHECK (step BETWEEN 1 AND 3),
  status TEXT NOT NULL CHECK (status IN ('approved', 'rejected')),
  actor_id TEXT NOT NULL,
  actor_name TEXT NOT NULL,
  at TEXT NOT NULL,
  note TEXT,
  claim_id TEXT NOT NULL
);
CREATE INDEX approvals_document
  ON approvals (doc_kind, doc_id, submission_id, step);

CREATE TABLE approval_journals (
  id TEXT PRIMARY KEY,
  requester_id TEXT NOT NULL,
  draft_json TEXT NOT NULL CHECK (json_valid(draft_json)),
  branch_id TEXT,
  discarded_at TEXT
);

CREATE TABLE approval_journal_postings (
  id TEXT PRIMARY KEY REFERENCES entries(id),
  doc_id TEXT NOT NULL REFERENCES approval_journals(id),
  claim_id TEXT NOT NULL
);
CREATE INDEX approval_journal_postings_doc ON approval_journal_postings (doc_id);

CREATE TABLE credit_note_requests (
  id TEXT PRIMARY KEY,
  invoice_id TEXT NOT NULL REFERENCES invoices(id),
  fiscal INTEGER NOT NULL CHECK (fiscal IN (0, 1)),
  requester_id TEXT NOT NULL,
  input_json TEXT NOT NULL CHECK (json_valid(input_json)),
  total INTEGER NOT NULL CHECK (total > 0 AND total <= 9007199254740991),
  branch_id TEXT,
  created_at TEXT NOT NULL,
  discarded_at TEXT
);
CREATE INDEX credit_note_requests_invoice
  ON credit_note_requests (invoice_id, created_at);

CREATE TABLE credit_note_request_results (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES credit_note_requests(id),
  result_id TEXT NOT NULL,
  claim_id TEXT NOT NULL
);
CREATE INDEX credit_note_request_results_doc ON credit_note_request_results (doc_id);
CREATE INDEX credit_note_request_results_result
  ON credit_note_request_results (result_id);

CREATE TABLE stock_adjustment_requests (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL REFERENCES stock_items(id),
  requester_id TEXT NOT NULL,
  input_json TEXT NOT NULL CHECK (json_valid(input_json)),
  amount INTEGER NOT NULL CHECK (amount >= 0 AND amount <= 9007199254740991),
  branch_id TEXT,
  created_at TEXT NOT NULL,
  discarded_at TEXT
);
CREATE INDEX stock_adjustment_requests_item
  ON stock_adjustment_requests (item_id, created_at);

CREATE TABLE stock_adjustment_results (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES stock_adjustment_requests(id),
  move_id TEXT,
  claim_id TEXT NOT NULL
);
CREATE INDEX stock_adjustment_results_doc ON stock_adjustment_results (doc_id);
CREATE INDEX stock_adjustment_results_move ON stock_adjustment_results (move_id);
