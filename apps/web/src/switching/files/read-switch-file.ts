// Reading one chosen export file on this device: its size and kind checked, its
// bytes hashed (a file added twice is known by it), a workbook read into sheets,
// any other file decoded as text, and the product's readers run over it.
import {
  type Currency,
  importersReadSpreadsheetAway,
  importersReadSwitchFileAway,
  loadImporters,
  MAX_FILE_BYTES,
  type SwitchFile,
  type SwitchFileInput,
  type SwitchSystem,
} from "@/wasm/importers";
import type { FileEntry } from "../rules/switch-file";
import { W } from "../words";

export const SWITCH_FILE_ACCEPT = ".xlsx,.xls,.csv,.txt,.iif,.xml,text/csv,text/xml,application/xml";
const EXTENSIONS = new Set(["xlsx", "xls", "csv", "txt", "iif", "xml"]);

export interface SwitchReaders {
  load(): Promise<void>;
  readSpreadsheet(bytes: Uint8Array): Promise<{ name: string; rows: string[][] }[]>;
  readSwitchFile(input: SwitchFileInput, system: SwitchSystem, currency: Currency): Promise<SwitchFile>;
}

// Read in the readers' worker: a large file leaves the page free while it is read.
export const importerReaders: SwitchReaders = {
  load: loadImporters,
  readSpreadsheet: importersReadSpreadsheetAway,
  readSwitchFile: importersReadSwitchFileAway,
};

/** A file this screen can't take, in a sentence for the user. */
export class SwitchFileError extends Error {}

function extension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** UTF-16 by its byte-order mark (the mark dropped), else UTF-8. */
export function decodeSwitchText(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes.subarray(2));
  return new TextDecoder("utf-8").decode(bytes);
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as BufferSource));
  return [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

export async function readSwitchFile(
  name: string,
  bytes: Uint8Array,
  system: SwitchSystem,
  currency: Currency,
  readers: SwitchReaders = importerReaders,
): Promise<FileEntry> {
  if (bytes.length > MAX_FILE_BYTES) throw new SwitchFileError(W.tooBig);
  const kind = extension(name);
  if (!EXTENSIONS.has(kind)) throw new SwitchFileError(W.wrongKind);
  const hash = await sha256Hex(bytes);
  await readers.load();
  const input: SwitchFileInput =
    kind === "xlsx" || kind === "xls" ? { name, sheets: await readers.readSpreadsheet(bytes) } : { name, text: decodeSwitchText(bytes) };
  return { hash, name, file: await readers.readSwitchFile(input, system, currency) };
}

/** The list with the entry in place of any earlier one of the same bytes. */
export function withEntry(entries: readonly FileEntry[], entry: FileEntry): FileEntry[] {
  return [...entries.filter((kept) => kept.hash !== entry.hash), entry];
}
