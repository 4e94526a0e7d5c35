// Creating cloud books from the wizard: the web service makes empty books under
// an idempotency key that stays the same while the name, country and
// organisation do, so a repeat after a lost answer never makes a second set.
// The wizard's values then wait in this tab's session storage until the page
// has reopened on the new cloud business, which runs the same creation steps as
// a device book.
import { businessStore, type BusinessRecord } from "@/device/businesses";
import type { CloudApi } from "@/online/cloud-api";
import type { CountryPack } from "@/packs/packs";
import { initialValues, type WizardValues } from "./wizard";

export const PROVISION_KEY = "tavoro.cloud.provision";
export const DRAFT_KEY = "tavoro.setup.draft";
export const WHERE_KEY = "tavoro.setup.where";
export const PENDING_KEY = "tavoro.setup.pending";

type Store = Pick<Storage, "getItem" | "setItem" | "removeItem">;

function readJson(store: Store, key: string): unknown {
  try {
    return JSON.parse(store.getItem(key) ?? "null");
  } catch {
    return null;
  }
}

/** The idempotency key of the cloud books being made for this name, country and organisation (null: a new one). */
export function provisionKey(
  name: string,
  country: string,
  orgId: string | null = null,
  store: Store = localStorage,
  newKey: () => string = () => crypto.randomUUID(),
): string {
  const fingerprint = JSON.stringify([name.trim(), country, orgId]);
  const saved = readJson(store, PROVISION_KEY) as { key?: unknown; fingerprint?: unknown } | null;
  if (saved && typeof saved.key === "string" && saved.fingerprint === fingerprint) return saved.key;
  const key = newKey();
  store.setItem(PROVISION_KEY, JSON.stringify({ key, fingerprint }));
  return key;
}

export type CloudStage = "creating" | "settingUp";

/** Makes the empty cloud books and registers them on this device; answers the new business. */
export async function provisionCloudBooks(
  api: Pick<CloudApi, "createBook">,
  values: WizardValues,
  pack: CountryPack,
  onStage: (stage: CloudStage) => void,
): Promise<BusinessRecord> {
  onStage("creating");
  const key = provisionKey(values.name, pack.id);
  const answer = await api.createBook({ name: values.name.trim(), country: pack.id }, key);
  const bookId = typeof answer.bookId === "string" ? answer.bookId : typeof answer.id === "string" ? answer.id : "";
  const serverUrl = typeof answer.serverUrl === "string" ? answer.serverUrl : "";
  if (!bookId || !serverUrl) throw new Error("The cloud didn't respond. Try again in a moment.");
  onStage("settingUp");
  const known = businessStore.list().find((b) => b.mode === "cloud" && b.bookId === bookId);
  return known ?? businessStore.registerCloud({ bookId, serverUrl, name: values.name.trim(), packId: pack.id });
}

export function savePending(values: WizardValues, store: Store = sessionStorage): void {
  store.setItem(PENDING_KEY, JSON.stringify(values));
}

export function readPending(store: Store = sessionStorage): WizardValues | null {
  const saved = readJson(store, PENDING_KEY);
  if (!saved || typeof saved !== "object") return null;
  const values = saved as WizardValues;
  return typeof values.name === "string" && typeof values.packId === "string" ? { ...initialValues(values.packId), ...values } : null;
}

export function clearSetupSession(store: Store = sessionStorage): void {
  for (const key of [PENDING_KEY, DRAFT_KEY, WHERE_KEY]) store.removeItem(key);
}

const DRAFT_NAME_MAX = 80;
const DRAFT_BRANCHES_MAX = 10;
const DRAFT_SEQ_MAX = 1000;

/** The first step's values, kept while the user leaves to sign in for cloud books. */
export function saveDraft(values: WizardValues, store: Store = sessionStorage): void {
  const draft = {
    name: values.name.slice(0, DRAFT_NAME_MAX),
    kind: values.kind,
    size: values.size,
    staffCount: values.staffCount,
    branchCount: values.branchCount,
    branches: values.branches.slice(0, DRAFT_BRANCHES_MAX),
    branchSeq: Math.min(values.branchSeq, DRAFT_SEQ_MAX),
    packId: values.packId,
    switching: values.switching,
  };
  store.setItem(DRAFT_KEY, JSON.stringify(draft));
  store.setItem(WHERE_KEY, "cloud");
}

export function readDraft(knownPacks: readonly string[], store: Store = sessionStorage): Partial<WizardValues> | null {
  const draft = readJson(store, DRAFT_KEY) as Partial<WizardValues> | null;
  if (!draft || typeof draft !== "object") return null;
  const complete =
    typeof draft.name === "string" &&
    draft.name.trim() !== "" &&
    typeof draft.kind === "string" &&
    draft.kind !== "" &&
    typeof draft.size === "string" &&
    draft.size !== "" &&
    typeof draft.packId === "string" &&
    knownPacks.includes(draft.packId);
  return complete ? { ...draft, name: (draft.name as string).slice(0, DRAFT_NAME_MAX) } : null;
}
