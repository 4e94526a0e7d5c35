// The column mapper's model: the header choices, the preview, the roles of the columns
// and the checks that turn them into a column mapping.
import type { AmountSign, ColumnMapping, DateOrder } from "@/wasm/importers";

export type ColumnRole = "ignore" | "date" | "description" | "moneyIn" | "moneyOut" | "amount" | "direction" | "balance" | "reference";

export const ROLE_LABELS: Readonly<Record<ColumnRole, string>> = {
  ignore: "Ignore",
  date: "Date",
  description: "Description",
  moneyIn: "Money in",
  moneyOut: "Money out",
  amount: "Amount (+ in, − out)",
  direction: "Debit/credit (Dr/Cr)",
  balance: "Balance",
  reference: "Reference",
};

export const ROLE_ORDER: readonly ColumnRole[] = ["ignore", "date", "description", "moneyIn", "moneyOut", "amount", "direction", "balance", "reference"];

export const DIRECTION_NEEDS_AMOUNT = "A Debit/credit column signs one Amount column. Choose an Amount column for it.";

/** The date order question's choices, when no date of the file says. */
export const DATE_ORDER_LABELS: Readonly<Record<"dmy" | "mdy", string>> = {
  dmy: "Day first (31/01/2026)",
  mdy: "Month first (01/31/2026)",
};
/** The sign question's choices, when nothing in the file says what a plus amount is. */
export const AMOUNT_SIGN_LABELS: Readonly<Record<AmountSign, string>> = {
  plusIn: "Money in (a bank account's statement)",
  plusOut: "Money out (a card's statement: spending plus, payments minus)",
};
/** The same question of amounts marked Dr and Cr: a plus amount is one the marker gives as a bank does. */
export const MARKER_SIGN_LABELS: Readonly<Record<AmountSign, string>> = {
  plusIn: "Money out (a bank's statement)",
  plusOut: "Money in (a cash book)",
};
export const SIGN_QUESTION = "Nothing in this file settles whether a plus amount is money in or money out: most amounts are plus, or its balance runs against them. What is a plus amount?";
export const MARKER_QUESTION = "On a bank's statement Dr (debit) is money out; in a cash book it is money in, and this file's balance runs the cash book's way. What is Dr?";
export const DATE_QUESTION = "No date in this file shows whether the day or the month comes first (such as 03/04/2026). Which is it?";
export const BALANCE_ROWS_QUESTION =
  "These rows name the statement's opening or closing balance, but their figure stands where an amount does and nothing else in the file shows which it is. Are they the balance, or money that moved?";
export const BALANCE_ROWS_LABELS = { balances: "The balance: leave them out", lines: "Money that moved: keep them as transactions" } as const;
export const DATE_COLUMN_QUESTION = "Two columns of this file hold dates, and nothing in it shows which is each transaction's own and which the statement's. Which is the transaction's date?";
export const SIDES_QUESTION =
  "On a bank's statement Dr (debit) is money out; in a cash book it is money in, and nothing in this file settles which this is: it has no balance, or its balance runs against a bank's way. Check which column is Money in and which is Money out.";

const COUNTED_ROWS = 50;
const HEADER_CHOICES = 15;
const HEADER_TEXT_MAX = 60;
const PREVIEW_ROWS = 10;

type Rows = readonly (readonly string[])[];

const hasText = (row: readonly string[] | undefined) => !!row && row.some((cell) => cell.trim() !== "");

/** The widest of the first rows, at least one column. */
export function columnCount(rows: Rows): number {
  return Math.max(1, ...rows.slice(0, COUNTED_ROWS).map((row) => row.length));
}

/** The rows offered as the header row, each with its label. */
export function headerChoices(rows: Rows, headerRow: number, rowNumbers?: readonly number[]): { row: number; label: string }[] {
  const limit = Math.max(HEADER_CHOICES, headerRow + 1);
  const choices: { row: number; label: string }[] = [];
  rows.slice(0, limit).forEach((row, at) => {
    if (!hasText(row)) return;
    const text = `Row ${rowNumbers?.[at] ?? at + 1}: ${row.filter((cell) => cell.trim() !== "").join(" · ")}`;
    choices.push({ row: at, label: text.slice(0, HEADER_TEXT_MAX) });
  });
  return choices;
}

/** The first rows with text below the header. */
export function previewRows(rows: Rows, headerRow: number): (readonly string[])[] {
  return rows.slice(headerRow + 1).filter(hasText).slice(0, PREVIEW_ROWS);
}

/** A role per column, filled from a mapping's column indices. */
export function rolesFromMapping(mapping: ColumnMapping | null, columns: number): ColumnRole[] {
  const roles: ColumnRole[] = Array.from({ length: columns }, () => "ignore");
  if (!mapping) return roles;
  for (const role of ROLE_ORDER) {
    if (role === "ignore") continue;
    const at = mapping[role];
    if (typeof at === "number" && at >= 0 && at < columns) roles[at] = role;
  }
  return roles;
}

export type MapperAnswer = { ok: true; mapping: ColumnMapping } | { ok: false; message: string };

/** The roles as a mapping, or the first check that fails. */
export function mappingFromRoles(roles: readonly ColumnRole[], headerRow: number, dateOrder?: DateOrder, amountSign?: AmountSign): MapperAnswer {
  const at = new Map<ColumnRole, number>();
  for (const [column, role] of roles.entries()) {
    if (role === "ignore") continue;
    if (at.has(role)) return { ok: false, message: `Only one column can be "${ROLE_LABELS[role]}".` };
    at.set(role, column);
  }
  if (!at.has("date")) return { ok: false, message: "Choose which column has the date." };
  if (!at.has("description")) return { ok: false, message: "Choose which column describes the transaction." };
  const amount = at.has("amount");
  const split = at.has("moneyIn") || at.has("moneyOut");
  if (!amount && !(at.has("moneyIn") && at.has("moneyOut"))) {
    return { ok: false, message: "Choose an Amount column, or both a Money in and a Money out column." };
  }
  if (amount && split) return { ok: false, message: "Use either one Amount column or Money in + Money out, not both." };
  if (at.has("direction") && !amount) return { ok: false, message: DIRECTION_NEEDS_AMOUNT };
  const mapping: ColumnMapping = { headerRow, date: at.get("date")!, description: at.get("description")! };
  for (const role of ["amount", "moneyIn", "moneyOut", "direction", "balance", "reference"] as const) {
    const column = at.get(role);
    if (column !== undefined) mapping[role] = column;
  }
  if (dateOrder) mapping.dateOrder = dateOrder;
  // Of Money in and Money out columns the roles are the answer: read as mapped.
  if (amountSign && amount) mapping.amountSign = amountSign;
  else if (amountSign && split) mapping.amountSign = "plusIn";
  return { ok: true, mapping };
}
