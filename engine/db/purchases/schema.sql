-- block: purchase_orders
-- What the business asks a supplier to deliver. An order never posts: its
-- receipts and bills do. Only draft, pending_approval, approved, sent, closed
-- and cancelled are ever stored; partially_received, received and billed are
-- derived on read from live receipts and bills.
CREATE TABLE purchase_orders (
  requester_id TEXT NOT NULL,
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  date TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('draft', 'pending_approval', 'approved', 'sent',
    'partially_received', 'received', 'billed', 'closed', 'cancelled')),
  input_json TEXT NOT NULL,
  total INTEGER NOT NULL,
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  note TEXT
);
CREATE INDEX purchase_orders_date ON purchase_orders(date, number);
CREATE INDEX purchase_orders_contact ON purchase_orders(contact_id);
CREATE TRIGGER purchase_orders_locked
BEFORE UPDATE OF contact_id, date, input_json, total, branch_id, department_id, project_id
ON purchase_orders
WHEN OLD.status <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'Only a draft purchase order can be edited');
END;
CREATE TRIGGER purchase_orders_kept BEFORE DELETE ON purchase_orders
BEGIN
  SELECT RAISE(ABORT, 'Purchase order history is permanent');
END;

-- block: purchase_order_lines
-- The lines' quantities and prices, for the readers that sum them; every other
-- line field lives in the order's input_json at line_no. A line id is derived
-- from the order and the position, so bills and receipts naming it keep
-- pointing at the same line while a draft is rewritten.
CREATE TABLE purchase_order_lines (
  id TEXT PRIMARY KEY,
  po_id TEXT NOT NULL REFERENCES purchase_orders(id),
  line_no INTEGER NOT NULL,
  quantity REAL NOT NULL CHECK (quantity > 0),
  unit_price INTEGER NOT NULL CHECK (unit_price >= 0),
  branch_id TEXT,
  department_id TEXT,
  project_id TEXT,
  UNIQUE (po_id, line_no)
);
CREATE TRIGGER purchase_order_lines_locked BEFORE UPDATE ON purchase_order_lines
WHEN EXISTS (SELECT 1 FROM purchase_orders o WHERE o.id = OLD.po_id AND o.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'Only draft order lines can be edited');
END;
CREATE TRIGGER purchase_order_lines_kept BEFORE DELETE ON purchase_order_lines
WHEN EXISTS (SELECT 1 FROM purchase_orders o WHERE o.id = OLD.po_id AND o.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'Only draft order lines can be deleted');
END;

-- block: goods_receipts
-- Goods delivered against a sent order, posted at once at the order's price
-- (account 2095 credited). A wrong receipt is undone by a reversal entry, never
-- edited: only reversal_entry_id may be set. The request key makes a repeated
-- request answer the first receipt.
CREATE TABLE goods_receipts (
  id TEXT PRIMARY KEY,
  po_id TEXT NOT NULL REFERENCES purchase_orders(id),
  date TEXT NOT NULL,
  entry_id TEXT REFERENCES entries(id),
  reversal_entry_id TEXT REFERENCES entries(id),
  note TEXT,
  request_key TEXT UNIQUE,
  input_json TEXT NOT NULL
);
CREATE INDEX goods_receipts_po ON goods_receipts(po_id, date);
CREATE INDEX goods_receipts_entry ON goods_receipts(entry_id);
CREATE TRIGGER goods_receipts_locked
BEFORE UPDATE OF po_id, date, entry_id, note, request_key, input_json ON goods_receipts
BEGIN
  SELECT RAISE(ABORT, 'Reverse the receipt to correct it');
END;
CREATE TRIGGER goods_receipts_kept BEFORE DELETE ON goods_receipts
BEGIN
  SELECT RAISE(ABORT, 'Receipt history is permanent');
END;

-- block: goods_receipt_lines
CREATE TABLE goods_receipt_lines (
  id TEXT PRIMARY KEY,
  receipt_id TEXT NOT NULL REFERENCES goods_receipts(id),
  po_line_id TEXT NOT NULL REFERENCES purchase_order_lines(id),
  quantity REAL NOT NULL CHECK (quantity > 0),
  unit_cost INTEGER NOT NULL CHECK (unit_cost >= 0),
  UNIQUE (receipt_id, po_line_id)
);
CREATE INDEX goods_receipt_lines_po ON goods_receipt_lines(po_line_id);
CREATE TRIGGER goods_receipt_lines_locked BEFORE UPDATE ON goods_receipt_lines
BEGIN
  SELECT RAISE(ABORT, 'Receipt lines are permanent');
END;
CREATE TRIGGER goods_receipt_lines_kept BEFORE DELETE ON goods_receipt_lines
BEGIN
  SELECT RAISE(ABORT, 'Receipt lines are permanent');
END;
