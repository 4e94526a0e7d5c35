// Bringing the read rows in: the start moved when asked, each group's plan made an
// account (a new category where asked), the choices remembered, and one statement of
// the chosen money account imported with the file's hash.
import { DbError } from "@/base/db-error";
import { friendlyName, type Account } from "@/books";
import { CATEGORY_GROUPS, nameProblem, newCategoryArgs } from "@/books/record/category-rules";
import { MAX_IMPORT_LINES } from "@/bank/import/readers";
import { sha256Hex } from "@/bank/import/save";
import type { ImportStatementResult } from "@/bank/import/result";
import { TOO_MANY_LINES } from "@/bank/import/texts";
import { WrittenArgs } from "@/base/value-encoding";
import { NEW, NONE, type KeyOf, type Plans, type SheetCategoryGroup } from "./category-plan";
import { readSheetCategories, rememberSheetCategories, SHEET_CATEGORIES_META } from "./sheet-memory";

export const NEW_NAME_MAX = 60;

export interface CashBookEngine {
  updateCompany(input: { startDate: string }): Promise<unknown>;
  createAccount(input: { code: string; name: string; type: string }): Promise<{ id: string }>;
  getMeta(key: string): Promise<string | null>;
  setMeta(key: string, value: string): Promise<unknown>;
  importStatement(input: WrittenArgs): Promise<ImportStatementResult>;
}

/** Each group's account, a new category made where the plan asks for one; null for To review. */
export async function resolvePlans(
  groups: readonly SheetCategoryGroup[],
  plans: Plans,
  accounts: readonly Account[],
  keyOf: KeyOf,
  engine: Pick<CashBookEngine, "createAccount">,
): Promise<Record<string, string | null>> {
  const chart = [...accounts];
  const resolved: Record<string, string | null> = {};
  for (const group of groups) {
    const plan = plans[group.key];
    if (!plan || plan.choice === NONE || group.key === "") {
      resolved[group.key] = null;
      continue;
    }
    if (plan.choice !== NEW) {
      resolved[group.key] = plan.choice;
      continue;
    }
    const name = group.name.slice(0, NEW_NAME_MAX).trim();
    if (nameProblem(name, chart)) {
      const same = chart.find((account) => !account.archived && (keyOf(account.name) === group.key || keyOf(friendlyName(account.name)) === group.key));
      resolved[group.key] = same?.id ?? null;
      continue;
    }
    const range = CATEGORY_GROUPS.find((each) => each.id === plan.direction)!;
    const args = newCategoryArgs(range, name, "cash", chart);
    if ("full" in args) throw new Error(args.full);
    const created = await engine.createAccount({ code: args.code, name: args.name, type: args.type });
    chart.push({ id: created.id, code: args.code, name: args.name, type: args.type });
    resolved[group.key] = created.id;
  }
  return resolved;
}

/** The import's arguments beside its lines. */
export interface ImportFields {
  moneyAccountId: string;
  sourceFileName: string;
  sourceHash: string;
}

export interface CashBookImport {
  /** How many rows were read. */
  count: number;
  /**
   * The import's arguments with the read rows as its lines, each with its group's
   * account, written as their JSON text where the rows are held.
   */
  request: (resolved: Readonly<Record<string, string | null>>, fields: ImportFields) => Promise<Uint8Array<ArrayBuffer>>;
  groups: readonly SheetCategoryGroup[];
  plans: Plans;
  accounts: readonly Account[];
  moneyAccountId: string;
  fileName: string;
  bytes: Uint8Array;
  /** The first row's day, when the books' start is to move there. */
  moveStartTo: string | null;
  keyOf: KeyOf;
}

/** Remembers each sheet category's account; a failure only means matching again next time. */
export async function rememberChoices(engine: Pick<CashBookEngine, "getMeta" | "setMeta">, resolved: Readonly<Record<string, string | null>>): Promise<void> {
  try {
    const saved = readSheetCategories(await engine.getMeta(SHEET_CATEGORIES_META));
    await engine.setMeta(SHEET_CATEGORIES_META, JSON.stringify(rememberSheetCategories(saved, resolved)));
  } catch {
    // The import does not wait on the choices.
  }
}

export async function importCashBook(input: CashBookImport, engine: CashBookEngine): Promise<ImportStatementResult> {
  // One import takes so many lines: a longer book is refused before anything is written,
  // not after its start has moved and its new categories are made.
  if (input.count > MAX_IMPORT_LINES) throw new DbError(TOO_MANY_LINES, "INVALID_INPUT");
  if (input.moveStartTo) await engine.updateCompany({ startDate: input.moveStartTo });
  const resolved = await resolvePlans(input.groups, input.plans, input.accounts, input.keyOf, engine);
  await rememberChoices(engine, resolved);
  const fields = { moneyAccountId: input.moneyAccountId, sourceFileName: input.fileName, sourceHash: await sha256Hex(input.bytes) };
  // The lines go on as they were written, the page never reading them.
  return engine.importStatement(new WrittenArgs(await input.request(resolved, fields), input.count));
}
