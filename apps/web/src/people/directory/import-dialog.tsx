// Importing people from a CSV file: the engine saves each row on its own, so rows it
// refuses are told by their line number while the others stay saved.
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { CsvImportDialog, csvRecords } from "@/kit";
import { toast } from "@/notify/notify";
import type { EmployeeImportResult } from "../people-types";
import { WORDS } from "../people-words";

// More refusals than this go unlisted: the summary still counts them.
const TOLD_ROWS = 3;

export function ImportDialog({ onClose }: { onClose: () => void }) {
  const run = async (text: string) => {
    const result = (await db.importEmployeesCsv(text)) as EmployeeImportResult;
    await invalidateBooks();
    for (const error of result.errors.slice(0, TOLD_ROWS)) toast.warning(WORDS.importRowError(error.row, error.message));
    return WORDS.imported(result.employees.length, result.errors.length);
  };
  return (
    <CsvImportDialog
      title={WORDS.importTitle}
      intro={<p>{WORDS.importIntro}</p>}
      describe={(text) => <p>{WORDS.importRows(Math.max(0, csvRecords(text).length - 1))}</p>}
      run={run}
      onClose={onClose}
    />
  );
}
