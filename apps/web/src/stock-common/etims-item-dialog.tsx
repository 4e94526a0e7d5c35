// "<name> on eTIMS": the kind of item (which presets the rest), KRA's class found by
// search, goods or service, the units and the tax; saving keeps the mapping and, with
// eTIMS active, registers the item with KRA.
import { useState } from "react";
import { Button, Field, FieldError, FieldGroup, FieldLabel, Input, ResponsiveDialog, Select } from "@/kit";
import type { EtimsCodes, EtimsItemKind, EtimsTaxType } from "@/etims/client";
import {
  ITEM_CATEGORIES,
  itemCategory,
  KIND_LABELS,
  NO_CLASS_TEXT,
  OTHER_CATEGORY,
  OTHER_LABEL,
  PACKAGING_LIST,
  QUANTITY_LIST,
  searchClasses,
  TAX_TYPE_LABELS,
  unitOptions,
  VAT_TAX_TYPES,
  type ItemMapping,
} from "./etims-item-rules";

export interface ItemDialogProps {
  mapping: ItemMapping;
  codes: EtimsCodes | null;
  vatRegistered: boolean;
  onSave: (mapping: ItemMapping) => Promise<boolean>;
  onClose: () => void;
}

const unitItems = (units: { code: string; name: string }[]) => units.map((unit) => ({ value: unit.code, label: unit.code === unit.name ? unit.code : `${unit.name} (${unit.code})` }));

export function ItemDialog({ mapping, codes, vatRegistered, onSave, onClose }: ItemDialogProps) {
  const [value, setValue] = useState<ItemMapping>(() => ({ ...mapping, taxType: vatRegistered ? (mapping.taxType === "D" ? "B" : mapping.taxType) : "D" }));
  const [query, setQuery] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const classes = codes?.itemClasses ?? [];
  const found = searchClasses(classes, query, value.itemClassCode || null);

  const chooseCategory = (id: string) => {
    const category = itemCategory(id);
    if (!category) {
      setValue({ ...value, categoryId: OTHER_CATEGORY });
      return;
    }
    setValue({
      ...value,
      categoryId: category.id,
      kind: category.kind,
      packagingUnit: category.packagingUnit,
      quantityUnit: category.quantityUnit,
      taxType: vatRegistered ? category.taxType : "D",
    });
    if (query.trim() === "") setQuery(category.terms[0] ?? "");
  };

  const chooseClass = (code: string, name: string) => {
    setValue({ ...value, itemClassCode: code, itemClassName: name });
    setProblem(null);
  };

  const save = async () => {
    if (!value.itemClassCode) {
      setProblem(NO_CLASS_TEXT);
      return;
    }
    setProblem(null);
    setSaving(true);
    const saved = await onSave(value);
    setSaving(false);
    if (saved) onClose();
  };

  let classList;
  if (classes.length === 0) classList = <p className="text-sm text-muted-foreground">KRA&apos;s list hasn&apos;t loaded yet. Connect to the internet and open this again.</p>;
  else if (query.trim() !== "" && searchClasses(classes, query, null).length === 0)
    classList = (
      <>
        {found.length > 0 && <ClassChoices found={found} chosen={value.itemClassCode} onChoose={chooseClass} />}
        <p className="text-sm text-muted-foreground">Nothing on KRA&apos;s list matches. Try another word.</p>
      </>
    );
  else classList = <ClassChoices found={found} chosen={value.itemClassCode} onChoose={chooseClass} />;

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title={`${mapping.name} on eTIMS`}
      footer={
        <>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving} aria-busy={saving || undefined} onClick={() => void save()}>
            {saving ? "Saving…" : "Save"}
          </Button>
        </>
      }
    >
      <FieldGroup>
        <Field>
          <FieldLabel id="item-kind-label">Kind of item</FieldLabel>
          <Select
            aria-labelledby="item-kind-label"
            value={value.categoryId ?? ""}
            onValueChange={chooseCategory}
            items={[...ITEM_CATEGORIES.map((category) => ({ value: category.id, label: `${category.label} (${category.examples})`, selectedLabel: category.label })), { value: OTHER_CATEGORY, label: OTHER_LABEL }]}
          />
        </Field>
        <Field>
          <FieldLabel htmlFor="item-class-search">KRA category</FieldLabel>
          <Input id="item-class-search" type="search" placeholder="Search KRA's list" value={query} autoComplete="off" onChange={(event) => setQuery(event.target.value)} />
          {classList}
        </Field>
        <Field>
          <FieldLabel id="item-goods-label">Goods or service</FieldLabel>
          <Select
            aria-labelledby="item-goods-label"
            value={value.kind ?? "goods"}
            onValueChange={(kind) => setValue({ ...value, kind: kind as EtimsItemKind })}
            items={(Object.keys(KIND_LABELS) as EtimsItemKind[]).map((kind) => ({ value: kind, label: KIND_LABELS[kind] }))}
          />
        </Field>
        <Field>
          <FieldLabel id="item-packed-label">Packed as</FieldLabel>
          <Select aria-labelledby="item-packed-label" value={value.packagingUnit} onValueChange={(unit) => setValue({ ...value, packagingUnit: unit })} items={unitItems(unitOptions(codes, PACKAGING_LIST, value.packagingUnit))} />
        </Field>
        <Field>
          <FieldLabel id="item-counted-label">Counted in</FieldLabel>
          <Select aria-labelledby="item-counted-label" value={value.quantityUnit} onValueChange={(unit) => setValue({ ...value, quantityUnit: unit })} items={unitItems(unitOptions(codes, QUANTITY_LIST, value.quantityUnit))} />
        </Field>
        <Field>
          <FieldLabel id="item-tax-label">Tax</FieldLabel>
          {vatRegistered ? (
            <Select
              aria-labelledby="item-tax-label"
              value={value.taxType}
              onValueChange={(taxType) => setValue({ ...value, taxType: taxType as EtimsTaxType })}
              items={VAT_TAX_TYPES.map((taxType) => ({ value: taxType, label: TAX_TYPE_LABELS[taxType] }))}
            />
          ) : (
            <p className="text-sm text-muted-foreground">Band D: not VAT-registered.</p>
          )}
        </Field>
        {problem && <FieldError messages={[problem]} />}
      </FieldGroup>
    </ResponsiveDialog>
  );
}

function ClassChoices({ found, chosen, onChoose }: { found: { code: string; name: string }[]; chosen: string; onChoose: (code: string, name: string) => void }) {
  if (found.length === 0) return null;
  return (
    <ul className="flex flex-col gap-1" aria-label="KRA's classes">
      {found.map((entry) => (
        <li key={entry.code}>
          <label className="flex items-center gap-2 rounded-md border px-3 py-2 text-sm has-[:checked]:border-primary">
            <input type="radio" name="item-class" className="size-4 accent-primary" checked={entry.code === chosen} onChange={() => onChoose(entry.code, entry.name)} />
            <span className="min-w-0 flex-1 break-words">{entry.name}</span>
            <span className="text-xs text-muted-foreground tabular-nums">{entry.code}</span>
          </label>
        </li>
      ))}
    </ul>
  );
}
