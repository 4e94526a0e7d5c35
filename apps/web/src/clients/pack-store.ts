// The accountant packs this device keeps, one per client business (its
// lineage), in local storage. Each entry is checked again whenever it is read,
// since another tab, an older version or a hand edit may have written it.
import { onLocalKeyChange, readStoredJson, writeStoredJson } from "@/device/storage";
import { validatePackFile, type PackFile } from "@/pack/pack-file";

export const PACKS_KEY = "tavoro.practice.packs";

export type StoreOutcome = "added" | "updated" | "older";

/** The stored packs that still read as packs, one per lineage (the first kept). */
export function storedPacks(): PackFile[] {
  const raw = readStoredJson("local", PACKS_KEY);
  if (!Array.isArray(raw)) return [];
  const seen = new Set<string>();
  const packs: PackFile[] = [];
  for (const item of raw) {
    const pack = validatePackFile(item);
    if (!pack || seen.has(pack.lineage)) continue;
    seen.add(pack.lineage);
    packs.push(pack);
  }
  return packs;
}

const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const listener of listeners) listener();
}

/** Calls back on this tab's changes and on other tabs' writes of the key. */
export function subscribePacks(listener: () => void): () => void {
  listeners.add(listener);
  const stopOthers = onLocalKeyChange(PACKS_KEY, () => {
    version += 1;
    listener();
  });
  return () => {
    listeners.delete(listener);
    stopOthers();
  };
}

/** Changes whenever the stored packs may have changed; for external-store hooks. */
export function packsVersion(): number {
  return version;
}

function madeAtMs(pack: PackFile): number {
  return Date.parse(pack.madeAt);
}

/** What storing `pack` does to `packs`: added, replacing the same lineage, or refused as older. */
export function mergePack(packs: readonly PackFile[], pack: PackFile): { outcome: StoreOutcome; packs: PackFile[] } {
  const known = packs.find((stored) => stored.lineage === pack.lineage);
  if (!known) return { outcome: "added", packs: [...packs, pack] };
  if (madeAtMs(pack) < madeAtMs(known)) return { outcome: "older", packs: [...packs] };
  return { outcome: "updated", packs: packs.map((stored) => (stored.lineage === pack.lineage ? pack : stored)) };
}

export function storePack(pack: PackFile): StoreOutcome {
  const { outcome, packs } = mergePack(storedPacks(), pack);
  if (outcome !== "older") {
    writeStoredJson("local", PACKS_KEY, packs);
    changed();
  }
  return outcome;
}

export function removePack(lineage: string): void {
  writeStoredJson(
    "local",
    PACKS_KEY,
    storedPacks().filter((pack) => pack.lineage !== lineage),
  );
  changed();
}
