// Small parsed files for the rules' tests.
import type { FileEntry, SwitchFile, SwitchSystem } from "./switch-file";

export function parsed(fields: Partial<SwitchFile> = {}, system: SwitchSystem = "quickbooks"): SwitchFile {
  return {
    system,
    kinds: ["accounts"],
    opening: false,
    accounts: [],
    balances: [],
    contacts: [],
    documents: [],
    allocations: [],
    transactions: [],
    issues: [],
    ...fields,
  };
}

export function entry(name: string, fields: Partial<SwitchFile> = {}, hash = name): FileEntry {
  return { hash, name, file: parsed(fields) };
}
