// The statement readers of each country pack, in the order the import screen tries
// them: the pack's own readers, its bank profiles (each a reader of its own), then
// the two generic readers. Plain data shared with the engine's reader tests.
import data from "./statement-readers.json";
import type { BankProfile } from "@/wasm/importers";

export type FileKind = "pdf" | "txt" | "csv" | "xlsx" | "ofx";
export type MoneyRole = "bank" | "mobileMoney" | "cash";

export interface ReaderAccount {
  name?: string;
  words?: string[];
  own?: boolean;
}

export interface StatementReader {
  id: string;
  label: string;
  accepts: FileKind[];
  moneyRole: MoneyRole;
  account?: ReaderAccount;
  /** How the reader module reads it: a Kenyan mobile-money reader, a bank profile, or generic. */
  kind: "ke" | "bank" | "generic";
  profile?: BankProfile;
}

interface PlainReader {
  id: string;
  label: string;
  accepts: string[];
  moneyRole: string;
  account?: ReaderAccount;
}

const READERS = data.readers as PlainReader[];
const PROFILES = data.profiles as BankProfile[];
const PACK_READERS = data.packs as Record<string, string[]>;

/** What a bank profile is as a reader: its files, its money role and the account it belongs to. */
export function profileAsReader(profile: BankProfile): Omit<StatementReader, "kind" | "profile"> {
  return {
    id: profile.id,
    label: profile.label,
    accepts: profile.pdf ? ["csv", "xlsx", "pdf"] : ["csv", "xlsx"],
    moneyRole: "bank",
    account: { name: profile.label, words: profile.words },
  };
}

function fromProfile(profile: BankProfile): StatementReader {
  return { ...profileAsReader(profile), kind: "bank", profile };
}

function readerById(id: string): StatementReader | undefined {
  const profile = PROFILES.find((item) => item.id === id);
  if (profile) return fromProfile(profile);
  const plain = READERS.find((item) => item.id === id);
  if (!plain) return undefined;
  return {
    ...plain,
    accepts: plain.accepts as FileKind[],
    moneyRole: plain.moneyRole as MoneyRole,
    kind: id.startsWith("generic.") ? "generic" : "ke",
  };
}

/** The readers of a pack (`ke`, `za`, `ng`), in order; an unknown pack has the generic two. */
export function statementReaders(packCode: string): StatementReader[] {
  const ids = PACK_READERS[packCode] ?? ["generic.table", "generic.ofx"];
  return ids.map(readerById).filter((reader): reader is StatementReader => reader !== undefined);
}

/** Every bank profile of every pack. */
export function bankProfiles(): BankProfile[] {
  return PROFILES;
}
