// What the account step sends: the typed balances read as money, the file's identity,
// and `importStatement`'s argument.
import type { ReaderLine, ReaderResult } from "@/wasm/importers";
import { BAD_BALANCES } from "./texts";

/**
 * The identity of what is imported: the file's bytes, and for one account's statement of
 * a file of several the account too, so each of them is a statement of its own.
 */
export async function statementHash(bytes: Uint8Array, part?: string): Promise<string> {
  if (!part) return sha256Hex(bytes);
  const tail = new TextEncoder().encode(`\n${part}`);
  const joined = new Uint8Array(bytes.length + tail.length);
  joined.set(bytes);
  joined.set(tail, bytes.length);
  return sha256Hex(joined);
}

/** Lower-case hexadecimal SHA-256 of the file's bytes. */
export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>);
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export interface ImportStatementInput {
  lines: ReaderLine[];
  moneyAccountId: string;
  sourceFileName: string | null;
  sourceHash: string | null;
  periodStart?: string | null;
  periodEnd?: string | null;
  openingBalance: number | null;
  closingBalance: number | null;
  balanceNote: string | null;
}

/** A balance the account step starts with: the file's, written as the book's money fields write it ("15,000.00"). */
export function balancePrefill(minor: number | undefined, format: (minor: number) => string): string {
  return typeof minor === "number" && Number.isSafeInteger(minor) ? format(minor) : "";
}

export type BalancesAnswer = { ok: true; opening: number | null; closing: number | null } | { ok: false; message: string };

/** The typed balances: empty is none, anything else must read as money. */
export function readBalances(opening: string, closing: string, parse: (text: string) => number | null): BalancesAnswer {
  const read = (text: string): number | null | undefined => {
    if (!text.trim()) return null;
    const value = parse(text);
    return value === null ? undefined : value;
  };
  const open = read(opening);
  const close = read(closing);
  if (open === undefined || close === undefined) return { ok: false, message: BAD_BALANCES };
  return { ok: true, opening: open, closing: close };
}

export function importArgs(input: {
  result: ReaderResult;
  moneyAccountId: string;
  fileName: string;
  sourceHash: string;
  opening: number | null;
  closing: number | null;
  note: string;
}): ImportStatementInput {
  const { result } = input;
  return {
    lines: result.lines,
    moneyAccountId: input.moneyAccountId,
    sourceFileName: input.fileName,
    sourceHash: input.sourceHash,
    ...(result.periodStart ? { periodStart: result.periodStart } : {}),
    ...(result.periodEnd ? { periodEnd: result.periodEnd } : {}),
    openingBalance: input.opening,
    closingBalance: input.closing ?? result.closingBalance ?? null,
    balanceNote: input.note,
  };
}
