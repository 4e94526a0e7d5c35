// A file dropped or picked: the dashed zone with its "Choose a file" button, the
// hidden input it opens, and a line of progress in its place while the file is read.
// The input is emptied after each pick, so the same file can be picked again.
import { useRef, useState, type DragEvent } from "react";
import { Button } from "./button";
import { BusyNote } from "./busy-note";

export interface FileDropZoneProps {
  /** What the zone asks for, before "or" and the button: "Drop the bill here". */
  prompt?: string;
  /** The button's own words, "Choose a file" unless given. */
  buttonLabel?: string;
  /** Said under the button instead of the prompt before it: "Or drop the file here.". */
  dropNote?: string;
  /** The file input's accessible name. */
  label: string;
  accept: string;
  /** While a file is read: the line shown instead of the button. */
  busy: string | null;
  onFile: (file: File | undefined) => void;
}

export function FileDropZone({ prompt, buttonLabel = "Choose a file", dropNote, label, accept, busy, onFile }: FileDropZoneProps) {
  const [over, setOver] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setOver(false);
    onFile(event.dataTransfer.files[0]);
  };
  return (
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
        <BusyNote>{busy}</BusyNote>
      ) : (
        <>
          {prompt && <p className="text-sm text-muted-foreground">{prompt}, or</p>}
          <Button type="button" onClick={() => input.current?.click()}>
            {buttonLabel}
          </Button>
          {dropNote && <p className="text-sm text-muted-foreground">{dropNote}</p>}
        </>
      )}
      <input
        ref={input}
        type="file"
        accept={accept}
        className="sr-only"
        aria-label={label}
        onChange={(event) => {
          onFile(event.target.files?.[0]);
          event.target.value = "";
        }}
      />
    </div>
  );
}
