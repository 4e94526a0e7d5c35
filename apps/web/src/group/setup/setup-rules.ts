// The group set-up as the set-up tab edits it: the default set-up, the group
// chart taken from a company's chart, the cash-flow guess, the mapping
// suggestions, company ids, the share field, the changes that cascade and the
// problems that block saving. The engine's own check stays the authority.
import type { BusinessRecord } from "@/device/businesses";
import { bookRef, sameBook } from "../gather/gather-rules";
import type {
  AccountMapping,
  CashFlowSection,
  ChartAccount,
  GroupAccount,
  GroupAccountType,
  GroupEntity,
  GroupSetup,
  IntercompanyPair,
  PairSide,
} from "../group-types";
import { GROUP_WORDS, PAIR_WORDS } from "../group-words";

export const PARENT_ID = "parent";
export const WHOLE_BPS = 10_000;
const MAX_NAME = 120;
const MAX_CODE = 32;
const MAX_ID = 40;

/** Charts by company id; this book's chart is under "parent". */
export type Charts = Readonly<Record<string, readonly ChartAccount[] | undefined>>;

const chars = (text: string, max: number) => Array.from(text).slice(0, max).join("");

// ---- The cash-flow guess and the group chart ------------------------------------

const CASH_ROLES = new Set(["cash", "bank", "mobileMoney"]);
const FINANCING_LIABILITY = /loan|borrowing|debenture|mortgage|lease liabilit/i;
const WRITTEN_DOWN = /depreciation|amortis|amortiz/i;
const LONG_LIVED = /equipment|vehicle|furniture|fixture|machinery|property|building|land|computer|investment|plant|intangible|goodwill/i;

export function guessSection(account: Pick<ChartAccount, "type" | "role" | "name">): CashFlowSection {
  if (account.type === "income" || account.type === "expense") return "operating";
  if (account.role && CASH_ROLES.has(account.role)) return "cash";
  if (account.type === "equity") return "financing";
  if (account.type === "liability") return FINANCING_LIABILITY.test(account.name) ? "financing" : "operating";
  if (WRITTEN_DOWN.test(account.name)) return "operating";
  if (LONG_LIVED.test(account.name)) return "investing";
  return "operating";
}

/** A group chart from a company's chart: one group account per usable code. */
export function chartFromAccounts(accounts: readonly ChartAccount[]): GroupAccount[] {
  const sorted = [...accounts].sort((a, b) => a.code.localeCompare(b.code));
  const taken = new Set<string>();
  const chart: GroupAccount[] = [];
  for (const account of sorted) {
    if (account.archived) continue;
    const code = chars(account.code.trim(), MAX_CODE);
    if (code === "" || code.startsWith("~") || taken.has(code)) continue;
    taken.add(code);
    const name = chars(account.name.trim(), MAX_NAME);
    chart.push({ code, name: name || code, type: account.type, cashFlow: guessSection(account) });
  }
  return chart;
}

// ---- Mapping suggestions ---------------------------------------------------------

export type SuggestionReason = "code" | "role" | "name";

export interface Suggestion {
  groupCode: string;
  reason: SuggestionReason;
}

export function normaliseName(name: string): string {
  return name
    .toLowerCase()
    .replace(/\([^)]*\)/g, " ")
    .replace(/[^a-z0-9]+/g, " ")
    .trim();
}

export function suggestMapping(
  account: ChartAccount,
  setup: Pick<GroupSetup, "accounts">,
  mappings: readonly AccountMapping[],
  charts: Charts,
): Suggestion | null {
  // Group codes are taken trimmed from the charts, so the account's code is read the same way.
  const code = chars(account.code.trim(), MAX_CODE);
  const sameCode = setup.accounts.find((group) => group.code === code && group.type === account.type);
  if (sameCode) return { groupCode: sameCode.code, reason: "code" };
  if (account.role) {
    for (const mapping of mappings) {
      const mapped = charts[mapping.entityId]?.find((other) => other.id === mapping.accountId);
      if (mapped?.role !== account.role) continue;
      const group = setup.accounts.find((each) => each.code === mapping.groupCode);
      if (group?.type === account.type) return { groupCode: group.code, reason: "role" };
    }
  }
  const name = normaliseName(account.name);
  const sameName = setup.accounts.find((group) => group.type === account.type && normaliseName(group.name) === name);
  if (sameName) return { groupCode: sameName.code, reason: "name" };
  return null;
}

/** The mapping of one company account, if any. */
export function mappingOf(setup: Pick<GroupSetup, "mappings">, entityId: string, accountId: string): AccountMapping | null {
  return setup.mappings.find((mapping) => mapping.entityId === entityId && mapping.accountId === accountId) ?? null;
}

/** Accepts the suggestions for one company's unmapped accounts; `added` counts them. */
export function acceptSuggestions(setup: GroupSetup, entityId: string, charts: Charts): { setup: GroupSetup; added: number } {
  const mappings = [...setup.mappings];
  let added = 0;
  for (const account of charts[entityId] ?? []) {
    if (account.archived) continue;
    if (mappings.some((mapping) => mapping.entityId === entityId && mapping.accountId === account.id)) continue;
    const suggestion = suggestMapping(account, setup, mappings, charts);
    if (!suggestion) continue;
    mappings.push({ entityId, accountId: account.id, groupCode: suggestion.groupCode });
    added += 1;
  }
  return { setup: added ? { ...setup, mappings } : setup, added };
}

/** How many of a company's open accounts have no group account yet; null without a chart. */
export function leftToMatch(setup: Pick<GroupSetup, "mappings">, entityId: string, chart: readonly ChartAccount[] | undefined): number | null {
  if (!chart) return null;
  return chart.filter((account) => !account.archived && !mappingOf(setup, entityId, account.id)).length;
}

export function setMapping(setup: GroupSetup, entityId: string, accountId: string, groupCode: string | null): GroupSetup {
  const mappings = setup.mappings.filter((mapping) => !(mapping.entityId === entityId && mapping.accountId === accountId));
  if (groupCode !== null) mappings.push({ entityId, accountId, groupCode });
  return { ...setup, mappings };
}

// ---- The default set-up ----------------------------------------------------------

export function defaultSetup(parentName: string, currency: string, chart: readonly ChartAccount[]): GroupSetup {
  const named = parentName.trim() !== "";
  const parent: GroupEntity = {
    id: PARENT_ID,
    name: named ? parentName : GROUP_WORDS.parentCompany,
    currency,
    ownershipBps: WHOLE_BPS,
    book: null,
    investmentAccountIds: [],
    capitalAccountIds: [],
    preAcquisitionEarnings: 0,
  };
  const setup: GroupSetup = {
    name: named ? `${parentName} group` : GROUP_WORDS.defaultGroupName,
    currency,
    entities: [parent],
    accounts: chartFromAccounts(chart),
    mappings: [],
    pairs: [],
  };
  return acceptSuggestions(setup, PARENT_ID, { [PARENT_ID]: chart }).setup;
}

// ---- Companies -------------------------------------------------------------------

export function companyId(name: string, entities: readonly Pick<GroupEntity, "id">[]): string {
  const slug = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, MAX_ID);
  const base = slug === "" ? "company" : slug;
  const taken = (id: string) => entities.some((entity) => entity.id === id);
  let n = base === PARENT_ID ? 2 : 1;
  let id = n === 1 ? base : `${base}-${n}`;
  while (taken(id)) {
    n += 1;
    id = `${base}-${n}`;
  }
  return id;
}

/** The businesses that may join as a sister company. */
export function sisterCandidates(businesses: readonly BusinessRecord[], openId: string, setup: Pick<GroupSetup, "entities">): BusinessRecord[] {
  return businesses.filter(
    (business) =>
      business.id !== openId &&
      business.packId !== null &&
      !business.noAccess &&
      !business.movedTo &&
      !setup.entities.some((entity) => entity.book && sameBook(entity.book, bookRef(business))),
  );
}

export function addSister(setup: GroupSetup, business: BusinessRecord, currency: string): GroupSetup {
  const name = chars(business.name.trim(), MAX_NAME) || GROUP_WORDS.sisterCompany;
  const entity: GroupEntity = {
    id: companyId(business.name, setup.entities),
    name,
    currency,
    ownershipBps: WHOLE_BPS,
    book: bookRef(business),
    investmentAccountIds: [],
    capitalAccountIds: [],
    preAcquisitionEarnings: 0,
  };
  return { ...setup, entities: [...setup.entities, entity] };
}

/** A sister company goes with its mappings and every pair with a side on it. */
export function removeCompany(setup: GroupSetup, entityId: string): GroupSetup {
  if (entityId === setup.entities[0]?.id) return setup;
  return {
    ...setup,
    entities: setup.entities.filter((entity) => entity.id !== entityId),
    mappings: setup.mappings.filter((mapping) => mapping.entityId !== entityId),
    pairs: setup.pairs.filter((pair) => pair.a.entityId !== entityId && pair.b.entityId !== entityId),
  };
}

export function updateEntity(setup: GroupSetup, entityId: string, change: Partial<GroupEntity>): GroupSetup {
  return { ...setup, entities: setup.entities.map((entity) => (entity.id === entityId ? { ...entity, ...change } : entity)) };
}

// ---- The share owned ---------------------------------------------------------------

/** Basis points from "60", "12.5%" or "100"; null for anything outside 0.01% to 100%. */
export function parseShare(text: string): number | null {
  let value = text.trim();
  if (value.endsWith("%")) value = value.slice(0, -1);
  if (!/^\d{1,3}(\.\d{1,2})?$/.test(value)) return null;
  const bps = Math.round(Number(value) * 100);
  return bps >= 1 && bps <= WHOLE_BPS ? bps : null;
}

export function formatShare(bps: number): string {
  return `${(bps / 100).toFixed(2).replace(/0+$/, "").replace(/\.$/, "")}%`;
}

// ---- The group chart ---------------------------------------------------------------

export function newGroupAccount(): GroupAccount {
  return { code: "", name: "", type: "asset", cashFlow: "operating" };
}

export function withType(account: GroupAccount, type: GroupAccountType): GroupAccount {
  return { ...account, type, cashFlow: type === "income" || type === "expense" ? "operating" : account.cashFlow };
}

/** The account at `index` goes with every mapping to its code; pairs lose it as their difference account. */
export function removeGroupAccount(setup: GroupSetup, index: number): GroupSetup {
  const gone = setup.accounts[index];
  if (!gone) return setup;
  return {
    ...setup,
    accounts: setup.accounts.filter((_, at) => at !== index),
    mappings: setup.mappings.filter((mapping) => mapping.groupCode !== gone.code),
    pairs: setup.pairs.map((pair) => (pair.differenceCode === gone.code ? { ...pair, differenceCode: null } : pair)),
  };
}

/** Replaces the group chart with one from a company's chart; the mappings stay. */
export function restartChart(setup: GroupSetup, chart: readonly ChartAccount[]): GroupSetup {
  return { ...setup, accounts: chartFromAccounts(chart) };
}

// ---- Pairs -----------------------------------------------------------------------

function companyName(setup: Pick<GroupSetup, "entities">, entityId: string): string {
  return setup.entities.find((entity) => entity.id === entityId)?.name ?? entityId;
}

export function pairName(setup: Pick<GroupSetup, "entities">, pair: Pick<IntercompanyPair, "kind" | "a" | "b">): string {
  return `${PAIR_WORDS[pair.kind].label}: ${companyName(setup, pair.a.entityId)} and ${companyName(setup, pair.b.entityId)}`;
}

export function newPair(setup: GroupSetup): GroupSetup {
  const second = setup.entities[1];
  if (!second) return setup;
  let n = setup.pairs.length + 1;
  while (setup.pairs.some((pair) => pair.id === `pair-${n}`)) n += 1;
  const shell = { kind: "balances" as const, a: { entityId: PARENT_ID, accountIds: [] }, b: { entityId: second.id, accountIds: [] } };
  const pair: IntercompanyPair = { id: `pair-${n}`, name: pairName(setup, shell), ...shell, differenceCode: null };
  return { ...setup, pairs: [...setup.pairs, pair] };
}

export function updatePair(setup: GroupSetup, pairId: string, change: Partial<IntercompanyPair>): GroupSetup {
  return { ...setup, pairs: setup.pairs.map((pair) => (pair.id === pairId ? { ...pair, ...change } : pair)) };
}

/** Another company on a side empties that side's accounts. */
export function withSideCompany(side: PairSide, entityId: string): PairSide {
  return side.entityId === entityId ? side : { entityId, accountIds: [] };
}

// ---- Saving ----------------------------------------------------------------------

export function setupProblems(setup: GroupSetup): string[] {
  const problems: string[] = [];
  if (setup.name.trim() === "") problems.push(GROUP_WORDS.enterGroupName);
  for (const entity of setup.entities.slice(1)) {
    if (entity.ownershipBps < 1 || entity.ownershipBps > WHOLE_BPS) problems.push(GROUP_WORDS.enterShare(entity.name));
  }
  const codes = setup.accounts.map((account) => account.code.trim());
  if (codes.some((code) => code === "") || new Set(codes).size !== codes.length) problems.push(GROUP_WORDS.ownCode);
  for (const pair of setup.pairs) {
    if (pair.a.accountIds.length === 0 || pair.b.accountIds.length === 0) problems.push(GROUP_WORDS.chooseBothSides(pair.name));
    if (pair.kind === "dividend" && pair.a.entityId !== PARENT_ID) problems.push(GROUP_WORDS.parentReceives(pair.name));
  }
  return problems;
}

export function setupChanged(edited: GroupSetup, saved: GroupSetup | null): boolean {
  return saved === null || JSON.stringify(edited) !== JSON.stringify(saved);
}
