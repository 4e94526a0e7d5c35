// What the import's steps share: the automatic source, the stages of the flow, an
// error's text, a figure of the result and the unposted amount.
import { db } from "@/engine/client";
import type { ColumnMapping, DateOrder } from "@/wasm/importers";
import type { ChosenFile } from "./read-file";
import type { ReadDone } from "./readers";
import { unpostedAmount, type ImportStatementResult, type StatementLineRow } from "./result";
import type { ImportStatementInput } from "./save";

/** The source picker's "Detect automatically". */
export const AUTO = "auto";

/** Where the import stands: each step with what it carries. */
export type Stage =
  | { at: "choose"; error?: string }
  | { at: "password"; file: ChosenFile; error?: string }
  | {
      at: "mapping";
      file: ChosenFile;
      rows: string[][];
      guess: ColumnMapping | null;
      round: number;
      error?: string;
      dateQuestion?: DateOrder;
      signQuestion?: true;
      dateColumnQuestion?: number[];
      balanceRowsQuestion?: string[];
    }
  | { at: "statements"; file: ChosenFile; statements: ReadDone[] }
  | { at: "account"; file: ChosenFile; done: ReadDone }
  | { at: "result"; file: ChosenFile; done: ReadDone; accountId: string; args: ImportStatementInput; result: ImportStatementResult; unposted: number };

export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-lg border p-3">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="text-lg font-semibold tabular-nums">{value}</dd>
    </div>
  );
}

interface StatementLine extends StatementLineRow {

  moneyAccountId: string;
}

/** What of the account's waiting lines is not in the books yet, up to the statement's end. */
export async function unpostedFor(accountId: string, to: string | null): Promise<number> {
  const lines = ((await db.listStatementLines("new")) ?? []) as StatementLine[];
  return unpostedAmount(
    lines.filter((line) => line.moneyAccountId === accountId),
    to,
  );
}
