// The interface's narrow way to the eTIMS agent: KRA's supplier invoices for the
// business, the answer on one of them, an item's registration and KRA's code lists.
// The desktop serves these through its host commands; a desktop without them, a
// computer that is not set up as the fiscal device, and the browser outside the
// desktop read as eTIMS not active, so the screens hide what needs KRA.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { DbError } from "@/base/db-error";
import { db } from "@/engine/client";
import { invoke, isDesktopHost } from "@/host/desktop";
import { createAgentClient, type AgentClient } from "./agent";
import { AGENT_MESSAGES, LocalEtimsError } from "./errors";

export type EtimsTaxType = "A" | "B" | "C" | "D" | "E";
export type EtimsItemKind = "goods" | "service" | "raw";

/** One supplier invoice as KRA reports it; amounts in minor units. */
export interface EtimsPurchase {
  id: string;
  supplierName?: string | null;
  supplierPin?: string | null;
  invoiceNumber?: string | null;
  date?: string | null;
  total?: number | null;
  tax?: number | null;
  lines?: unknown[] | null;
  [key: string]: unknown;
}

export interface EtimsPurchasesPage {
  items: EtimsPurchase[];
  nextCursor?: string | null;
  lastUpdated?: string | null;
  since?: string | null;
}

export interface EtimsPurchaseAcceptInput {
  purchase: Record<string, unknown>;
  accept: boolean;
  date?: string;
}

export interface EtimsPurchaseAcceptResult {
  id: string;
  status: "accepted" | "rejected";
}

export interface EtimsItemInput {
  name: string;
  itemClassCode: string;
  packagingUnit: string;
  quantityUnit: string;
  taxType: EtimsTaxType;
  kind: EtimsItemKind;
  unitPrice: number;
  itemCode?: string;
}

export interface EtimsItemClass {
  code: string;
  name: string;
  level: number;
  taxType?: EtimsTaxType | null;
}

export interface EtimsCodeEntry {
  code: string;
  name: string;
}

export interface EtimsCodes {
  itemClasses: EtimsItemClass[];
  codeLists: Record<string, EtimsCodeEntry[]>;
  fetchedAt: string;
}

export interface EtimsClient {
  /** eTIMS answers for this book on this computer. */
  active(): Promise<boolean>;
  purchases(cursor?: string): Promise<EtimsPurchasesPage>;
  acceptPurchase(input: EtimsPurchaseAcceptInput): Promise<EtimsPurchaseAcceptResult>;
  /** Registers the item with KRA; answers its item code. */
  registerItem(input: EtimsItemInput): Promise<string>;
  /** KRA's lists, kept in the book for a week; null when none could be had. */
  codes(): Promise<EtimsCodes | null>;
}

export const CODES_META = "etims.codes";
export const CODES_FRESH_MS = 7 * 24 * 60 * 60 * 1000;

const INVALID_ANSWER = "The eTIMS device didn't answer. Restart Tavoro and try again.";

// An unknown command (a desktop without the agent) and an agent that is not set up
// or is switched off leave eTIMS inactive; any other failure is the agent speaking.
const INACTIVE_CODES = new Set(["NOT_CONFIGURED", "DISABLED", "REVOKED"]);

export function isInactiveFailure(error: unknown): boolean {
  return error instanceof LocalEtimsError && INACTIVE_CODES.has(error.code);
}

export interface EtimsDeps {
  available(): boolean;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  getMeta(key: string): Promise<string | null>;
  setMeta(key: string, value: string): Promise<void>;
  now(): number;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const optionalText = (value: unknown) => value === undefined || value === null || typeof value === "string";

function readPage(value: unknown): EtimsPurchasesPage {
  if (!isObject(value) || !Array.isArray(value.items)) throw new DbError(INVALID_ANSWER, "UNKNOWN");
  if (![value.nextCursor, value.lastUpdated, value.since].every(optionalText)) throw new DbError(INVALID_ANSWER, "UNKNOWN");
  const items = value.items.filter((item): item is EtimsPurchase => isObject(item) && typeof item.id === "string" && item.id !== "");
  return { items, nextCursor: (value.nextCursor as string | null | undefined) ?? null, lastUpdated: (value.lastUpdated as string | null | undefined) ?? null, since: (value.since as string | null | undefined) ?? null };
}

function readAcceptResult(value: unknown): EtimsPurchaseAcceptResult {
  if (!isObject(value) || typeof value.id !== "string" || (value.status !== "accepted" && value.status !== "rejected")) throw new DbError(INVALID_ANSWER, "UNKNOWN");
  return { id: value.id, status: value.status };
}

function readItemCode(value: unknown): string {
  const code = isObject(value) ? value.itemCode : value;
  if (typeof code !== "string" || code.trim() === "") throw new DbError(INVALID_ANSWER, "UNKNOWN");
  return code.trim();
}

/** KRA's lists as kept or answered; anything that does not read is none. */
export function readCodes(value: unknown): EtimsCodes | null {
  if (!isObject(value) || !Array.isArray(value.itemClasses) || !isObject(value.codeLists) || typeof value.fetchedAt !== "string") return null;
  const itemClasses = value.itemClasses.filter((entry): entry is EtimsItemClass => isObject(entry) && typeof entry.code === "string" && typeof entry.name === "string");
  const codeLists: Record<string, EtimsCodeEntry[]> = {};
  for (const [key, list] of Object.entries(value.codeLists)) {
    if (Array.isArray(list)) codeLists[key] = list.filter((entry): entry is EtimsCodeEntry => isObject(entry) && typeof entry.code === "string" && typeof entry.name === "string");
  }
  return { itemClasses, codeLists, fetchedAt: value.fetchedAt };
}

function parseCodes(text: string | null): EtimsCodes | null {
  if (!text) return null;
  try {
    return readCodes(JSON.parse(text));
  } catch {
    return null;
  }
}

export function codesFresh(codes: EtimsCodes, now: number): boolean {
  const at = Date.parse(codes.fetchedAt);
  return Number.isFinite(at) && now - at < CODES_FRESH_MS;
}

/** The agent's operations over `deps`: outside the desktop every call is eTIMS not set up. */
export function agentOver(deps: Pick<EtimsDeps, "available" | "invoke">): AgentClient {
  return createAgentClient((command, body) => {
    if (!deps.available()) return Promise.reject(new LocalEtimsError("NOT_CONFIGURED", AGENT_MESSAGES.NOT_CONFIGURED));
    return deps.invoke(command, body);
  });
}

export function createEtimsClient(deps: EtimsDeps): EtimsClient {
  const agent = agentOver(deps);
  // A fresh answer replaces the kept lists only when it holds item classes.
  const fetchCodes = async (): Promise<EtimsCodes | null> => {
    const answer = readCodes(await agent.codes());
    if (!answer || answer.itemClasses.length === 0) return null;
    await deps.setMeta(CODES_META, JSON.stringify(answer)).catch(() => {});
    return answer;
  };
  return {
    async active() {
      if (!deps.available()) return false;
      try {
        await fetchCodes();
        return true;
      } catch (error) {
        if (isInactiveFailure(error)) return false;
        return true;
      }
    },
    async purchases(cursor) {
      return readPage(await agent.purchases(cursor));
    },
    async acceptPurchase(input) {
      return readAcceptResult(await agent.acceptPurchase({ ...input }));
    },
    async registerItem(input) {
      return readItemCode(await agent.registerItem({ ...input }));
    },
    async codes() {
      const kept = parseCodes(await deps.getMeta(CODES_META).catch(() => null));
      if (kept && codesFresh(kept, deps.now())) return kept;
      try {
        return (await fetchCodes()) ?? kept;
      } catch {
        return kept;
      }
    },
  };
}

const hostDeps = {
  available: isDesktopHost,
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args ?? {}),
};

/** The one client of the agent's commands for the whole interface. */
export const etimsAgent: AgentClient = agentOver(hostDeps);

export const etims: EtimsClient = createEtimsClient({
  ...hostDeps,
  getMeta: async (key) => {
    const value: unknown = await db.getMeta(key);
    return typeof value === "string" ? value : null;
  },
  setMeta: async (key, value) => {
    await db.setMeta(key, value);
  },
  now: () => Date.now(),
});

const ACTIVE_STALE_MS = 5 * 60 * 1000;

export const etimsActiveQuery = queryOptions({
  queryKey: ["etims", "active"],
  queryFn: () => etims.active(),
  staleTime: ACTIVE_STALE_MS,
  refetchOnWindowFocus: true,
});

/** Whether eTIMS answers for this book; false while it is asked. */
export function useEtimsActive(enabled = true): boolean {
  const active = useQuery({ ...etimsActiveQuery, enabled, meta: { inlineError: true } });
  return active.data === true;
}

export const etimsCodesQuery = queryOptions({
  queryKey: ["etims", "codes"],
  queryFn: () => etims.codes(),
  staleTime: ACTIVE_STALE_MS,
});
