// What kind of statement a chosen file is: what its first bytes hold decides whatever its
// name says (banks save CSV and HTML tables as ".xls", and a renamed file keeps its
// content), and only a file they say nothing of goes by the name's extension.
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

/** How many of a file's first bytes its kind is told from. */
export const KIND_HEAD_BYTES = 1024;

const startsWith = (head: Uint8Array, magic: readonly number[]) => head.length >= magic.length && magic.every((byte, at) => head[at] === byte);

const PDF = [0x25, 0x50, 0x44, 0x46];
const ZIP = [0x50, 0x4b, 0x03, 0x04];
const COMPOUND = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

/** The kind the content says, or none when it is plain text that any table or text reader may hold. */
function kindByContent(head: Uint8Array): FileKind | null {
  if (startsWith(head, PDF)) return "pdf";
  // The reader module tells a workbook, an HTML table and CSV text apart itself.
  if (startsWith(head, ZIP) || startsWith(head, COMPOUND)) return "spreadsheet";
  const text = new TextDecoder("latin1").decode(head).replace(/^\uFEFF|^\u00EF\u00BB\u00BF/, "").trimStart().toLowerCase();
  if (text.startsWith("ofxheader") || (text.startsWith("<") && text.includes("<ofx>"))) return "ofx";
  if (text.startsWith("<") && /<(table|html|!doctype html)\b/.test(text)) return "spreadsheet";
  return null;
}

export function fileKind(name: string, head: Uint8Array): KindAnswer {
  const extension = (name.split(".").pop() ?? "").toLowerCase();
  const named = Object.hasOwn(BY_EXTENSION, extension) ? BY_EXTENSION[extension] : undefined;
  const held = kindByContent(head);
  if (held) return { ok: true, kind: held };
  return named ? { ok: true, kind: named } : { ok: false, message: UNKNOWN_KIND };
}

/** The size refusal, before anything of the file is read. */
export function sizeRefusal(size: number): string | null {
  return size > MAX_FILE_BYTES ? TOO_BIG : null;
}
