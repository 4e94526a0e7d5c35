// The cash book's column mapper: what each column may be, the six checks that turn the
// roles into a mapping, and a mapping shown again as roles.
import type { CashBookDirection, CashBookMapping } from "@/wasm/importers";

export type SheetRole = "ignore" | "date" | "description" | "moneyIn" | "moneyOut" | "amount" | "marker" | "markerOut" | "category" | "counterparty" | "reference" | "balance";

export const SHEET_ROLE_LABELS: Readonly<Record<SheetRole, string>> = {
  ignore: "Ignore",
  date: "Date",
  description: "Description",
  moneyIn: "Money in",
  moneyOut: "Money out",
  amount: "Amount",
  marker: "Dr/Cr (Dr in)",
  markerOut: "Dr/Cr (Dr out)",
  category: "Category",
  counterparty: "Paid to / from",
  reference: "Reference",
  balance: "Balance",
};

export const SHEET_ROLE_ORDER = Object.keys(SHEET_ROLE_LABELS) as SheetRole[];

export const DIRECTION_ORDER: readonly CashBookDirection[] = ["signed", "out", "in", "category"];

// A mapping's columns by role; a Dr/Cr column read a bank's way is its `marker` too.
const COLUMN_ROLES = SHEET_ROLE_ORDER.filter((role): role is Exclude<SheetRole, "ignore" | "markerOut"> => role !== "ignore" && role !== "markerOut");

export const MARKER_NEEDS_AMOUNT = "A Dr/Cr column signs one Amount column. Choose an Amount column for it.";

export type SheetMapperAnswer = { ok: true; mapping: CashBookMapping } | { ok: false; message: string };

/** The roles as a mapping, or the first check that fails; `drOut`: markers inside the amounts are read a bank's way, as the guess offered. */
export function sheetMappingFromRoles(roles: readonly SheetRole[], headerRow: number, direction: CashBookDirection, drOut = false): SheetMapperAnswer {
  const at = new Map<SheetRole, number>();
  for (const [column, role] of roles.entries()) {
    if (role === "ignore") continue;
    if (at.has(role)) return { ok: false, message: `Only one column can be "${SHEET_ROLE_LABELS[role]}".` };
    at.set(role, column);
  }
  if (!at.has("date")) return { ok: false, message: "Choose which column has the date." };
  if (!at.has("description") && !at.has("category") && !at.has("counterparty")) {
    return { ok: false, message: "Choose which column says what each row was." };
  }
  const amount = at.has("amount");
  if (!amount && !(at.has("moneyIn") && at.has("moneyOut"))) {
    return { ok: false, message: "Choose an Amount column, or both a Money in and a Money out column." };
  }
  if (amount && (at.has("moneyIn") || at.has("moneyOut"))) {
    return { ok: false, message: "Use either one Amount column or Money in + Money out, not both." };
  }
  if (at.has("marker") && at.has("markerOut")) return { ok: false, message: 'Only one column can be "Dr/Cr".' };
  if ((at.has("marker") || at.has("markerOut")) && !amount) return { ok: false, message: MARKER_NEEDS_AMOUNT };
  if (amount && direction === "category" && !at.has("category")) {
    return { ok: false, message: "Choose the Category column, or say which way the amounts go." };
  }
  const mapping: CashBookMapping = { headerRow, date: at.get("date")! };
  for (const role of COLUMN_ROLES) {
    const column = at.get(role);
    if (role !== "date" && column !== undefined) mapping[role] = column;
  }
  if (amount) mapping.direction = direction;
  const markedOut = at.get("markerOut");
  if (markedOut !== undefined) mapping.marker = markedOut;
  if (markedOut !== undefined || (amount && drOut && !at.has("marker"))) mapping.markerDrOut = true;
  return { ok: true, mapping };
}

/** A role per column, from a mapping's column indexes. */
export function sheetRolesFromMapping(mapping: CashBookMapping | null, columns: number): SheetRole[] {
  const roles: SheetRole[] = Array.from({ length: columns }, () => "ignore");
  if (!mapping) return roles;
  for (const role of COLUMN_ROLES) {
    const column = mapping[role];
    if (typeof column === "number" && column >= 0 && column < columns) roles[column] = role === "marker" && mapping.markerDrOut ? "markerOut" : role;
  }
  return roles;
}

/** The mapping with its sides the other way round: its money columns swapped, or its Dr and Cr read the other way. */
export function sidesTurned(mapping: CashBookMapping): CashBookMapping {
  const turned: CashBookMapping = { ...mapping };
  delete turned.sidesUntold;
  if (mapping.moneyIn !== undefined && mapping.moneyOut !== undefined) return { ...turned, moneyIn: mapping.moneyOut, moneyOut: mapping.moneyIn };
  if (mapping.markerDrOut) delete turned.markerDrOut;
  else turned.markerDrOut = true;
  return turned;
}

/** Whether the direction choice shows: while one amount column is mapped. */
export const asksDirection = (roles: readonly SheetRole[]) => roles.includes("amount");
