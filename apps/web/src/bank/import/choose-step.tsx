// The first step: the file, dropped or picked, and the source to read it as.
import { useRef, useState, type DragEvent } from "react";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldLabel, Select, Spinner } from "@/kit";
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
  const [over, setOver] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const items = [{ value: AUTO, label: "Detect automatically" }, ...readers.map((reader) => ({ value: reader.id, label: reader.label }))];
  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setOver(false);
    onFile(event.dataTransfer.files[0]);
  };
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
        <div
          data-testid="drop-zone"
          onDragOver={(event) => {
            event.preventDefault();
            setOver(true);
          }}
          onDragLeave={() => setOver(false)}
          onDrop={drop}
          className={`flex flex-col items-center gap-3 rounded-lg border-2 border-dashed p-8 text-center ${over ? "border-primary bg-muted" : ""}`}
        >
          {busy ? (
            <div className="flex items-center gap-2 text-sm text-muted-foreground">
              <Spinner decorative /> Reading the file…
            </div>
          ) : (
            <>
              <p className="text-sm text-muted-foreground">Drop the statement here, or</p>
              <Button type="button" onClick={() => input.current?.click()}>
                Choose a file
              </Button>
            </>
          )}
          <input
            ref={input}
            type="file"
            accept={FILE_ACCEPT}
            className="sr-only"
            aria-label="Statement file"
            onChange={(event) => {
              onFile(event.target.files?.[0]);
              event.target.value = "";
            }}
          />
        </div>
      </CardContent>
    </Card>
  );
}
