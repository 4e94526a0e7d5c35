import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

// The largest files the readers take, as the browser roads and benchmarks read them,
// and a ticker on the page that tells how long the page was ever kept from answering.

/** The readers' size limit (20 MiB). */
export const MAX_FILE_BYTES = 20_971_520;

/** A cash book CSV of five cells a row, as near 20,971,520 bytes as its lines come. */
export function largestCashBook() {
  const lines = ["Date,Details,Category,Receipts,Payments\n"];
  let size = lines[0].length;
  for (let n = 0; ; n += 1) {
    const money = String(100 + (n % 9000));
    const line = `${1 + (n % 28)}/${1 + (n % 12)}/2025,Takings ${n % 100},${n % 3 === 0 ? `Rent,,${money}` : `Sales,${money},`}\n`;
    if (size + line.length > MAX_FILE_BYTES) break;
    lines.push(line);
    size += line.length;
  }
  return Buffer.from(lines.join(""));
}

/** The rows the cell budget takes at the most: 1,333,331 rows of three cells below a header. */
export const MOST_ROWS = 1_333_331;

/** The most lines one statement import takes. */
export const MOST_STATEMENT_LINES = 100_000;

/** A file of `rows` rows of three cells below a header (the most the cell budget takes). */
export function mostRows(header = "Date,Details,Amount", rows = MOST_ROWS) {
  const lines = [`${header}\n`];
  const details = ["Tea", "Gas", "Pay", "Oil", "Fee"];
  for (let n = 0; n < rows; n += 1) lines.push(`${1 + (n % 28)}/${1 + (n % 9)}/25,${details[n % 5]},${n % 2 ? "" : "-"}${1 + (n % 9)}\n`);
  return Buffer.from(lines.join(""));
}

/**
 * The file written to a folder of its own, as a path the browser reads itself: a
 * buffer handed to `setInputFiles` is decoded on the page, which holds it seconds
 * for a file this large.
 */
export function onDisk(name, buffer) {
  const file = path.join(mkdtempSync(path.join(tmpdir(), "tavoro-large-")), name);
  writeFileSync(file, buffer);
  return file;
}

/**
 * Starts a ticker on the page: every 10 ms it notes how long since it last ran.
 * `tickerReading(page)` answers the longest gap (ms) and the ticks since started.
 */
export async function startTicker(page) {
  await page.evaluate(() => {
    const ticker = { longest: 0, ticks: 0, last: performance.now() };
    globalThis.__ticker = ticker;
    setInterval(() => {
      const now = performance.now();
      ticker.longest = Math.max(ticker.longest, now - ticker.last);
      ticker.ticks += 1;
      ticker.last = now;
    }, 10);
  });
}

export const tickerReading = (page) =>
  page.evaluate(() => {
    const ticker = globalThis.__ticker;
    // A gap still open counts too.
    return { longest: Math.max(ticker.longest, performance.now() - ticker.last), ticks: ticker.ticks };
  });
