// Stock in, stock out, a count or a change of cost: one form over `requestStockMove`,
// which records the movement or holds it for approval. The fields are checked first;
// the engine's refusal (an oversell, say) shows above the form and the dialog stays.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useRef, useState } from "react";
import { core } from "@/wasm/core";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { rateLabel } from "@/books/record/vat";
import { ComboboxPicker, Field, FieldLabel, type MoneyFormatter } from "@/kit";
import { toast } from "@/notify/notify";
import { paidFromChoices, rememberedPaidFrom, rememberPaidFrom, type PaidFromAccount } from "@/stock-common/paid-from";
import { formatQuantity, readQuantity } from "@/stock-common/stock-model";
import { DIALOG_WORDS } from "@/stock-common/stock-words";
import type { StockVat } from "@/stock-common/tax-classes";
import { LocationPicker } from "@/stock-common/location-picker";
import { rememberLocation, type StockLocation } from "@/stock-common/locations";
import type { LocationStock, StockItem } from "../page/stock-rules";
import { batchesOf, itemBatchesQuery } from "../stock-reads";
import {
  BATCH_IN_KINDS,
  checkMove,
  COST_KINDS,
  isHeldForApproval,
  MODE_KINDS,
  moveInput,
  NEW_SUPPLIER,
  paidFromError,
  SUPPLIER_KINDS,
  toRemember,
  withSupplier,
  type Errors,
  type MoneyReader,
  type MoveField,
  type MoveForm,
  type MoveMode,
} from "./dialog-rules";
import { DateRow, SelectRow, StockDialog, SwitchRow, TextRow } from "./fields";
import { engineSentence } from "@/notify/engine-sentence";

export interface Supplier {
  id: string;
  name: string;
  phone: string | null;
}

export interface MoveDialogProps {
  mode: MoveMode;
  item: StockItem;
  /** The unarchived items that track quantity. */
  items: readonly StockItem[];
  /** Active locations while locations are on; null otherwise. */
  locations: readonly StockLocation[] | null;
  /** The page's chosen location, else the preferred one. */
  defaultLocationId: string;
  byLocation: readonly LocationStock[] | null;
  allowNegativeStock: boolean;
  etims: boolean;
  vat: StockVat;
  accounts: readonly PaidFromAccount[];
  suppliers: readonly Supplier[];
  money: MoneyFormatter;
  readMoney: MoneyReader;
  today: string;
  day: (date: string) => string;
  locale: string;
  onClose: () => void;
}

/** What a count starts at: the quantity held at the location, or the item's total without locations. */
export function heldQuantity(item: StockItem, locationId: string, byLocation: readonly LocationStock[] | null): number {
  if (!locationId || !byLocation) return item.quantity;
  return byLocation.find((row) => row.itemId === item.id && row.locationId === locationId)?.onHand ?? 0;
}

export function MoveDialog(props: MoveDialogProps) {
  const { mode, items, locations, byLocation, etims, vat, accounts, suppliers, money, readMoney, today, day, locale, onClose } = props;
  const kinds = MODE_KINDS[mode];
  const locationShown = mode !== "revalue" && !!locations && locations.length >= 2;
  const paidChoices = useMemo(() => ({ purchase: paidFromChoices(accounts, "purchase"), return_out: paidFromChoices(accounts, "return_out") }), [accounts]);
  const remembered = useMemo(() => rememberedPaidFrom(paidChoices.purchase), [paidChoices]);
  const [item, setItem] = useState(props.item);
  const [form, setForm] = useState<MoveForm>(() => {
    const locationId = locationShown ? props.defaultLocationId : "";
    return {
      itemId: props.item.id,
      locationId,
      kind: kinds[0]!,
      quantity: mode === "count" ? String(heldQuantity(props.item, locationId, byLocation)) : "",
      unitCost: money.plain(props.item.cost),
      supplierId: "",
      supplierName: "",
      costIncludesVat: false,
      paidFrom: remembered,
      batchNo: "",
      expiryDate: "",
      batchId: "",
      batchNote: "",
      confirmOversell: false,
      date: today,
      note: "",
    };
  });
  const vatTouched = useRef(false);
  const [errors, setErrors] = useState<Errors<MoveField>>({});
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const context = { etims, vat, trackBatches: item.trackBatches, readMoney };
  const kind = form.kind;

  const update = (next: MoveForm, touched: MoveField[]) => {
    setForm(next);
    setErrors((current) => {
      const copy = { ...current };
      for (const key of touched) delete copy[key];
      // "Paid from" is checked as it changes, not only on save.
      if (touched.includes("paidFrom") && SUPPLIER_KINDS.has(next.kind)) copy.paidFrom = paidFromError(next);
      // A supplier named after the check clears "Choose the supplier first".
      if (current.paidFrom && touched.includes("supplierName")) copy.paidFrom = paidFromError(next);
      return copy;
    });
  };
  const set = <K extends MoveField>(key: K) => (value: MoveForm[K]) => update({ ...form, [key]: value }, [key]);

  const chooseItem = (id: string | null) => {
    const next = items.find((entry) => entry.id === id);
    if (!next) return;
    setItem(next);
    update(
      {
        ...form,
        itemId: next.id,
        unitCost: money.plain(next.cost),
        quantity: mode === "count" ? String(heldQuantity(next, form.locationId, byLocation)) : form.quantity,
        batchId: "",
      },
      ["itemId", "unitCost", "quantity"],
    );
  };
  const chooseLocation = (locationId: string) =>
    update({ ...form, locationId, quantity: mode === "count" ? String(heldQuantity(item, locationId, byLocation)) : form.quantity }, ["locationId", "quantity"]);
  const chooseSupplier = (id: string | null) => update(withSupplier(form, id ?? "", remembered, vatTouched.current), ["supplierId", "paidFrom", "supplierName"]);

  // What the books hold on the chosen day, shown while counting.
  const books = useQuery({
    queryKey: ["db", "stockQuantityAt", item.id, form.locationId, form.date],
    queryFn: async () =>
      Number(form.locationId ? await db.stockQuantityAtLocation(item.id, form.locationId, form.date) : await db.stockQuantityAt(item.id, form.date)),
    enabled: mode === "count" && !!form.date,
    meta: { inlineError: true },
  });
  const batchesAsked = item.trackBatches && !BATCH_IN_KINDS.has(kind) && kind !== "count" && kind !== "revalue";
  const batches = useQuery({ ...itemBatchesQuery(item.id), enabled: batchesAsked });
  const batchList = batchesAsked && batches.data ? batchesOf(batches.data, item.id).batches : [];

  // The purchase's VAT at the standard rate: inside the typed total, or added to it.
  const vatShown = kind === "purchase" && vat.registered;
  const vatLine = (() => {
    if (!vatShown) return null;
    const quantity = readQuantity(form.quantity);
    const cost = readMoney(form.unitCost);
    if (quantity == null || cost == null) return null;
    const total = Math.round(quantity * cost);
    if (total <= 0) return null;
    const rate = rateLabel(vat.standardBps);
    if (form.costIncludesVat) return DIALOG_WORDS.vatLine(money(core.inclusiveTax(total, vat.standardBps)), rate);
    return DIALOG_WORDS.vatAdded(money(core.applyRate(total, vat.standardBps)), rate);
  })();
  const costLabel = kind === "revalue" ? DIALOG_WORDS.newCost : !vatShown ? DIALOG_WORDS.unitCost : form.costIncludesVat ? DIALOG_WORDS.unitCostWithVat : DIALOG_WORDS.unitCostBeforeVat;

  const save = async () => {
    const found = checkMove(form, context);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setSaving(true);
    setRefusal(null);
    try {
      const reply = await db.requestStockMove(moveInput(form, context));
      const kept = toRemember(form);
      if (kept.paidFrom) rememberPaidFrom(kept.paidFrom);
      if (kept.locationId) rememberLocation(kept.locationId);
      void invalidateBooks();
      if (isHeldForApproval(reply)) toast.success(DIALOG_WORDS.sentForApproval, { description: DIALOG_WORDS.onceApproved });
      else {
        toast.success(DIALOG_WORDS.recorded);
        if (etims && reply) kickEtimsOutbox();
      }
      onClose();
    } catch (error) {
      const sentence = engineSentence(error);
      setRefusal(sentence);
      toast.error(sentence);
    } finally {
      setSaving(false);
    }
  };

  const itemOptions = items.map((entry) => ({
    value: entry.id,
    label: entry.name,
    description: `${formatQuantity(entry.quantity, locale)} ${entry.unit}`,
    keywords: entry.sku ? [entry.sku] : undefined,
  }));
  const supplierOptions = [
    { value: NEW_SUPPLIER, label: DIALOG_WORDS.newSupplier },
    ...suppliers.map((supplier) => ({ value: supplier.id, label: supplier.name, description: supplier.phone ?? undefined })),
  ];
  const paidItems = (kind === "return_out" ? paidChoices.return_out : paidChoices.purchase).map((choice) => ({ value: choice.value, label: choice.label }));
  const lastMove = item.lastMoveDate;

  return (
    <StockDialog title={DIALOG_WORDS.moveTitles[mode](item.name)} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      {items.length > 1 && (
        <Field>
          <FieldLabel>{DIALOG_WORDS.item}</FieldLabel>
          <ComboboxPicker options={itemOptions} value={form.itemId} onValueChange={chooseItem} aria-label={DIALOG_WORDS.item} />
        </Field>
      )}
      {locationShown && (
        <Field>
          <FieldLabel>{DIALOG_WORDS.location}</FieldLabel>
          <LocationPicker aria-label={DIALOG_WORDS.location} value={form.locationId || null} onChange={(id) => chooseLocation(id ?? "")} />
        </Field>
      )}
      {kinds.length > 1 && (
        <SelectRow
          label={DIALOG_WORDS.whatHappened}
          value={kind}
          onChange={(value) => update({ ...form, kind: value as MoveForm["kind"] }, ["kind", "paidFrom", "batchNo"])}
          items={kinds.map((value) => ({ value, label: DIALOG_WORDS.kinds[value] }))}
        />
      )}
      {kind !== "revalue" && (
        <TextRow
          label={mode === "count" ? DIALOG_WORDS.howManyCounted : DIALOG_WORDS.howMany}
          inputMode="decimal"
          value={form.quantity}
          onChange={set("quantity")}
          error={errors.quantity}
          hint={mode === "count" && books.data !== undefined ? DIALOG_WORDS.books(formatQuantity(books.data, locale), item.unit, day(form.date)) : undefined}
          autoFocus
        />
      )}
      {COST_KINDS.has(kind) && (
        <TextRow label={costLabel} inputMode="decimal" value={form.unitCost} onChange={set("unitCost")} error={errors.unitCost} />
      )}
      {SUPPLIER_KINDS.has(kind) && (
        <>
          <Field>
            <FieldLabel>{DIALOG_WORDS.supplier}</FieldLabel>
            <ComboboxPicker options={supplierOptions} value={form.supplierId || null} onValueChange={chooseSupplier} placeholder={DIALOG_WORDS.noSupplier} aria-label={DIALOG_WORDS.supplier} />
          </Field>
          {form.supplierId === NEW_SUPPLIER && <TextRow label={DIALOG_WORDS.supplierName} value={form.supplierName} onChange={set("supplierName")} error={errors.supplierName} />}
        </>
      )}
      {kind === "purchase" && vat.registered && (
        <SwitchRow
          label={DIALOG_WORDS.costIncludesVat}
          hint={vatLine ?? undefined}
          checked={form.costIncludesVat}
          onChange={(checked) => {
            vatTouched.current = true;
            set("costIncludesVat")(checked);
          }}
        />
      )}
      {SUPPLIER_KINDS.has(kind) && (
        <SelectRow label={kind === "return_out" ? DIALOG_WORDS.refundTo : DIALOG_WORDS.paidFrom} value={form.paidFrom} onChange={set("paidFrom")} items={paidItems} error={errors.paidFrom} />
      )}
      {item.trackBatches && BATCH_IN_KINDS.has(kind) && (
        <>
          <TextRow label={DIALOG_WORDS.batchNo} value={form.batchNo} maxLength={64} onChange={set("batchNo")} error={errors.batchNo} />
          <DateRow label={DIALOG_WORDS.expiryDate} value={form.expiryDate} onChange={set("expiryDate")} format={day} />
        </>
      )}
      {batchesAsked && (
        <>
          <SelectRow
            label={DIALOG_WORDS.fromBatch}
            value={form.batchId}
            onChange={set("batchId")}
            items={[
              { value: "", label: DIALOG_WORDS.firstExpiry },
              ...batchList.map((batch) => ({
                value: batch.id,
                label: [batch.batchNo, batch.expiryDate ? day(batch.expiryDate) : DIALOG_WORDS.noExpiry, formatQuantity(batch.quantity, locale)].join(" · "),
              })),
            ]}
          />
          {form.batchId && <TextRow label={DIALOG_WORDS.batchNote} value={form.batchNote} maxLength={200} onChange={set("batchNote")} error={errors.batchNote} />}
        </>
      )}
      {kind !== "revalue" && !props.allowNegativeStock && (
        <SwitchRow label={DIALOG_WORDS.allowOversell} checked={form.confirmOversell} onChange={set("confirmOversell")} />
      )}
      <DateRow
        label={DIALOG_WORDS.date}
        value={form.date}
        onChange={set("date")}
        format={day}
        hint={lastMove && form.date && form.date < lastMove ? DIALOG_WORDS.backdated(day(lastMove)) : undefined}
      />
      <TextRow label={DIALOG_WORDS.note} value={form.note} maxLength={200} onChange={set("note")} error={errors.note} />
    </StockDialog>
  );
}
