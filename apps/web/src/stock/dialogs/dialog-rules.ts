// What the movement dialog checks before it calls the engine, and the one record it
// sends: `requestStockMove`'s movement (the item form's rules are stock-common's).
// The engine checks everything again; these checks only keep a typo from a round trip.
import { DEFAULT_MONEY_INVALID } from "@/kit/form/fields";
import { SUPPLIER_OWED } from "@/stock-common/paid-from";
import { readQuantity } from "@/stock-common/stock-model";
import { DIALOG_WORDS } from "@/stock-common/stock-words";
import type { StockVat } from "@/stock-common/tax-classes";

export { checkItem, itemRecord, type Errors, type ItemContext, type ItemField, type ItemForm, type MoneyReader } from "@/stock-common/item-rules";
import { tooLong, type Errors, type MoneyReader } from "@/stock-common/item-rules";

export type MoveMode = "in" | "out" | "count" | "revalue";
export type MoveKind = "purchase" | "return_in" | "discard" | "return_out" | "count" | "revalue";

export const MODE_KINDS: Readonly<Record<MoveMode, readonly MoveKind[]>> = {
  in: ["purchase", "return_in"],
  out: ["discard", "return_out"],
  count: ["count"],
  revalue: ["revalue"],
};

export const COST_KINDS: ReadonlySet<MoveKind> = new Set(["purchase", "return_in", "return_out", "revalue"]);
export const SUPPLIER_KINDS: ReadonlySet<MoveKind> = new Set(["purchase", "return_out"]);
/** The kinds whose goods come in carry a batch number; the others take from a batch. */
export const BATCH_IN_KINDS: ReadonlySet<MoveKind> = new Set(["purchase", "return_in"]);
export const NEW_SUPPLIER = "new";

export interface MoveForm {
  itemId: string;
  locationId: string;
  kind: MoveKind;
  quantity: string;
  unitCost: string;
  /** Empty for no supplier, NEW_SUPPLIER for a typed name, else a contact id. */
  supplierId: string;
  supplierName: string;
  costIncludesVat: boolean;
  /** Empty, SUPPLIER_OWED, or a money account id. */
  paidFrom: string;
  batchNo: string;
  expiryDate: string;
  /** Empty for the batch that expires first. */
  batchId: string;
  batchNote: string;
  confirmOversell: boolean;
  date: string;
  note: string;
}

export type MoveField = keyof MoveForm;

export interface MoveContext {
  etims: boolean;
  vat: StockVat;
  trackBatches: boolean;
  readMoney: MoneyReader;
}

export function hasSupplier(form: Pick<MoveForm, "supplierId" | "supplierName">): boolean {
  return form.supplierId === NEW_SUPPLIER ? !!form.supplierName.trim() : !!form.supplierId;
}

/** The "Paid from" check, run on change and on save; none when it is fine or not asked. */
export function paidFromError(form: Pick<MoveForm, "kind" | "paidFrom" | "supplierId" | "supplierName">): string | undefined {
  if (!SUPPLIER_KINDS.has(form.kind)) return undefined;
  if (!form.paidFrom) return form.kind === "purchase" ? DIALOG_WORDS.choosePaidFrom : DIALOG_WORDS.chooseRefundTo;
  if (form.paidFrom === SUPPLIER_OWED && !hasSupplier(form)) return DIALOG_WORDS.supplierFirst;
  return undefined;
}

/**
 * A supplier chosen while "Paid from" is empty or "not paid yet" makes it "not paid yet";
 * clearing the supplier brings back the remembered account. "Cost includes VAT"
 * follows a chosen supplier until the person touches it.
 */
export function withSupplier(form: MoveForm, supplierId: string, remembered: string, vatTouched: boolean): MoveForm {
  const next = { ...form, supplierId };
  const chosen = supplierId !== "";
  if (chosen && (form.paidFrom === "" || form.paidFrom === SUPPLIER_OWED)) next.paidFrom = SUPPLIER_OWED;
  if (!chosen && form.paidFrom === SUPPLIER_OWED) next.paidFrom = remembered;
  if (chosen && !vatTouched) next.costIncludesVat = true;
  return next;
}

export function checkMove(form: MoveForm, context: MoveContext): Errors<MoveField> {
  const errors: Errors<MoveField> = {};
  const kind = form.kind;
  if (kind !== "revalue" && readQuantity(form.quantity) === null) errors.quantity = DIALOG_WORDS.quantityHint;
  if (COST_KINDS.has(kind) && context.readMoney(form.unitCost) === undefined) errors.unitCost = DEFAULT_MONEY_INVALID;
  if (SUPPLIER_KINDS.has(kind)) {
    if (form.supplierId === NEW_SUPPLIER && !form.supplierName.trim()) errors.supplierName = DIALOG_WORDS.supplierNameRequired;
    else errors.supplierName = tooLong(form.supplierName.trim(), 200);
    errors.paidFrom = paidFromError(form);
  }
  if (context.trackBatches && BATCH_IN_KINDS.has(kind)) {
    if (kind === "purchase" && !form.batchNo.trim()) errors.batchNo = DIALOG_WORDS.batchNoRequired;
    else errors.batchNo = tooLong(form.batchNo.trim(), 64);
  }
  if (context.trackBatches && form.batchId && !BATCH_IN_KINDS.has(kind)) errors.batchNote = tooLong(form.batchNote.trim(), 200);
  errors.note = tooLong(form.note.trim(), 200);
  for (const key of Object.keys(errors) as MoveField[]) if (!errors[key]) delete errors[key];
  return errors;
}

/** The `StockMoveInput` of a checked form. */
export function moveInput(form: MoveForm, context: MoveContext): Record<string, unknown> {
  const kind = form.kind;
  const input: Record<string, unknown> = {
    itemId: form.itemId,
    kind,
    date: form.date,
    quantity: kind === "revalue" ? 0 : (readQuantity(form.quantity) ?? 0),
  };
  if (COST_KINDS.has(kind)) {
    const cost = context.readMoney(form.unitCost);
    if (cost != null) input.unitCost = cost;
  }
  if (SUPPLIER_KINDS.has(kind)) {
    if (form.supplierId === NEW_SUPPLIER) {
      if (form.supplierName.trim()) input.supplier = form.supplierName.trim();
    } else if (form.supplierId) input.contactId = form.supplierId;
    if (form.paidFrom && form.paidFrom !== SUPPLIER_OWED) input.paidFromAccountId = form.paidFrom;
  }
  if (kind !== "revalue") input.confirmOversell = form.confirmOversell;
  if (form.note.trim()) input.note = form.note.trim();
  input.etims = context.etims;
  if (form.locationId && kind !== "revalue") input.locationId = form.locationId;
  // A registered book claims the input VAT of every purchase; the switch only says
  // whether the typed cost already holds it, so the stock is valued at the net either way.
  if (kind === "purchase" && context.vat.registered) {
    input.vat = { class: "standard", rateBps: context.vat.standardBps };
    input.costIncludesVat = form.costIncludesVat;
  }
  if (context.trackBatches && kind !== "count" && kind !== "revalue") {
    if (BATCH_IN_KINDS.has(kind)) {
      const batchNo = form.batchNo.trim();
      if (batchNo) {
        input.batchNo = batchNo;
        if (form.expiryDate) input.expiryDate = form.expiryDate;
      }
    } else if (form.batchId) {
      input.batchId = form.batchId;
      if (form.batchNote.trim()) input.batchNote = form.batchNote.trim();
    }
  }
  return input;
}

/** A held request answers `{docKind, status, id}`; a recorded movement answers itself. */
export function isHeldForApproval(reply: unknown): boolean {
  return !!reply && typeof reply === "object" && "docKind" in reply && "status" in reply && !("kind" in reply);
}

/** The remembered choices after a recorded movement: a real paying account, and the location. */
export function toRemember(form: MoveForm): { paidFrom?: string; locationId?: string } {
  const out: { paidFrom?: string; locationId?: string } = {};
  if (SUPPLIER_KINDS.has(form.kind) && form.paidFrom && form.paidFrom !== SUPPLIER_OWED) out.paidFrom = form.paidFrom;
  if (form.kind !== "revalue" && form.locationId) out.locationId = form.locationId;
  return out;
}
