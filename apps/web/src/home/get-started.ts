// The "Get started" checklist: which set-up steps a business of this size sees, in
// which order, which of them the engine can offer, and which are done.

export type StepId =
  | "switch"
  | "sheet"
  | "team"
  | "etims"
  | "employees"
  | "customers"
  | "items"
  | "suppliers"
  | "statement"
  | "opening"
  | "approval"
  | "budget"
  | "assets"
  | "invoice"
  | "bill"
  | "sale"
  | "backup";

const TEAM_STEPS: StepId[] = [
  "team",
  "etims",
  "employees",
  "customers",
  "items",
  "suppliers",
  "statement",
  "opening",
  "approval",
  "budget",
  "assets",
  "invoice",
  "bill",
  "backup",
];
const SOLO_STEPS: StepId[] = ["sale", "invoice", "statement", "items", "etims", "opening", "customers", "suppliers", "backup"];
const SWITCHING_FIRST: StepId[] = ["switch", "sheet", "team", "customers", "suppliers", "items", "employees", "statement"];

export interface StepFacts {
  isCloud: boolean;
  profileSize: string | null;
  switching: boolean;
}

/** The steps by the business's size; a business switching from another product starts with moving across. */
export function stepOrder(facts: StepFacts): StepId[] {
  const team = facts.isCloud || (facts.profileSize !== null && facts.profileSize !== "solo");
  const base = team ? TEAM_STEPS : SOLO_STEPS;
  if (!facts.switching) return base;
  const withSwitch: StepId[] = ["switch", "sheet", ...base];
  const first = SWITCHING_FIRST.filter((step) => withSwitch.includes(step));
  return [...first, ...withSwitch.filter((step) => !first.includes(step))];
}

export interface StepGate {
  offers: (method: string) => boolean;
  grants: ReadonlySet<string>;
  moduleOn: (module: string) => boolean;
  packId: string | null;
  isCloud: boolean;
  etimsVisible: boolean;
}

/** Whether a step may appear at all: its methods, modules and grants. */
export function stepAvailable(step: StepId, gate: StepGate): boolean {
  const { offers, grants, moduleOn } = gate;
  const statementOrEntry = (offers("importStatement") || offers("postEntry")) && grants.has("reports.view");
  switch (step) {
    case "switch":
      return offers("importSwitch");
    case "sheet":
      // The cash book import reads a statement-shaped file: offered once statements import.
      return offers("importStatement") && offers("postEntry");
    case "team":
      return gate.isCloud && grants.has("team.manage");
    case "etims":
      return gate.packId === "ke" && moduleOn("etims") && gate.etimsVisible && grants.has("settings.edit");
    case "employees":
      return gate.packId === "ke" && offers("importEmployeesCsv") && moduleOn("payroll");
    case "customers":
      return moduleOn("sales") && offers("upsertContact") && grants.has("people.view");
    case "suppliers":
      return moduleOn("purchases") && offers("upsertContact") && grants.has("people.view");
    case "items":
      return offers("importStockItems");
    case "statement":
    case "opening":
      return statementOrEntry;
    case "approval":
      return offers("saveApprovalPolicy");
    case "budget":
      return offers("createBudget");
    case "assets":
      return offers("createAsset");
    case "invoice":
      return offers("createInvoice");
    case "bill":
      return offers("createBill");
    case "sale":
      return offers("recordMoney") && grants.has("reports.view");
    case "backup":
      return !gate.isCloud;
  }
}

/** What is known of each step; undefined where it cannot be worked out yet. */
export type StepDone = Partial<Record<StepId, boolean>>;

export interface StepView {
  id: StepId;
  label: string;
  action: string;
  done: boolean;
}

const LABELS: Record<StepId, string> = {
  switch: "Bring your books across",
  sheet: "Import your cash book spreadsheet",
  team: "Invite your team",
  etims: "Link eTIMS",
  employees: "Add your employees",
  customers: "Add your customers",
  items: "Add your stock items",
  suppliers: "Add your suppliers",
  statement: "Import your bank statement",
  opening: "Enter opening balances",
  approval: "Set an approval rule",
  budget: "Create a budget",
  assets: "Add your fixed assets",
  invoice: "Create your first invoice",
  bill: "Record a bill",
  sale: "Record your first sale",
  backup: "Back up your books",
};

const ACTIONS: Record<StepId, string> = {
  switch: "Start",
  sheet: "Import",
  team: "Invite",
  etims: "Link",
  employees: "Add",
  customers: "Import",
  items: "Import",
  suppliers: "Import",
  statement: "Import",
  opening: "Enter",
  approval: "Set rule",
  budget: "Create",
  assets: "Add",
  invoice: "Create",
  bill: "Record",
  sale: "Record",
  backup: "Protect",
};

export function stepLabel(step: StepId, mpesa: boolean): string {
  if (step === "statement" && mpesa) return "Import your M-PESA statement";
  return LABELS[step];
}

export interface ChecklistInputs {
  order: StepId[];
  available: (step: StepId) => boolean;
  done: StepDone;
  /** A statement import exists: the opening row is no longer asked for. */
  statementImported: boolean;
  mpesa: boolean;
}

/** The steps shown, each with its state; a step whose state is unknown is left out. */
export function checklist(inputs: ChecklistInputs): StepView[] {
  const steps: StepView[] = [];
  for (const id of inputs.order) {
    if (!inputs.available(id)) continue;
    const done = inputs.done[id];
    if (done === undefined) continue;
    if (id === "opening" && (done || inputs.statementImported)) continue;
    steps.push({ id, label: stepLabel(id, inputs.mpesa), action: ACTIONS[id], done });
  }
  return steps;
}

/** The card shows while anything is left and it is not hidden. */
export function checklistShows(steps: readonly StepView[], hidden: boolean): boolean {
  return !hidden && steps.some((step) => !step.done);
}
