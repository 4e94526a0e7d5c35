// Reading a chosen statement file on this device, from its bytes to the lines a reader
// found, or to the step that needs the user: a password or a column mapping.
import {
  importersParseCsvAway,
  importersReadSpreadsheetAway,
  loadImporters,
  type ColumnMapping,
  type Currency,
  type DateOrder,
} from "@/wasm/importers";
import { fileKind, KIND_HEAD_BYTES, sizeRefusal } from "./file-kind";
import type { SavedMapping } from "./mappings";
import { PdfPasswordNeeded } from "./pdf-text";
import { nonBlankRows, noLinesMessage, readOfx, readTable, readText, type ReadDone, type StatementReader } from "./readers";
import { TOO_BIG } from "./texts";

export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
}

export type ReadStep =
  | { step: "done"; done: ReadDone }
  /** A file of several accounts: the user chooses which to import. */
  | { step: "statements"; statements: ReadDone[] }
  | { step: "password"; wrong: boolean }
  | { step: "mapping"; rows: string[][]; guess: ColumnMapping | null; message?: string; dateQuestion?: DateOrder; signQuestion?: true; dateColumnQuestion?: number[] };

export interface ReadRequest {
  file: ChosenFile;
  picked: StatementReader | null;
  readers: readonly StatementReader[];
  currency: Currency;
  packId: string | null;
  /** How the pack writes day-month dates. */
  dateOrder?: DateOrder;
  saved: readonly SavedMapping[];
  password?: string;
  /** The mapping the user has just given for this file's rows. */
  given?: { rows: string[][]; mapping: ColumnMapping };
  readPdf: (bytes: Uint8Array, password?: string) => Promise<string>;
}

// The reader module's own size refusal of a workbook says the same as ours.
const MODULE_TOO_BIG = "This file is larger than 20 MB. Export a shorter period and try again.";

export function decodeText(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    // Older bank exports are in the Western code page.
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

// A file's rows are read in the readers' worker, so the page says it is reading and
// answers meanwhile, however large the file.
async function largestSheet(bytes: Uint8Array): Promise<string[][]> {
  let sheets: { rows: string[][] }[];
  try {
    sheets = await importersReadSpreadsheetAway(bytes);
  } catch (error) {
    if (error instanceof Error && error.message === MODULE_TOO_BIG) throw new Error(TOO_BIG, { cause: error });
    throw error;
  }
  let best: string[][] = [];
  for (const sheet of sheets) if (sheet.rows.length > best.length) best = sheet.rows;
  return best;
}

function tableStep(request: ReadRequest, rawRows: string[][]): ReadStep {
  const rows = nonBlankRows(rawRows);
  const outcome = readTable({
    rows,
    picked: request.picked,
    readers: request.readers,
    currency: request.currency,
    saved: request.saved,
    ...(request.dateOrder ? { dateOrder: request.dateOrder } : {}),
    ...(request.given ? { given: request.given.mapping } : {}),
  });
  if ("done" in outcome) return { step: "done", done: outcome.done };
  return {
    step: "mapping",
    rows,
    guess: outcome.askMapping,
    ...(outcome.message ? { message: outcome.message } : {}),
    ...(outcome.dateQuestion ? { dateQuestion: outcome.dateQuestion } : {}),
    ...(outcome.signQuestion ? { signQuestion: true as const } : {}),
    ...(outcome.dateColumnQuestion ? { dateColumnQuestion: outcome.dateColumnQuestion } : {}),
  };
}

export async function readStatementFile(request: ReadRequest): Promise<ReadStep> {
  const { file, currency, readers } = request;
  const tooBig = sizeRefusal(file.bytes.length);
  if (tooBig) throw new Error(tooBig);
  await loadImporters();
  if (request.given) return tableStep(request, request.given.rows);
  const kind = fileKind(file.name, file.bytes.subarray(0, KIND_HEAD_BYTES));
  if (!kind.ok) throw new Error(kind.message);
  switch (kind.kind) {
    case "pdf": {
      let text: string;
      try {
        text = await request.readPdf(file.bytes, request.password);
      } catch (error) {
        if (error instanceof PdfPasswordNeeded) return { step: "password", wrong: error.wrong };
        throw error;
      }
      const done = readText(text, request.picked, readers, currency);
      if (!done) throw new Error(noLinesMessage(text, request.picked, request.packId));
      return { step: "done", done };
    }
    case "text": {
      const text = decodeText(file.bytes);
      const done = readText(text, null, readers, currency);
      return done ? { step: "done", done } : tableStep(request, await importersParseCsvAway(text));
    }
    case "ofx": {
      const statements = readOfx(decodeText(file.bytes), readers, currency);
      const [only] = statements;
      return only && statements.length === 1 ? { step: "done", done: only } : { step: "statements", statements };
    }
    case "spreadsheet":
      return tableStep(request, await largestSheet(file.bytes));
    case "table":
      return tableStep(request, await importersParseCsvAway(decodeText(file.bytes)));
  }
}
