// The first step: the file, dropped or picked, and the source to read it as.
import { Alert, AlertDescription, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldLabel, FileDropZone, READING_FILE, Select } from "@/kit";
import { FILE_ACCEPT } from "./file-kind";
import type { StatementReader } from "./readers";
import { AUTO } from "./screen-parts";

export function ChooseStep({
  readers,
  source,
  onSource,
  busy,
  error,
  onFile,
}: {
  readers: readonly StatementReader[];
  source: string;
  onSource: (value: string) => void;
  busy: boolean;
  error: string | undefined;
  onFile: (file: File | undefined) => void;
}) {
  const items = [{ value: AUTO, label: "Detect automatically" }, ...readers.map((reader) => ({ value: reader.id, label: reader.label }))];
  return (
    <Card>
      <CardHeader>
        <CardTitle>Choose a statement file</CardTitle>
        <CardDescription>The file is read on this device; only its transactions reach your books.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <Alert variant="destructive">
            <AlertDescription data-testid="import-error">{error}</AlertDescription>
          </Alert>
        )}
        <Field>
          <FieldLabel id="import-source">Source</FieldLabel>
          <Select items={items} value={source} onValueChange={onSource} aria-labelledby="import-source" disabled={busy} />
        </Field>
        <FileDropZone prompt="Drop the statement here" label="Statement file" accept={FILE_ACCEPT} busy={busy ? READING_FILE : null} onFile={onFile} />
      </CardContent>
    </Card>
  );
}
