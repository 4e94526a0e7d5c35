// The statuses of bills and purchase orders as their own domain reads them, in
// SQL over a row aliased `d`. The stored status column is true only until a
// bill posts or an order is sent: payments, receipts, bills and reversals move
// the status through the journal and never write it back, so a list that reads
// the column shows paid bills as open and billed orders as sent.
//
// Macros, not constants, because the list projections splice them into their
// fixed SQL at compile time.
#pragma once

// What the bill's live supplier payments have paid on it.
#define TAVORO_AI_BILL_PAID                                                              \
  "(SELECT COALESCE(SUM(a.amount),0) FROM bill_payments a JOIN supplier_payments sp ON " \
  "sp.id=a.payment_id JOIN entry_state s ON s.entry_id=sp.entry_id AND s.live=1 WHERE "  \
  "a.bill_id=d.id)"

// The stored status while unposted; `void` once its entry no longer lives; else
// `paid` (paid at least the total), `open` (nothing paid) or `partially_paid`.
#define TAVORO_AI_BILL_STATUS_SQL                                                            \
  "(CASE WHEN d.entry_id IS NULL THEN d.status WHEN NOT EXISTS(SELECT 1 FROM entry_state s " \
  "WHERE s.entry_id=d.entry_id AND s.live=1) THEN 'void' WHEN " TAVORO_AI_BILL_PAID          \
  ">=d.total THEN 'paid' WHEN " TAVORO_AI_BILL_PAID "<1 THEN 'open' ELSE 'partially_paid' END)"

// What an order line `o` has received (its live receipts, and posted bills that
// name the line but no receipt line, which count as delivered) and billed (its
// posted bills).
#define TAVORO_AI_LINE_RECEIVED                                                                 \
  "((SELECT COALESCE(SUM(l.quantity),0) FROM goods_receipt_lines l JOIN goods_receipts r ON "   \
  "r.id=l.receipt_id WHERE l.po_line_id=o.id AND r.reversal_entry_id IS NULL AND (r.entry_id "  \
  "IS NULL OR EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=r.entry_id AND s.live=1)))"   \
  "+(SELECT COALESCE(SUM(l.quantity),0) FROM bill_lines l JOIN bills b ON b.id=l.bill_id JOIN " \
  "entry_state s ON s.entry_id=b.entry_id AND s.live=1 WHERE l.po_line_id=o.id AND "            \
  "l.receipt_line_id IS NULL))"
#define TAVORO_AI_LINE_BILLED                                                                   \
  "(SELECT COALESCE(SUM(l.quantity),0) FROM bill_lines l JOIN bills b ON b.id=l.bill_id WHERE " \
  "l.po_line_id=o.id AND EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=b.entry_id AND "   \
  "s.live=1))"
#define TAVORO_AI_ORDER_LINE_WHERE "(SELECT 1 FROM purchase_order_lines o WHERE o.po_id=d.id AND "

// The stored status until the order is sent; then `billed` when every line is
// billed, `received` when every line has arrived, `partially_received` when
// something has, else `sent`. Two REAL quantities within a millionth are equal.
#define TAVORO_AI_ORDER_STATUS_SQL                                                              \
  "(CASE WHEN d.status NOT IN ('sent','partially_received','received','billed') THEN d.status " \
  "WHEN NOT EXISTS" TAVORO_AI_ORDER_LINE_WHERE TAVORO_AI_LINE_BILLED                            \
  "+0.000001<o.quantity) THEN 'billed' WHEN NOT EXISTS" TAVORO_AI_ORDER_LINE_WHERE              \
      TAVORO_AI_LINE_RECEIVED                                                                   \
  "+0.000001<o.quantity) THEN 'received' WHEN EXISTS" TAVORO_AI_ORDER_LINE_WHERE                \
      TAVORO_AI_LINE_RECEIVED ">0) THEN 'partially_received' ELSE 'sent' END)"
