// Reading a register file before it is imported: the template's 12 columns are turned
// into the register's 14, or a register export is taken as it is; then the rows that
// stay behind, the classes to match and the dates that block the import.
import { csvRecords } from "@/kit";
import { WORDS } from "../asset-words";
import { dayBefore } from "../months";

export const MOST_FILE_BYTES = 4_194_304;

export const TEMPLATE_COLUMNS = ["tag", "name", "class", "branch", "custodian", "acquisition_date", "cost", "residual", "accumulated_depreciation", "depreciated_to", "serial", "notes"] as const;

export const REGISTER_COLUMNS = [
  "tag",
  "name",
  "class_id",
  "branch",
  "custodian_employee",
  "acquisition_date",
  "cost_minor",
  "residual_minor",
  "accumulated_depreciation_minor",
  "depreciated_to",
  "serial",
  "notes",
  "status",
  "bill_line_reference",
] as const;

export function templateText(): string {
  return `${TEMPLATE_COLUMNS.join(",")}\r\n`;
}

export interface Named {
  id: string;
  name: string;
  code?: string;
}

export interface ImportContext {
  /** The currency's minor digits. */
  exponent: number;
  branches: readonly Named[];
  /** The people the custodian may be matched to, when the directory can be read. */
  people: readonly Named[];
}

export type RegisterRecord = Record<(typeof REGISTER_COLUMNS)[number], string> & Record<string, string>;

export type ReadFile = { ok: true; header: string[]; rows: RegisterRecord[] } | { ok: false; message: string };

/** "1,250.50" → 125050 for two minor digits; blank is 0; null when it is no number. */
export function readAmount(text: string, exponent: number): number | null {
  const cleaned = text.replace(/[\s,]/g, "");
  if (!cleaned) return 0;
  if (!/^-?\d*\.?\d+$|^-?\d+\.$/.test(cleaned)) return null;
  return Math.round(Number(cleaned) * 10 ** exponent);
}

function matchOne(text: string, list: readonly Named[]): string {
  const needle = text.trim().toLowerCase();
  if (!needle) return "";
  const found = list.filter((each) => each.name.trim().toLowerCase() === needle || (each.code ?? "").trim().toLowerCase() === needle);
  return found.length === 1 ? found[0]!.id : "";
}

/** The file's rows in the register's columns, or why the page refuses it. */
export function readRegisterFile(text: string, context: ImportContext): ReadFile {
  const records = csvRecords(text);
  const header = (records[0]?.cells ?? []).map((cell) => cell.trim().toLowerCase());
  const body = records.slice(1);
  const isTemplate = TEMPLATE_COLUMNS.every((column, i) => header[i] === column);
  if (isTemplate) {
    const rows: RegisterRecord[] = [];
    for (const record of body) {
      const cell = (i: number) => (record.cells[i] ?? "").trim();
      if (record.cells.every((each) => !each.trim())) continue;
      const amount = (i: number) => {
        const read = readAmount(cell(i), context.exponent);
        // A figure that does not read is passed on as typed, for the engine to refuse by its row.
        return read === null ? cell(i) : String(read);
      };
      rows.push({
        tag: cell(0),
        name: cell(1),
        class_id: cell(2),
        branch: matchOne(cell(3), context.branches),
        custodian_employee: matchOne(cell(4), context.people),
        acquisition_date: cell(5),
        cost_minor: amount(6),
        residual_minor: amount(7),
        accumulated_depreciation_minor: amount(8),
        depreciated_to: cell(9),
        serial: cell(10),
        notes: cell(11),
        status: "active",
        bill_line_reference: "",
      });
    }
    return { ok: true, header: [...REGISTER_COLUMNS], rows };
  }
  if (!header.includes("status") || !header.includes("class_id")) return { ok: false, message: WORDS.notTemplate };
  const rows = body.map((record) => Object.fromEntries(header.map((column, i) => [column, record.cells[i] ?? ""])) as RegisterRecord);
  return { ok: true, header, rows };
}

export interface ImportPlan {
  active: RegisterRecord[];
  /** Rows sold or written off in the other book, which stay there. */
  left: number;
  /** Class ids that are no class of this book, with up to three example names. */
  unknown: { classId: string; count: number; examples: string[] }[];
  /** Why the dates block the import, or null. */
  blocked: string | null;
}

export function planImport(rows: readonly RegisterRecord[], classIds: ReadonlySet<string>, startDate: string | null): ImportPlan {
  const active = rows.filter((row) => row.status.trim() === "active");
  const unknown = new Map<string, { classId: string; count: number; examples: string[] }>();
  for (const row of active) {
    if (classIds.has(row.class_id)) continue;
    const entry = unknown.get(row.class_id) ?? { classId: row.class_id, count: 0, examples: [] };
    entry.count += 1;
    if (entry.examples.length < 3) entry.examples.push(row.name);
    unknown.set(row.class_id, entry);
  }
  let blocked: string | null = null;
  if (startDate) {
    const late = active.filter((row) => row.acquisition_date >= startDate || (!!row.depreciated_to && row.depreciated_to >= startDate));
    if (late.length > 0) {
      const dates = active.map((row) => row.depreciated_to).filter(Boolean).sort();
      blocked = dates.length > 0 ? WORDS.depreciatedTooLate(dates.at(-1)!, dayBefore(startDate)) : WORDS.datedTooLate;
    }
  }
  return { active, left: rows.length - active.length, unknown: [...unknown.values()], blocked };
}

function csvCell(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The active rows with their matched classes, as the CSV text the engine imports. */
export function importText(header: readonly string[], rows: readonly RegisterRecord[], matched: Readonly<Record<string, string>>): string {
  const lines = [header.map(csvCell).join(",")];
  for (const row of rows) {
    const withClass: Record<string, string> = { ...row, class_id: matched[row.class_id] ?? row.class_id };
    lines.push(header.map((column) => csvCell(withClass[column] ?? "")).join(","));
  }
  return `${lines.join("\r\n")}\r\n`;
}
