// What kind of statement a chosen file is: its first bytes say PDF whatever its name,
// otherwise the name's extension decides.
import { TOO_BIG, UNKNOWN_KIND } from "./texts";

export const MAX_FILE_BYTES = 20_971_520;

/** The file picker's accept list. */
export const FILE_ACCEPT = ".pdf,.csv,.xlsx,.xls,.ofx,.qfx,.txt,application/pdf,text/csv";

export type FileKind = "pdf" | "table" | "spreadsheet" | "ofx" | "text";

const BY_EXTENSION: Readonly<Record<string, FileKind>> = {
  pdf: "pdf",
  csv: "table",
  xlsx: "spreadsheet",
  xls: "spreadsheet",
  ofx: "ofx",
  qfx: "ofx",
  txt: "text",
};

export type KindAnswer = { ok: true; kind: FileKind } | { ok: false; message: string };

function startsWithPdf(head: Uint8Array): boolean {
  return head.length >= 4 && head[0] === 0x25 && head[1] === 0x50 && head[2] === 0x44 && head[3] === 0x46;
}

export function fileKind(name: string, head: Uint8Array): KindAnswer {
  if (startsWithPdf(head)) return { ok: true, kind: "pdf" };
  const extension = (name.split(".").pop() ?? "").toLowerCase();
  const kind = Object.hasOwn(BY_EXTENSION, extension) ? BY_EXTENSION[extension] : undefined;
  return kind ? { ok: true, kind } : { ok: false, message: UNKNOWN_KIND };
}

/** The size refusal, before anything of the file is read. */
export function sizeRefusal(size: number): string | null {
  return size > MAX_FILE_BYTES ? TOO_BIG : null;
}
