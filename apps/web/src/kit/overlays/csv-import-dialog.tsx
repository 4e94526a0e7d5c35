// A dialog that hands one CSV file whole to an engine import: the file is chosen, what it
// holds is shown, and the engine either takes all of it or refuses it in its own sentence
// with nothing saved, the file kept so that it can be sent again or another chosen.
import { useState, type ReactNode } from "react";
import { pickFile } from "@/files/open";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { Alert, AlertDescription, AlertTitle } from "../ui/alert";
import { Button } from "../ui/button";
import { ResponsiveDialog } from "./dialog";

const CSV_FILES = ".csv,text/csv";

export interface CsvImportDialogProps {
  title: string;
  /** What the file must hold. */
  intro: ReactNode;
  /** What the chosen text holds, shown before it is sent. */
  describe: (text: string) => ReactNode;
  /** The engine's import of the whole text; answers the sentence told once it is saved. */
  run: (text: string) => Promise<string>;
  /** Further buttons beside the file button, such as a blank layout to fill in. */
  extra?: ReactNode;
  importLabel?: string;
  onClose: () => void;
}

export function CsvImportDialog({ title, intro, describe, run, extra, importLabel = "Import", onClose }: CsvImportDialogProps) {
  const [file, setFile] = useState<{ name: string; text: string } | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const choose = async () => {
    const picked = await pickFile(CSV_FILES);
    if (!picked) return;
    setRefusal(null);
    try {
      setFile({ name: picked.name, text: await picked.text() });
    } catch (error) {
      setFile(null);
      setRefusal(formMessage(error));
    }
  };

  const send = async () => {
    if (!file) return;
    setBusy(true);
    setRefusal(null);
    try {
      const done = await run(file.text);
      toast.success(done);
      onClose();
    } catch (error) {
      setRefusal(formMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      <Button variant="outline" disabled={busy} onClick={onClose}>
        Cancel
      </Button>
      <Button disabled={!file || busy} aria-busy={busy || undefined} onClick={() => void send()}>
        {busy ? "Importing…" : importLabel}
      </Button>
    </>
  );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !busy && onClose()} dismissible={!busy} title={title} footer={footer}>
      <div className="flex flex-col gap-4 text-sm" data-slot="csv-import">
        <div className="text-muted-foreground">{intro}</div>
        <div className="flex flex-wrap gap-2">
          <Button variant={file ? "outline" : "default"} size="sm" disabled={busy} onClick={() => void choose()}>
            {file ? "Choose another file" : "Choose a CSV file"}
          </Button>
          {extra}
        </div>
        {file && (
          <div className="flex flex-col gap-2" data-slot="csv-import-file">
            <p className="font-medium">{file.name}</p>
            {describe(file.text)}
          </div>
        )}
        {refusal && (
          <Alert variant="destructive" data-slot="import-refusal">
            <AlertTitle>Nothing was imported</AlertTitle>
            <AlertDescription>{refusal}</AlertDescription>
          </Alert>
        )}
      </div>
    </ResponsiveDialog>
  );
}
