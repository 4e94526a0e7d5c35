// The first step: the cash book file, picked or dropped.
import { Alert, AlertDescription, Card, CardContent, CardDescription, CardHeader, CardTitle, FileDropZone } from "@/kit";
import { SHEET_ACCEPT } from "./read-sheet-file";
import { CHOOSE_BUTTON, CHOOSE_DROP, CHOOSE_NOTE, CHOOSE_TITLE, READING } from "./texts";

export function FileStep({ busy, error, onFile }: { busy: boolean; error: string | undefined; onFile: (file: File | undefined) => void }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{CHOOSE_TITLE}</CardTitle>
        <CardDescription>{CHOOSE_NOTE}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <Alert variant="destructive">
            <AlertDescription data-testid="sheet-error">{error}</AlertDescription>
          </Alert>
        )}
        <FileDropZone buttonLabel={CHOOSE_BUTTON} dropNote={CHOOSE_DROP} label="Spreadsheet file" accept={SHEET_ACCEPT} busy={busy ? READING : null} onFile={onFile} />
      </CardContent>
    </Card>
  );
}
