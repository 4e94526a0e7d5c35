// A file the person's screens upload (a document, a signed contract): chosen with the
// system picker, shown by name with a way to choose another, and stored as a people file.
import { useRef, useState } from "react";
import { Button } from "@/kit";
import { db } from "@/engine/client";
import { pickFile } from "@/files/open";

/** The chosen file; `chosen` is what a submit reads, the file of the latest pick rather than of a render. */
export function usePickedFile(accept: string) {
  const [file, setFile] = useState<File | null>(null);
  const chosen = useRef<File | null>(null);
  /** Opens the picker; the file picked, or null when none was. */
  const choose = async (): Promise<File | null> => {
    const picked = await pickFile(accept);
    if (!picked) return null;
    chosen.current = picked;
    setFile(picked);
    return picked;
  };
  return { file, chosen, choose };
}

export function PickedFile({ file, choose, label, againLabel }: { file: File | null; choose: () => Promise<unknown>; label: string; againLabel: string }) {
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <Button size="sm" variant={file ? "outline" : "default"} onClick={() => void choose()}>
        {file ? againLabel : label}
      </Button>
      {file && <span className="font-medium">{file.name}</span>}
    </div>
  );
}

const fileInput = async (file: File) => ({ mime: file.type || "application/octet-stream", bytes: new Uint8Array(await file.arrayBuffer()) });

/** Stores the file as a people file under the type it came with; its attachment id. */
export async function storePeopleFile(file: File): Promise<string> {
  return ((await db.addHrAttachment(await fileInput(file))) as { id: string }).id;
}

/** The same for the signed-in employee's file to their own request. */
export async function storeMyPeopleFile(file: File): Promise<string> {
  return ((await db.addMyAttachment(await fileInput(file))) as { id: string }).id;
}
