// Reading a chosen statement file on this device, from its bytes to the lines a reader
// found, or to the step that needs the user: a password or a column mapping.
import { loadImporters, type ColumnMapping, type Currency, type DateOrder } from "@/wasm/importers";
import { taskClient } from "@/wasm/task-worker";
import { decodeText } from "./decode-text";
import { fileKind, KIND_HEAD_BYTES, sizeRefusal } from "./file-kind";
import type { SavedMapping } from "./mappings";
import { PdfPasswordNeeded } from "./pdf-text";
import { genericTableReader, importable, noLinesMessage, readOfx, readText, type ReadDone, type StatementReader, type StatementReadersData } from "./readers";
import { tableTasks, type TableAnswer, type TableAsk } from "./table-tasks";

export { decodeText };

export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
}

export type ReadStep =
  | { step: "done"; done: ReadDone }
  /** A file of several accounts: the user chooses which to import. */
  | { step: "statements"; statements: ReadDone[] }
  | { step: "password"; wrong: boolean }
  | { step: "mapping"; rows: string[][]; guess: ColumnMapping | null; message?: string; dateQuestion?: DateOrder; signQuestion?: true; dateColumnQuestion?: number[]; balanceRowsQuestion?: string[] };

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
  /** The readers' tables the pack's readers were made from, for the worker to make them
   *  again: without them the worker would try the generic readers alone. */
  readersData: StatementReadersData | null;
}

/** A table's steps over its rows, in the statement tables' worker, which holds the rows. */
const tableCall = taskClient(() => new Worker(new URL("./table-worker.ts", import.meta.url), { type: "module", name: "statement-tables" }), tableTasks, loadImporters);

function tableAsk(request: ReadRequest): TableAsk {
  return {
    readersData: request.readersData,
    packId: request.packId,
    pickedId: request.picked?.id ?? null,
    currency: request.currency,
    saved: request.saved,
    ...(request.dateOrder ? { dateOrder: request.dateOrder } : {}),
    ...(request.given ? { given: request.given.mapping } : {}),
  };
}

// The worker names its reader; the page's own reader of that id is the one shown.
function tableStep(request: ReadRequest, answer: TableAnswer): ReadStep {
  if ("done" in answer) {
    const { readerId, ...done } = answer.done;
    const reader = request.readers.find((each) => each.id === readerId) ?? genericTableReader(request.readers);
    return { step: "done", done: { ...done, reader } };
  }
  return {
    step: "mapping",
    rows: answer.rows,
    guess: answer.askMapping,
    ...(answer.message ? { message: answer.message } : {}),
    ...(answer.dateQuestion ? { dateQuestion: answer.dateQuestion } : {}),
    ...(answer.signQuestion ? { signQuestion: true as const } : {}),
    ...(answer.dateColumnQuestion ? { dateColumnQuestion: answer.dateColumnQuestion } : {}),
    ...(answer.balanceRowsQuestion ? { balanceRowsQuestion: answer.balanceRowsQuestion } : {}),
  };
}

const readTableFile = async (request: ReadRequest, kind: "csv" | "spreadsheet") =>
  tableStep(request, await tableCall("readTableFile", { kind, bytes: request.file.bytes }, tableAsk(request)));

export async function readStatementFile(request: ReadRequest): Promise<ReadStep> {
  const { file, currency, readers } = request;
  const tooBig = sizeRefusal(file.bytes.length);
  if (tooBig) throw new Error(tooBig);
  await loadImporters();
  if (request.given) return tableStep(request, await tableCall("readHeldTable", tableAsk(request)));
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
      return { step: "done", done: importable(done) };
    }
    case "text": {
      const text = decodeText(file.bytes);
      const done = readText(text, null, readers, currency);
      return done ? { step: "done", done: importable(done) } : readTableFile(request, "csv");
    }
    case "ofx": {
      const statements = readOfx(decodeText(file.bytes), readers, currency).map(importable);
      const [only] = statements;
      return only && statements.length === 1 ? { step: "done", done: only } : { step: "statements", statements };
    }
    case "spreadsheet":
      return readTableFile(request, "spreadsheet");
    case "table":
      return readTableFile(request, "csv");
  }
}
