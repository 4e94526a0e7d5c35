// "Add a stock item" and "Edit <name>": one form over `saveStockItem`. The fields are
// checked first; the engine's refusal shows above the form and what was typed stays.
import { useId, useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Field, FieldLabel, SelectRow, SwitchRow, TextRow, type MoneyFormatter } from "@/kit";
import { toast } from "@/notify/notify";
import { DIALOG_WORDS } from "./stock-words";
import { defaultTaxClass, taxClassChoices, taxClassLabel, type StockVat } from "./tax-classes";
import { LocationPicker } from "./location-picker";
import type { StockLocation } from "./locations";
import { UnmappedItemsNote } from "./unmapped-items-note";
import { checkItem, itemRecord, type Errors, type ItemField, type ItemForm, type MoneyReader, type StockItem } from "./item-rules";
import { StockDialog } from "./stock-dialog";
import { engineSentence } from "@/notify/engine-sentence";

export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  archived?: boolean | null;
}

export interface ItemDialogProps {
  item?: StockItem;
  initialName?: string;
  /** Active locations while locations are on; null otherwise. */
  locations: readonly StockLocation[] | null;
  defaultLocationId: string;
  etims: boolean;
  /** eTIMS is on in a Kenyan book: the item's class may come from its eTIMS item. */
  etimsClass: boolean;
  vat: StockVat;
  accounts: readonly ChartAccount[];
  money: MoneyFormatter;
  readMoney: MoneyReader;
  today: string;
  onSaved?: (item: StockItem) => void;
  onClose: () => void;
}

function initialForm(item: StockItem | undefined, initialName: string, locationId: string, money: MoneyFormatter): ItemForm {
  return {
    name: item?.name ?? initialName,
    trackQuantity: item?.trackQuantity ?? true,
    trackBatches: item?.trackBatches ?? false,
    archived: item?.archived ?? false,
    unit: item?.unit ?? "U",
    sku: item?.sku ?? "",
    plu: item?.plu ?? "",
    openingQuantity: "0",
    locationId,
    cost: "",
    price: item?.price != null ? money.plain(item.price) : "",
    taxClass: item ? item.taxClass : "",
    stockAccountId: item?.stockAccountId ?? "",
    cogsAccountId: item?.cogsAccountId ?? "",
    reorderLevel: item?.reorderLevel != null ? String(item.reorderLevel) : "",
  };
}

export function ItemDialog(props: ItemDialogProps) {
  const { item, locations, etims, etimsClass, vat, accounts, money, readMoney, today, onSaved, onClose } = props;
  const [form, setForm] = useState(() => initialForm(item, props.initialName ?? "", props.defaultLocationId, money));
  const [errors, setErrors] = useState<Errors<ItemField>>({});
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const locationId = useId();
  const context = { editingId: item?.id, etims, today, readMoney };
  const set = <K extends ItemField>(key: K) => (value: ItemForm[K]) => {
    setForm((current) => ({ ...current, [key]: value }));
    setErrors((current) => ({ ...current, [key]: undefined }));
  };

  const live = useMemo(() => accounts.filter((account) => !account.archived), [accounts]);
  const accountItems = (fallback: string) => [{ value: "", label: fallback }, ...live.map((account) => ({ value: account.id, label: `${account.code} ${account.name}` }))];
  const vatItems = [
    ...(item ? [] : [{ value: "", label: DIALOG_WORDS.vatDefault(taxClassLabel(vat, defaultTaxClass(vat)), etimsClass) }]),
    ...taxClassChoices(vat).map((choice) => ({ value: choice.value, label: choice.label })),
  ];
  const locationShown = !item && form.trackQuantity && !!locations && locations.length >= 2;

  const save = async () => {
    const found = checkItem(form, context);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setSaving(true);
    setRefusal(null);
    try {
      const saved = (await db.saveStockItem(itemRecord({ ...form, locationId: locationShown ? form.locationId : "" }, context))) as StockItem;
      toast.success(DIALOG_WORDS.saved(saved?.name ?? form.name.trim()));
      void invalidateBooks();
      onSaved?.(saved);
      onClose();
    } catch (error) {
      const sentence = engineSentence(error);
      setRefusal(sentence);
      toast.error(sentence);
    } finally {
      setSaving(false);
    }
  };

  const title = item ? DIALOG_WORDS.editTitle(item.name) : DIALOG_WORDS.addTitle;
  return (
    <StockDialog title={title} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={DIALOG_WORDS.name} value={form.name} onChange={set("name")} error={errors.name} autoFocus />
      {item && etims && !item.archived && <UnmappedItemsNote slot="etims-item" lead={DIALOG_WORDS.noEtimsCategory} lines={[{ name: item.name, taxType: null }]} />}
      <SwitchRow label={DIALOG_WORDS.trackQuantity} hint={DIALOG_WORDS.trackQuantityHint} checked={form.trackQuantity} onChange={set("trackQuantity")} />
      {form.trackQuantity && (
        <SwitchRow label={DIALOG_WORDS.trackBatches} hint={DIALOG_WORDS.trackBatchesHint} checked={form.trackBatches} onChange={set("trackBatches")} />
      )}
      {item && <SwitchRow label={DIALOG_WORDS.archived} checked={form.archived} onChange={set("archived")} />}
      <TextRow label={DIALOG_WORDS.unit} hint={DIALOG_WORDS.unitHint} value={form.unit} onChange={set("unit")} error={errors.unit} />
      <TextRow label={DIALOG_WORDS.sku} value={form.sku} onChange={set("sku")} error={errors.sku} />
      <TextRow label={DIALOG_WORDS.plu} hint={DIALOG_WORDS.pluHint} value={form.plu} onChange={set("plu")} error={errors.plu} />
      {!item && form.trackQuantity && (
        <TextRow label={DIALOG_WORDS.openingQuantity} inputMode="decimal" value={form.openingQuantity} onChange={set("openingQuantity")} error={errors.openingQuantity} />
      )}
      {locationShown && (
        <Field>
          <FieldLabel htmlFor={locationId}>{DIALOG_WORDS.location}</FieldLabel>
          <LocationPicker id={locationId} aria-label={DIALOG_WORDS.location} value={form.locationId || null} onChange={(id) => set("locationId")(id ?? "")} />
        </Field>
      )}
      {!item && <TextRow label={DIALOG_WORDS.openingCost} inputMode="decimal" value={form.cost} onChange={set("cost")} error={errors.cost} />}
      <TextRow label={DIALOG_WORDS.price} inputMode="decimal" value={form.price} onChange={set("price")} error={errors.price} />
      {(vat.registered || item) && <SelectRow label={DIALOG_WORDS.vat} value={form.taxClass} onChange={set("taxClass")} items={vatItems} />}
      {form.trackQuantity && (
        <>
          <SelectRow label={DIALOG_WORDS.stockAccount} value={form.stockAccountId} onChange={set("stockAccountId")} items={accountItems(DIALOG_WORDS.stockAccountDefault)} />
          <SelectRow label={DIALOG_WORDS.cogsAccount} value={form.cogsAccountId} onChange={set("cogsAccountId")} items={accountItems(DIALOG_WORDS.cogsAccountDefault)} />
        </>
      )}
      <TextRow label={DIALOG_WORDS.reorderLevel} inputMode="decimal" value={form.reorderLevel} onChange={set("reorderLevel")} error={errors.reorderLevel} />
    </StockDialog>
  );
}
