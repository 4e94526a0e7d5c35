// The home screen's quick actions: the lens's list, each kept when its module is on,
// its method is offered and the screen it opens is built; the first six are buttons
// and the rest sit under "More".
import type { MoneyDirection } from "@/page/entry-points";
import type { QuickActionId } from "./home-model";

interface ActionSpec {
  label: string;
  module?: string;
  method: string;
  /** A route, or the record-money sheet's direction, or the quick-add sheet. */
  target: { to: string; search?: Record<string, string> } | { record: MoneyDirection } | { quickAdd: true };
}

export const QUICK_ACTIONS: Readonly<Record<QuickActionId, ActionSpec>> = {
  sale: { label: "Record a sale", method: "recordMoney", target: { record: "in" } },
  money: { label: "Record money", method: "recordMoney", target: { quickAdd: true } },
  expense: { label: "Record an expense", method: "recordMoney", target: { record: "out" } },
  invoice: { label: "New invoice", module: "sales", method: "createInvoice", target: { to: "/invoices/new" } },
  bill: { label: "New bill", module: "purchases", method: "createBill", target: { to: "/bills/new" } },
  payroll: { label: "Run payroll", module: "payroll", method: "createPayrollRun", target: { to: "/payroll" } },
  mpesa: { label: "Import M-PESA", method: "importStatement", target: { to: "/money/import" } },
  statement: { label: "Import statement", method: "importStatement", target: { to: "/money/import" } },
  paymentRun: { label: "Payment run", module: "payment_runs", method: "createPaymentRun", target: { to: "/bills/runs/new" } },
  journal: { label: "Journal", method: "postEntry", target: { to: "/accountant/journal" } },
  reconcile: { label: "Match with bank", module: "reconciliation", method: "saveReconciliation", target: { to: "/money/reconcile" } },
  approvals: { label: "Approvals", module: "approvals", method: "approvalInbox", target: { to: "/approvals" } },
  reports: { label: "Reports", method: "profitAndLoss", target: { to: "/reports" } },
  request: { label: "New request", module: "requests", method: "saveRequest", target: { to: "/requests/new" } },
  requestMoney: { label: "Request money", module: "requests", method: "saveRequest", target: { to: "/requests/new", search: { kind: "purchase" } } },
  claim: { label: "Claim an expense", module: "requests", method: "saveRequest", target: { to: "/requests/new", search: { kind: "expense" } } },
  requestStock: { label: "Request stock", module: "requests", method: "saveRequest", target: { to: "/requests/new", search: { kind: "stock" } } },
  receive: { label: "Receive goods", module: "purchase_orders", method: "receivePurchaseOrder", target: { to: "/bills", search: { tab: "orders" } } },
  issue: { label: "Issue stock", module: "requests", method: "fulfilRequest", target: { to: "/requests" } },
  transfer: { label: "Transfer", module: "locations", method: "saveStockTransfer", target: { to: "/stock" } },
  count: { label: "Adjust count", module: "stock", method: "recordStockMove", target: { to: "/stock", search: { move: "count" } } },
  employee: { label: "Add employee", module: "payroll", method: "saveEmployee", target: { to: "/payroll", search: { tab: "employees" } } },
  advance: { label: "Record advance", module: "payroll", method: "recordSalaryAdvance", target: { to: "/payroll", search: { tab: "employees" } } },
  quote: { label: "New quote", module: "quotes", method: "createQuote", target: { to: "/invoices/quotes/new" } },
  customer: { label: "New customer", method: "upsertContact", target: { to: "/contacts", search: { tab: "customers" } } },
  order: { label: "New order", module: "purchase_orders", method: "createPurchaseOrder", target: { to: "/bills/orders/new" } },
  leave: { label: "Apply for leave", module: "leave", method: "requestLeave", target: { to: "/me" } },
  recordLeave: { label: "Record leave", module: "leave", method: "recordLeave", target: { to: "/people/leave" } },
};

const NEVER_BUTTONS: ReadonlySet<QuickActionId> = new Set(["leave", "recordLeave"]);
const BUTTONS = 6;
const SMALL_BUTTONS = 3;
const SMALL_CROWDED = 4;

export interface QuickAction extends ActionSpec {
  id: QuickActionId;
}

export interface QuickActionPlan {
  buttons: QuickAction[];
  more: QuickAction[];
}

export interface QuickActionGate {
  offers: (method: string) => boolean;
  moduleOn: (module: string) => boolean;
  /** Whether a link to this path may be offered. */
  shows: (path: string) => boolean;
  /** The record-money sheet is plugged in. */
  canRecord: boolean;
  canQuickAdd: boolean;
}

export function planQuickActions(ids: readonly QuickActionId[], gate: QuickActionGate, small: boolean): QuickActionPlan {
  const kept = ids
    .map((id): QuickAction => ({ id, ...QUICK_ACTIONS[id] }))
    .filter((action) => {
      if (action.module && !gate.moduleOn(action.module)) return false;
      if (!gate.offers(action.method)) return false;
      if ("record" in action.target) return gate.canRecord;
      if ("quickAdd" in action.target) return gate.canQuickAdd;
      return gate.shows(action.target.to);
    });
  const buttonable = kept.filter((action) => !NEVER_BUTTONS.has(action.id));
  const limit = small && kept.length > SMALL_CROWDED ? SMALL_BUTTONS : BUTTONS;
  const buttons = buttonable.slice(0, limit);
  return { buttons, more: kept.filter((action) => !buttons.includes(action)) };
}
