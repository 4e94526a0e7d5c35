// The public operations an API key may be given: this front end's copy of the
// service's catalogue (every operation at major version 1).
export type OpClass = "Look" | "Draft" | "Post" | "Setup" | "MoneyOut" | "Send" | "Critical" | "Irreversible";

export interface PublicOp {
  name: string;
  major: number;
  label: string;
  class: OpClass;
  /** The grant a caller needs; null for operations anyone on the book may call. */
  permission: string | null;
}

type Row = [name: string, label: string, cls: OpClass, permission: string | null];

const ROWS: Row[] = [
  ["contacts.list", "List contacts", "Look", "people.view"],
  ["contacts.get", "Read a contact", "Look", "people.view"],
  ["contacts.create", "Add a contact", "Setup", "people.edit"],
  ["contacts.update", "Change a contact's terms", "Setup", "people.edit"],
  ["items.list", "List items", "Look", "stock.view"],
  ["items.get", "Read an item", "Look", "stock.view"],
  ["items.create", "Add an item", "Setup", "stock.edit"],
  ["items.update", "Change an item", "Setup", "stock.edit"],
  ["accounts.list", "List accounts", "Look", null],
  ["dimensions.list", "List branches, departments and projects", "Look", "reports.view"],
  ["invoices.list", "List invoices", "Look", "sales.view"],
  ["invoices.get", "Read an invoice", "Look", "sales.view"],
  ["invoices.create", "Draft an invoice", "Draft", "sales.edit"],
  ["invoices.issue", "Issue an invoice", "Post", "sales.edit"],
  ["invoices.void", "Void an invoice", "Critical", "sales.edit"],
  ["invoices.fiscal", "Read an invoice's eTIMS state", "Look", "sales.view"],
  ["sales.checkout", "Record a till sale", "Post", "sales.edit"],
  ["creditNotes.create", "Make a credit note", "Critical", "sales.edit"],
  ["creditNotes.list", "List credit notes", "Look", "sales.view"],
  ["payments.record", "Record a customer payment", "MoneyOut", "sales.edit"],
  ["payments.list", "List an invoice's payments", "Look", "sales.view"],
  ["payments.undo", "Undo a customer payment", "Post", "sales.edit"],
  ["bills.list", "List bills", "Look", "purchases.view"],
  ["bills.get", "Read a bill", "Look", "purchases.view"],
  ["bills.create", "Create a bill", "Post", "purchases.edit"],
  ["bills.void", "Void a bill", "Critical", "purchases.edit"],
  ["supplierPayments.record", "Pay a supplier", "MoneyOut", "money.edit"],
  ["supplierPayments.undo", "Undo a supplier payment", "Post", "money.edit"],
  ["purchaseOrders.create", "Draft a purchase order", "Draft", "purchases.edit"],
  ["purchaseOrders.close", "Close or cancel a purchase order", "Post", "purchases.edit"],
  ["expenses.record", "Record an expense", "Post", "money.edit"],
  ["money.transfer", "Move money between accounts", "Post", "money.edit"],
  ["money.reverse", "Reverse a money entry", "Post", "money.edit"],
  ["stock.levels", "Stock on hand by location", "Look", "stock.view"],
  ["stock.adjust", "Count, return or write off stock", "Post", "stock.edit"],
  ["stock.transfer", "Move stock between locations", "Post", "stock.edit"],
  ["stock.reverseTransfer", "Reverse a stock transfer", "Post", "stock.edit"],
  ["reports.profitAndLoss", "Profit and loss", "Look", "reports.view"],
  ["reports.balanceSheet", "Balance sheet", "Look", "reports.view"],
  ["reports.vatSummary", "VAT summary", "Look", "tax.view"],
  ["reports.agedReceivables", "Aged receivables", "Look", "sales.view"],
  ["approvals.list", "Documents waiting for your decision", "Look", "approvals.approve"],
  ["budgets.remaining", "Budget left for an account", "Look", "budgets.view"],
  ["notify.inApp", "Post a notice in the Home feed", "Draft", null],
];

export const PUBLIC_OPS: readonly PublicOp[] = ROWS.map(([name, label, cls, permission]) => ({
  name,
  major: 1,
  label,
  class: cls,
  permission,
}));

/** Classes that are never picked in bulk. */
export const ONE_BY_ONE: ReadonlySet<OpClass> = new Set(["Critical", "Irreversible", "MoneyOut"]);

export const opId = (op: Pick<PublicOp, "name" | "major">): string => `${op.name}@${op.major}`;

/** "supplierPayments.record" → "Supplier payments". */
export function areaLabel(name: string): string {
  const area = name.split(".")[0] ?? "";
  const words = area.replace(/([a-z0-9])([A-Z])/g, "$1 $2").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export interface OpArea {
  label: string;
  ops: PublicOp[];
}

/** The operations the user may hand out, grouped by area in catalogue order. */
export function opsByArea(grants: ReadonlySet<string>): OpArea[] {
  const areas = new Map<string, PublicOp[]>();
  for (const op of PUBLIC_OPS) {
    if (op.permission !== null && !grants.has(op.permission)) continue;
    const label = areaLabel(op.name);
    const list = areas.get(label) ?? [];
    list.push(op);
    areas.set(label, list);
  }
  return [...areas].map(([label, ops]) => ({ label, ops }));
}

const BY_ID = new Map(PUBLIC_OPS.map((op) => [opId(op), op]));

export function opById(id: string): PublicOp | undefined {
  return BY_ID.get(id);
}
