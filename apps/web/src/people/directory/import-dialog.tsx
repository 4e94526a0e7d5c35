// Importing people from a CSV file: the engine saves each row on its own, so rows it
// refuses are told by their line number while the others stay saved.
import { useRef, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, CsvImportDialog, csvRecords, ResponsiveDialog } from "@/kit";
import type { EmployeeImportResult } from "../people-types";
import { WORDS } from "../people-words";

// A file of thousands can be refused row by row: past this many the report counts the rest.
const LISTED_ROWS = 100;

/** What was saved and, by their line, the rows refused: kept on screen until read. */
function ImportReport({ result, onClose }: { result: EmployeeImportResult; onClose: () => void }) {
  const listed = result.errors.slice(0, LISTED_ROWS);
  const unlisted = result.errors.length - listed.length;
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={WORDS.importFinished}
      footer={<Button onClick={onClose}>{WORDS.done}</Button>}
    >
      <div className="flex flex-col gap-3 text-sm">
        <p className="font-medium">{WORDS.imported(result.employees.length, result.errors.length)}</p>
        <p className="text-muted-foreground">{WORDS.importFixRows}</p>
        <ul className="flex flex-col gap-1" data-slot="import-refused-rows">
          {listed.map((error) => (
            <li key={error.row}>{WORDS.importRowError(error.row, error.message)}</li>
          ))}
        </ul>
        {unlisted > 0 && <p className="text-muted-foreground">{WORDS.importMoreRows(unlisted)}</p>}
      </div>
    </ResponsiveDialog>
  );
}

export function ImportDialog({ onClose }: { onClose: () => void }) {
  const [report, setReport] = useState<EmployeeImportResult | null>(null);
  // Set as the import answers, before the file dialog closes itself.
  const refused = useRef(false);
  const run = async (text: string) => {
    const result = (await db.importEmployeesCsv(text)) as EmployeeImportResult;
    await invalidateBooks();
    if (result.errors.length > 0) {
      refused.current = true;
      setReport(result);
    }
    return WORDS.imported(result.employees.length, result.errors.length);
  };
  if (report) return <ImportReport result={report} onClose={onClose} />;
  return (
    <CsvImportDialog
      title={WORDS.importTitle}
      intro={<p>{WORDS.importIntro}</p>}
      describe={(text) => <p>{WORDS.importRows(Math.max(0, csvRecords(text).length - 1))}</p>}
      run={run}
      onClose={() => !refused.current && onClose()}
    />
  );
}
