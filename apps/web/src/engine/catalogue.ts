// The interface's copy of what the engine enforces (generated from its registry)
// and the tables the engine does not hold: export kinds, device-only tables and
// shared constants.
import type { Grant } from "./catalogue.generated";
import { METHOD_POLICIES } from "./catalogue.generated";

export {
  AI_ENTITIES,
  BATCH_METHODS,
  BRANCH_SCOPED_METHODS,
  BUILT_IN_ROLES,
  METHOD_POLICIES,
  PERMISSIONS,
} from "./catalogue.generated";
export type { Grant, MethodKind, MethodName, MethodPolicy } from "./catalogue.generated";

/** The names of every method of kind `Read`. */
export const READ_METHODS: ReadonlySet<string> = new Set(
  Object.entries(METHOD_POLICIES)
    .filter(([, policy]) => policy.kind === "Read")
    .map(([name]) => name),
);

export type ExportScope = "records" | "subject" | "list" | "transactions" | "report" | "pack";

export interface ExportKind {
  readonly permission: Grant;
  readonly scope: ExportScope;
}

function kinds(scope: ExportScope, permission: Grant, names: string[]): [string, ExportKind][] {
  return names.map((name) => [name, { permission, scope }]);
}

/** What each export needs: the grant to make it and how much of the books it covers. */
export const EXPORT_KINDS: Readonly<Record<string, ExportKind>> = Object.fromEntries([
  ...kinds("records", "ext.use", ["ext_records"]),
  ...kinds("subject", "ext.use", ["subject_records"]),
  ...kinds("list", "assets.view", ["list.assets"]),
  ...kinds("list", "attendance.record", ["list.casuals"]),
  ...kinds("list", "people.view", ["list.contacts"]),
  ...kinds("list", "reports.view", ["list.dimensions"]),
  ...kinds("list", "payroll.view", ["list.employees"]),
  ...kinds("list", "hr.view", ["list.holidays", "list.leaveBalances", "list.people"]),
  ...kinds("list", "stock.view", ["list.items", "list.stockByLocation"]),
  ...kinds("list", "requests.create", ["list.requests"]),
  ...kinds("list", "money.view", ["list.supplierPaymentDetails"]),
  ...kinds("transactions", "hr.view", [
    "list.accidents",
    "list.exits",
    "list.leaveRequests",
    "list.overtime",
  ]),
  ...kinds("transactions", "attendance.record", ["list.attendance"]),
  ...kinds("transactions", "settings.edit", ["list.audit"]),
  ...kinds("transactions", "purchases.view", ["list.bills", "list.purchaseOrders"]),
  ...kinds("transactions", "sales.view", ["list.creditNotes", "list.invoices", "list.quotes"]),
  ...kinds("transactions", "money.view", ["list.paymentRuns", "list.transactions"]),
  ...kinds("transactions", "payroll.view", ["list.payrollRuns"]),
  ...kinds("transactions", "reports.view", ["report.accountActivity", "report.generalLedger"]),
  ...kinds("transactions", "stock.view", ["report.stockMovements"]),
  ...kinds("report", "purchases.view", [
    "report.agedPayables",
    "report.purchasesByItem",
    "report.purchasesBySupplier",
    "report.supplierStatement",
  ]),
  ...kinds("report", "sales.view", [
    "report.agedReceivables",
    "report.customerStatement",
    "report.salesByCustomer",
    "report.salesByItem",
  ]),
  ...kinds("report", "assets.view", [
    "report.assetMovements",
    "report.assetRegister",
    "report.depreciationSchedule",
  ]),
  ...kinds("report", "hr.view", ["report.attendance", "report.employeeRegister", "report.headcount"]),
  ...kinds("report", "reports.view", [
    "report.balanceSheet",
    "report.dimension",
    "report.group",
    "report.moneyHistory",
    "report.monthByMonth",
    "report.profitAndLoss",
    "report.switchReconciliation",
    "report.trialBalance",
  ]),
  ...kinds("report", "budgets.view", ["report.budget", "report.budgetVsActual"]),
  ...kinds("report", "payroll.view", [
    "report.leaveLiability",
    "report.payrollChanges",
    "report.payrollRegister",
    "report.payrollStatutory",
    "report.staffCost",
  ]),
  ...kinds("report", "money.view", ["report.reconciliation"]),
  ...kinds("report", "stock.view", ["report.stockValuation"]),
  ...kinds("report", "tax.view", ["report.tax", "report.withholding"]),
  ...kinds("pack", "reports.view", ["pack.accountant"]),
]);

export interface SyncTable {
  readonly kind: "local";
  readonly reason: string;
}

function local(reason: string): SyncTable {
  return { kind: "local", reason };
}

/** Book tables that never leave the device: device sync skips them. */
export const SYNC_TABLES: Readonly<Record<string, SyncTable>> = {
  account_daily: local("Derived transactionally from this device's journal lines"),
  account_daily_dims: local("Derived transactionally from dimensional journal lines"),
  account_combinations: local("Derived transactionally from dimensional journal lines"),
  account_month_end: local("Derived transactionally from this device's journal lines"),
  account_month_end_dims: local("Derived transactionally from dimensional journal lines"),
  account_month_end_tags: local("Derived transactionally from dimensional journal lines"),
  ai_aliases: local("Actor-scoped assistant aliases are private to this runtime"),
  ai_changesets: local(
    "Actor-scoped proposals and receipts belong to the executing book; sync cannot replay decisions",
  ),
  ai_prefs: local("Actor-scoped assistant preferences are private to this runtime"),
  ai_thread_state: local("Actor-scoped monotone assistant thread taint; never synced to peers."),
  audit_log: local("Each device keeps its own audit trail"),
  bill_lines: local("Derived from bills.input_json"),
  cloud_events: local("Server audit and event sequence"),
  cloud_requests: local("Server results kept for retried writes"),
  entry_state: local("Derived transactionally from this device's journal entries"),
  etims_sequence: local("Local outbox ordering allocator"),
  etims_station: local("Cloud station authority belongs to this server"),
  etims_station_claims: local("Durable cloud fiscal claims"),
  ext_date_marks: local(
    "How far this device's daily date check got; each device checks what it fires",
  ),
  ext_installs: local("Projected from ext_install_events"),
  ext_quarantine: local("Rows synced from another device that this device refused to project"),
  pos_pin_guard: local("Wrong-PIN counters belong to the device the PINs were typed on"),
  pos_till_cashier: local("Who is switched in, per device or per signed-in member"),
  purchase_order_lines: local("Derived from purchase_orders.input_json"),
  staff_pins: local(
    "PIN hashes stay on the device (or cloud server) that checks them, never in another copy",
  ),
  stock_move_counter: local("Local movement sequence allocator"),
  stock_on_hand: local("Derived transactionally from this device's stock movements"),
  untagged_entry_days: local("Derived transactionally from this device's journal lines"),
  xr_derived: local("Recomputed from xr_records and xr_transitions whose claims stand"),
  xr_index: local("Derived from xr_records, rebuilt incrementally from changed rows after sync apply"),
  xr_lines: local("Derived from xr_records.input_json"),
  xr_links: local("Derived from record fields"),
};

/** The largest page `moneyHistory` answers. */
export const MONEY_HISTORY_MAX_LIMIT = 500;
export const RECURRING_FREQUENCIES = ["weekly", "monthly", "quarterly", "yearly"] as const;
export type RecurringFrequency = (typeof RECURRING_FREQUENCIES)[number];
