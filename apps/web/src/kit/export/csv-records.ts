// Reading a CSV text into its records, each kept as it stands in the file beside its
// cells, so that a screen can pass on the engine's own rows byte for byte.

export interface CsvRecord {
  /** The record's text as it stands in the file, without its line end. */
  raw: string;
  cells: string[];
}

const BYTE_ORDER_MARK = "\uFEFF";

/** The records of a CSV text: quoted cells may hold commas, quotes and line ends. Blank lines are dropped. */
export function csvRecords(text: string): CsvRecord[] {
  const body = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  const records: CsvRecord[] = [];
  let cells: string[] = [];
  let cell = "";
  let cellStart = true;
  let quoted = false;
  let recordStart = 0;
  const endRecord = (end: number) => {
    cells.push(cell);
    if (cells.some((each) => each !== "")) records.push({ raw: body.slice(recordStart, end), cells });
    cells = [];
    cell = "";
    cellStart = true;
  };
  let at = 0;
  while (at < body.length) {
    const char = body[at]!;
    if (quoted) {
      if (char === '"' && body[at + 1] === '"') {
        cell += '"';
        at += 2;
        continue;
      }
      if (char === '"') quoted = false;
      else cell += char;
      at += 1;
    } else if (char === '"' && cellStart) {
      quoted = true;
      cellStart = false;
      at += 1;
    } else if (char === ",") {
      cells.push(cell);
      cell = "";
      cellStart = true;
      at += 1;
    } else if (char === "\r" || char === "\n") {
      endRecord(at);
      at += char === "\r" && body[at + 1] === "\n" ? 2 : 1;
      recordStart = at;
    } else {
      cell += char;
      cellStart = false;
      at += 1;
    }
  }
  if (recordStart < body.length) endRecord(body.length);
  return records;
}
