// "Import customers" / "Import suppliers": a spreadsheet of contacts read on the page,
// then saved row by row through `upsertContact`. A row the engine refuses is listed
// with the engine's sentence and its line, and the rows before and after it still save.
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { Alert, AlertDescription, AlertTitle, BusyNote, Button, READING_FILE, ResponsiveDialog } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { importersParseCsvAway, loadImporters } from "@/wasm/importers";
import { useTaxIdLabel } from "@/parties";
import { contactColumns, importPlan, outcomeText, refusalLine, type ImportOutcome, type ImportRow } from "./contacts-rules";

const CSV_FILES = ".csv,text/csv";

type Step = { at: "choose"; problem?: string } | { at: "reading" } | { at: "ready"; file: string; rows: ImportRow[] } | { at: "saving"; done: number; total: number } | { at: "done"; outcome: ImportOutcome };

export async function readRows(file: File): Promise<string[][]> {
  await loadImporters();
  return importersParseCsvAway(await file.text());
}

export async function importRows(rows: readonly ImportRow[], onProgress: (done: number) => void): Promise<ImportOutcome> {
  const outcome: ImportOutcome = { saved: 0, refused: [] };
  for (const [index, row] of rows.entries()) {
    try {
      await db.upsertContact(row.input);
      outcome.saved += 1;
    } catch (error) {
      outcome.refused.push({ line: row.line, name: row.name, message: formMessage(error) });
    }
    onProgress(index + 1);
  }
  return outcome;
}

export function ContactsImportDialog({ side, onClose }: { side: "customer" | "supplier"; onClose: () => void }) {
  const [step, setStep] = useState<Step>({ at: "choose" });
  const title = side === "customer" ? "Import customers" : "Import suppliers";
  const saving = step.at === "saving";
  const taxIdLabel = useTaxIdLabel();

  const choose = async () => {
    const file = await pickFile(CSV_FILES);
    if (!file) return;
    setStep({ at: "reading" });
    try {
      const plan = importPlan(await readRows(file), side, taxIdLabel);
      if ("problem" in plan) setStep({ at: "choose", problem: plan.problem });
      else if (plan.rows.length === 0) setStep({ at: "choose", problem: "This file has no contacts under its headings." });
      else setStep({ at: "ready", file: file.name, rows: plan.rows });
    } catch (error) {
      setStep({ at: "choose", problem: formMessage(error) });
    }
  };

  const run = async (rows: readonly ImportRow[]) => {
    setStep({ at: "saving", done: 0, total: rows.length });
    const outcome = await importRows(rows, (done) => setStep({ at: "saving", done, total: rows.length }));
    await invalidateBooks();
    if (outcome.refused.length === 0) toast.success(outcomeText(outcome));
    setStep({ at: "done", outcome });
  };

  const footer =
    step.at === "ready" ? (
      <>
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button onClick={() => void run(step.rows)}>
          Import {step.rows.length.toLocaleString("en")} {step.rows.length === 1 ? "row" : "rows"}
        </Button>
      </>
    ) : (
      <Button variant="outline" disabled={saving} onClick={onClose}>
        {step.at === "done" ? "Done" : "Cancel"}
      </Button>
    );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !saving && onClose()} dismissible={!saving} title={title} footer={footer}>
      <div className="flex flex-col gap-4 text-sm" data-slot="contacts-import">
        {step.at === "choose" && (
          <>
            <p>
              Choose a CSV file whose first row names its columns. Name is needed; any of {contactColumns(taxIdLabel).slice(1).join(", ")} may follow. A row with a contact id changes that contact; a row without a kind
              becomes a {side}.
            </p>
            {step.problem && (
              <Alert variant="destructive">
                <AlertDescription>{step.problem}</AlertDescription>
              </Alert>
            )}
            <Button className="w-fit" onClick={() => void choose()}>
              Choose a CSV file
            </Button>
          </>
        )}
        {step.at === "ready" && (
          <p>
            {step.file}: {step.rows.length.toLocaleString("en")} {step.rows.length === 1 ? "row" : "rows"} to import. Each is saved on its own; a row your books refuse is listed here with the reason.
          </p>
        )}
        {step.at === "reading" && <BusyNote>{READING_FILE}</BusyNote>}
        {step.at === "saving" && (
          <BusyNote>
            Importing {step.done.toLocaleString("en")} of {step.total.toLocaleString("en")}…
          </BusyNote>
        )}
        {step.at === "done" && (
          <>
            <p role="status">{outcomeText(step.outcome)}.</p>
            {step.outcome.refused.length > 0 && (
              <Alert variant="warning">
                <AlertTitle>Not imported</AlertTitle>
                <AlertDescription>
                  <ul className="ml-4 list-disc">
                    {step.outcome.refused.map((refusal) => (
                      <li key={refusal.line}>{refusalLine(refusal)}</li>
                    ))}
                  </ul>
                </AlertDescription>
              </Alert>
            )}
          </>
        )}
      </div>
    </ResponsiveDialog>
  );
}
