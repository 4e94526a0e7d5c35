// A spreadsheet brought in row by row, pasted or chosen as a CSV file. The engine takes
// each row on its own: the rows it refuses are listed with its reason and the dialog
// stays open, so they can be corrected and sent again.
import { useId, useState, type ReactNode } from "react";
import { Alert, AlertDescription, AlertTitle, Button, ResponsiveDialog, Textarea } from "@/kit";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

const CSV_FILES = ".csv,text/csv";

export interface HrImportResult {
  imported: number;
  errors: { row: number; code: string; text: string }[];
}

export interface RowsImportWords {
  title: string;
  intro: string;
  text: string;
  placeholder: string;
  chooseFile: string;
  run: string;
  running: string;
  done: string;
  cancel: string;
  empty: string;
  refusedTitle: string;
  refusedRow: (row: number, text: string) => string;
  imported: (n: number) => string;
}

export const ROW_IMPORT_WORDS = {
  chooseFile: "Choose a CSV file",
  run: "Import",
  running: "Importing…",
  done: "Done",
  cancel: "Cancel",
  refusedTitle: "These rows were not imported",
  refusedRow: (row: number, text: string) => `Row ${row}: ${text}`,
};

/** `children` are further fields the import reads beside the rows, such as a default date. */
export function RowsImportDialog({ words, run, onClose, children }: { words: RowsImportWords; run: (text: string) => Promise<HrImportResult>; onClose: () => void; children?: ReactNode }) {
  const id = useId();
  const [text, setText] = useState("");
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
      setRefusal(words.empty);
      return;
    }
    setBusy(true);
    setRefusal(null);
    try {
      const reply = await run(text);
      setResult(reply);
      if (reply.imported > 0) {
        toast.success(words.imported(reply.imported));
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
        {result ? words.done : words.cancel}
      </Button>
      <Button disabled={busy} aria-busy={busy || undefined} onClick={() => void send()}>
        {busy ? words.running : words.run}
      </Button>
    </>
  );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !busy && onClose()} dismissible={!busy} title={words.title} footer={footer}>
      <div className="flex flex-col gap-4 text-sm">
        <p className="text-muted-foreground">{words.intro}</p>
        <div className="flex flex-col gap-2">
          <label htmlFor={`${id}-text`} className="font-medium">
            {words.text}
          </label>
          <Textarea id={`${id}-text`} rows={6} value={text} className="font-mono text-xs" placeholder={words.placeholder} onChange={(event) => setText(event.target.value)} />
          <Button variant="outline" size="sm" className="w-fit" disabled={busy} onClick={() => void choose()}>
            {words.chooseFile}
          </Button>
        </div>
        {children}
        {refusal && (
          <Alert variant="destructive">
            <AlertDescription>{refusal}</AlertDescription>
          </Alert>
        )}
        {result && result.errors.length > 0 && (
          <Alert variant="warning" data-slot="import-refused">
            <AlertTitle>{words.refusedTitle}</AlertTitle>
            <AlertDescription>
              <ul className="flex flex-col gap-1">
                {result.errors.map((error) => (
                  <li key={`${error.row}-${error.code}`}>{words.refusedRow(error.row, error.text)}</li>
                ))}
              </ul>
            </AlertDescription>
          </Alert>
        )}
      </div>
    </ResponsiveDialog>
  );
}
