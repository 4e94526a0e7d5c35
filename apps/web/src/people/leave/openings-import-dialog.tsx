// The opening balances brought in from a spreadsheet, pasted or chosen as a CSV file.
// The engine takes each row on its own: the rows it refuses are listed with its reason
// and the dialog stays open, so they can be corrected and sent again.
import { useId, useState } from "react";
import { Alert, AlertDescription, AlertTitle, Button, DatePicker, ResponsiveDialog, Textarea } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import type { HrImportResult } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

const CSV_FILES = ".csv,text/csv";

export function OpeningsImportDialog({ onClose }: { onClose: () => void }) {
  const id = useId();
  const [text, setText] = useState("");
  const [asAt, setAsAt] = useState("");
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [result, setResult] = useState<HrImportResult | null>(null);

  const choose = async () => {
    const picked = await pickFile(CSV_FILES);
    if (!picked) return;
    try {
      setText(await picked.text());
      setRefusal(null);
    } catch (error) {
      setRefusal(formMessage(error));
    }
  };

  const send = async () => {
    if (!text.trim()) {
      setRefusal(WORDS.importEmpty);
      return;
    }
    setBusy(true);
    setRefusal(null);
    try {
      const reply = (await db.importOpeningLeaveCsv(asAt ? { text, asAt } : { text })) as HrImportResult;
      setResult(reply);
      if (reply.imported > 0) {
        toast.success(WORDS.importedRows(reply.imported));
        void invalidateBooks();
      }
      if (reply.errors.length === 0) onClose();
    } catch (error) {
      setRefusal(formMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      <Button variant="outline" disabled={busy} onClick={onClose}>
        {result ? WORDS.done : WORDS.cancel}
      </Button>
      <Button disabled={busy} aria-busy={busy || undefined} onClick={() => void send()}>
        {busy ? WORDS.importing : WORDS.importRun}
      </Button>
    </>
  );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !busy && onClose()} dismissible={!busy} title={WORDS.importOpenings} footer={footer}>
      <div className="flex flex-col gap-4 text-sm">
        <p className="text-muted-foreground">{WORDS.importIntro}</p>
        <div className="flex flex-col gap-2">
          <label htmlFor={`${id}-text`} className="font-medium">
            {WORDS.importText}
          </label>
          <Textarea id={`${id}-text`} rows={6} value={text} className="font-mono text-xs" placeholder={"staff number,type,days,as at\nS001,ke.annual,12.5,2026-01-01"} onChange={(event) => setText(event.target.value)} />
          <Button variant="outline" size="sm" className="w-fit" disabled={busy} onClick={() => void choose()}>
            {WORDS.chooseFile}
          </Button>
        </div>
        <div className="flex flex-col gap-2">
          <span id={`${id}-as-at`} className="font-medium">
            {WORDS.importAsAt}
          </span>
          <DatePicker aria-labelledby={`${id}-as-at`} value={asAt} onValueChange={(next) => setAsAt(next ?? "")} />
        </div>
        {refusal && (
          <Alert variant="destructive">
            <AlertDescription>{refusal}</AlertDescription>
          </Alert>
        )}
        {result && result.errors.length > 0 && (
          <Alert variant="warning" data-slot="import-refused">
            <AlertTitle>{WORDS.refusedTitle}</AlertTitle>
            <AlertDescription>
              <ul className="flex flex-col gap-1">
                {result.errors.map((error) => (
                  <li key={`${error.row}-${error.code}`}>{WORDS.refusedRow(error.row, error.text)}</li>
                ))}
              </ul>
            </AlertDescription>
          </Alert>
        )}
      </div>
    </ResponsiveDialog>
  );
}
