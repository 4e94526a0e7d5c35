// The normal forms by which old names, numbers and references are compared, and
// how an old account is found again from the way another file names it.
import type { SwitchAccount } from "./switch-file";

/** Lower case; every run of other characters than letters, digits, # / & % : is one space. */
export function normalName(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}#/&%:]+/gu, " ")
    .trim();
}

/** The part after the last colon: a sub-account's own name without its parents. */
export function lastSegment(name: string): string {
  const at = name.lastIndexOf(":");
  return (at < 0 ? name : name.slice(at + 1)).trim();
}

/** Words of three or more letters in the normal form. */
export function longWords(text: string): string[] {
  return normalName(text)
    .split(/[\s:]+/)
    .filter((word) => [...word].length >= 3);
}

/** Whether the normal form holds the phrase as whole words. */
export function holdsWords(text: string, phrase: string): boolean {
  return ` ${normalName(text).replace(/:/g, " ")} `.includes(` ${phrase} `);
}

export interface AccountFinder {
  find(reference: string): SwitchAccount | undefined;
  /** The old account a balance line is of: by its key, its code, then its name. */
  findLine(line: { key: string; code?: string; name: string }): SwitchAccount | undefined;
}

/** Finds an old account by its key, its code, its name, then its name's last segment. */
export function accountFinder(accounts: readonly SwitchAccount[]): AccountFinder {
  const byKey = new Map<string, SwitchAccount>();
  const byCode = new Map<string, SwitchAccount>();
  const byName = new Map<string, SwitchAccount>();
  const bySegment = new Map<string, SwitchAccount>();
  for (const account of accounts) {
    if (!byKey.has(account.key)) byKey.set(account.key, account);
    if (account.code && !byCode.has(account.code)) byCode.set(account.code, account);
    const name = normalName(account.name);
    if (!byName.has(name)) byName.set(name, account);
    const segment = normalName(lastSegment(account.name));
    if (!bySegment.has(segment)) bySegment.set(segment, account);
  }
  const find = (reference: string) =>
    byKey.get(reference) ??
    byCode.get(reference) ??
    byName.get(normalName(reference)) ??
    bySegment.get(normalName(lastSegment(reference)));
  return {
    find,
    findLine: (line) => byKey.get(line.key) ?? (line.code ? byCode.get(line.code) : undefined) ?? find(line.name),
  };
}

const order = new Intl.Collator("en", { numeric: true, sensitivity: "base" });

/** Orders by code, by name where there is no code. */
export function byCodeThenName(a: { code?: string; name: string }, b: { code?: string; name: string }): number {
  return order.compare(a.code || a.name, b.code || b.name) || order.compare(a.name, b.name);
}

export function compareText(a: string, b: string): number {
  return order.compare(a, b);
}
