// An accountant's clients as one list: the cloud books they are a member of, then
// the packs kept on this device whose business is not among them, found by name.
import type { PackFile } from "@/pack/pack-file";

export interface CloudClient {
  key: `cloud:${string}`;
  kind: "cloud";
  name: string;
  bookId: string;
  orgId: string | null;
  serverUrl: string;
  role: string | null;
  country: string | null;
}

export interface PackClient {
  key: `pack:${string}`;
  kind: "pack";
  name: string;
  pack: PackFile;
}

export type Client = CloudClient | PackClient;

const names = new Intl.Collator("en", { sensitivity: "base" });

export function compareNames(a: string, b: string): number {
  return names.compare(a, b);
}

const nameKey = (name: string) => name.trim().toLowerCase();

/** Cloud clients, then the packs whose business is not already among them, sorted by name. */
export function mergeClients(cloud: readonly CloudClient[], packs: readonly PackFile[]): Client[] {
  const taken = new Set(cloud.map((client) => nameKey(client.name)));
  const fromPacks: PackClient[] = packs
    .filter((pack) => !taken.has(nameKey(pack.name)))
    .map((pack) => ({ key: `pack:${pack.lineage}`, kind: "pack", name: pack.name, pack }));
  return [...cloud, ...fromPacks].sort((a, b) => compareNames(a.name, b.name));
}

/** Every word of the search appears in the name, ignoring case. */
export function matchesSearch(name: string, search: string): boolean {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const folded = name.toLowerCase();
  return words.every((word) => folded.includes(word));
}
