// "Add from file": a package file read and checked before the engine sees it, handed
// on as text for the add sheet.
import { useRef } from "react";
import { Button } from "@/kit";
import { toast } from "@/notify/notify";
import { readPackageFile } from "./add-rules";

export function AddFromFile({ onPackage }: { onPackage: (text: string) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const read = async (file: File | undefined) => {
    if (!file) return;
    const read = readPackageFile(await file.text());
    if (read.ok) onPackage(read.text);
    else toast.error(read.error);
  };
  return (
    <>
      <Button variant="outline" onClick={() => input.current?.click()}>
        Add from file
      </Button>
      <input
        ref={input}
        type="file"
        accept=".tblock,.json,application/json"
        aria-label="Package file"
        className="hidden"
        onChange={(event) => {
          void read(event.target.files?.[0]);
          event.target.value = "";
        }}
      />
    </>
  );
}
