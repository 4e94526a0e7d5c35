// The kinds of file the program saves and opens, their one extension each (as
// the desktop shell's dialogs know them), and the names we propose for them.

export const FILE_KINDS = ["backup", "csv", "spreadsheet", "pdf", "archive", "database"] as const;
export type FileKind = (typeof FILE_KINDS)[number];

export const FILE_EXTENSIONS: Readonly<Record<FileKind, string>> = {
  backup: "tavoro",
  csv: "csv",
  spreadsheet: "xlsx",
  pdf: "pdf",
  archive: "zip",
  database: "sqlite",
};

export const FILE_TYPES: Readonly<Record<FileKind, string>> = {
  backup: "application/octet-stream",
  csv: "text/csv;charset=utf-8",
  spreadsheet: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  pdf: "application/pdf",
  archive: "application/zip",
  database: "application/vnd.sqlite3",
};

const MAX_NAME_BYTES = 180;
// Characters no file name may hold on the systems the program runs on, and controls.
// eslint-disable-next-line no-control-regex -- matching control characters is the point
const FORBIDDEN = /[/\\:*?"<>|\u0000-\u001f\u007f-\u009f]/g;
const FALLBACK_BASE = "Tavoro";

function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

/**
 * A name the save dialog accepts: no path or reserved characters, no leading
 * dot, the kind's extension (letter case included), at most 180 bytes. Names
 * are often made from a business's name ("A/B Traders"), which the shell would
 * otherwise refuse.
 */
export function fileNameFor(suggested: string, kind: FileKind): string {
  const extension = `.${FILE_EXTENSIONS[kind]}`;
  let base = suggested.replace(FORBIDDEN, "-").trim();
  if (base.toLowerCase().endsWith(extension)) base = base.slice(0, -extension.length);
  base = base.replace(/^[.\s]+/, "").trimEnd();
  if (base === "") base = FALLBACK_BASE;
  const room = MAX_NAME_BYTES - extension.length;
  const characters = [...base];
  while (utf8Length(characters.join("")) > room) characters.pop();
  return `${characters.join("").trimEnd() || FALLBACK_BASE}${extension}`;
}
