// The opening balances brought in from a spreadsheet, with the as-at day that a row
// without its own takes.
import { useId, useState } from "react";
import { DatePicker } from "@/kit";
import { db } from "@/engine/client";
import { ROW_IMPORT_WORDS, RowsImportDialog, type HrImportResult } from "../rows-import-dialog";
import { LEAVE_WORDS as WORDS } from "./leave-words";

const IMPORT_WORDS = {
  ...ROW_IMPORT_WORDS,
  title: WORDS.importOpenings,
  intro: WORDS.importIntro,
  text: WORDS.importText,
  placeholder: "staff number,type,days,as at\nS001,ke.annual,12.5,2026-01-01",
  empty: WORDS.importEmpty,
  imported: WORDS.importedRows,
};

export function OpeningsImportDialog({ onClose }: { onClose: () => void }) {
  const id = useId();
  const [asAt, setAsAt] = useState("");
  return (
    <RowsImportDialog words={IMPORT_WORDS} onClose={onClose} run={async (text) => (await db.importOpeningLeaveCsv(asAt ? { text, asAt } : { text })) as HrImportResult}>
      <div className="flex flex-col gap-2">
        <span id={`${id}-as-at`} className="font-medium">
          {WORDS.importAsAt}
        </span>
        <DatePicker aria-labelledby={`${id}-as-at`} value={asAt} onValueChange={(next) => setAsAt(next ?? "")} />
      </div>
    </RowsImportDialog>
  );
}
