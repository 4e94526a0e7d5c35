// "Accept <name>": the customs import goes into stock as a new or existing item. KRA
// is told first (unless it already shows the import accepted), then the item is kept
// in the eTIMS catalogue with KRA's code, and the goods come in as an `import`
// movement. A failure on the way leaves the dialog open with what was done kept.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { etimsAgent, etimsCodesQuery } from "@/etims/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { etimsItemsQuery, type ItemMapping } from "@/etims/items";
import { Alert, AlertDescription, Button, Field, FieldError, FieldLabel, Input, ResponsiveDialog, Select } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { paidFromChoices, rememberedPaidFrom, rememberPaidFrom, SUPPLIER_OWED, type PaidFromAccount } from "@/stock-common/paid-from";
import { readQuantity } from "@/stock-common/stock-model";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";
import type { StockBook } from "../import/book-settings";
import { ACCEPTED, catalogueEntry, defaultItem, importMove, planAccept, type CustomsImport, type ImportStockItem } from "./import-rules";

const NEW_ITEM = "";
const MAX_NAME = 200;
const CODES_KEPT_MS = 60 * 60_000;

export interface AcceptImportDialogProps {
  item: CustomsImport;
  book: StockBook;
  onClose: () => void;
  /** The import list is to be read again: KRA may have been told. */
  onChanged: () => void;
}

export function AcceptImportDialog({ item, book, onClose, onChanged }: AcceptImportDialogProps) {
  const queryClient = useQueryClient();
  const stock = useQuery({
    queryKey: ["db", "stockItems", { archived: true }],
    queryFn: async () => ((await db.stockItems({ archived: true })) ?? []) as ImportStockItem[],
  });
  const entries = useQuery(etimsItemsQuery);
  const codes = useQuery({ ...etimsCodesQuery, staleTime: CODES_KEPT_MS });
  const accounts = useQuery(accountsQuery);

  const [created, setCreated] = useState<ImportStockItem | null>(null);
  const listed = (stock.data ?? []).filter((each) => !each.archived);
  // The item a failed try made stays chosen while the list is read again.
  const items = created && !listed.some((each) => each.id === created.id) ? [...listed, created] : listed;
  const supplier = item.supplierName?.trim() ?? "";
  const choices = paidFromChoices((accounts.data ?? []) as PaidFromAccount[], "purchase").filter((choice) => choice.value !== SUPPLIER_OWED || supplier !== "");

  const [itemChoice, setItemChoice] = useState<string | null>(null);
  const [newName, setNewName] = useState(item.name.trim().slice(0, MAX_NAME));
  const [costText, setCostText] = useState("");
  const [paidFrom, setPaidFrom] = useState<string | null>(null);
  const [paidFromTouched, setPaidFromTouched] = useState(false);
  const [quantityText, setQuantityText] = useState(String(item.quantity));
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // Once KRA has the import as accepted it is not told again, here or on a later try.
  const [kraTold, setKraTold] = useState<{ itemCode: string | null } | null>(item.status === ACCEPTED ? { itemCode: null } : null);

  const chosenItem = itemChoice ?? defaultItem(item, items)?.id ?? NEW_ITEM;
  const paidFromValue = paidFrom ?? rememberedPaidFrom(choices);
  const paidFromMissing = paidFromValue === "";
  const cost = costText.trim() === "" ? null : book.money.parse(costText);
  const costUnreadable = costText.trim() !== "" && cost === null;
  const loading = stock.isPending || entries.isPending || accounts.isPending;

  const accept = async (event?: FormEvent) => {
    event?.preventDefault();
    setPaidFromTouched(true);
    const planned = planAccept({
      item,
      choice: { itemId: chosenItem || null, newName, quantityText, unitCost: cost, paidFrom: paidFromValue },
      items,
      entries: (entries.data ?? []) as ItemMapping[],
      codes: codes.data ?? null,
      vatRegistered: book.vat.standardBps > 0,
      readQuantity,
    });
    if (!planned.ok) return setProblem(planned.message);
    if (costUnreadable || paidFromMissing) return setProblem(null);
    const { plan } = planned;
    setProblem(null);
    setSaving(true);
    try {
      let told = kraTold;
      if (!told) {
        const answer = await etimsAgent.decideImport({ item, accept: true, as: plan.as });
        told = { itemCode: answer.itemCode ?? null };
        setKraTold(told);
        onChanged();
      }
      await db.etimsSaveItems([catalogueEntry(plan, told.itemCode)]);
      let itemId = chosenItem;
      if (!itemId) {
        const saved = (await db.saveStockItem({ name: plan.name, unit: plan.entry?.quantityUnit || "U" })) as { id: string };
        itemId = saved.id;
        setCreated({ id: saved.id, name: plan.name });
        setItemChoice(itemId);
      }
      const paidFromAccountId = paidFromValue === SUPPLIER_OWED ? null : paidFromValue;
      await db.recordStockMove(importMove({ itemId, item, plan, date: book.today, unitCost: cost, paidFromAccountId }));
      if (paidFromAccountId) rememberPaidFrom(paidFromAccountId);
      await invalidateBooks(queryClient);
      onChanged();
      kickEtimsOutbox();
      toast.success(W.addedToStock);
      onClose();
    } catch (error) {
      setProblem(formMessage(error));
      // What was written stays written: the item list and catalogue are read again.
      void invalidateBooks(queryClient);
    } finally {
      setSaving(false);
    }
  };

  const itemItems = [{ value: NEW_ITEM, label: W.newItem }, ...items.map((each) => ({ value: each.id, label: each.name }))];
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title={W.acceptTitle(item.name)}
      description={[item.declarationNumber, supplier].filter(Boolean).join(" · ") || undefined}
      footer={
        <>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            {W.cancel}
          </Button>
          <Button type="submit" form="accept-import-form" disabled={saving || loading} aria-busy={saving || undefined}>
            {saving ? W.accepting : W.accept}
          </Button>
        </>
      }
    >
      <form id="accept-import-form" className="flex flex-col gap-4" onSubmit={(event) => void accept(event)} data-slot="accept-import">
        {problem && (
          <Alert variant="destructive" data-slot="accept-problem">
            <AlertDescription>{problem}</AlertDescription>
          </Alert>
        )}
        <Field>
          <FieldLabel id="accept-as">{W.addAs}</FieldLabel>
          <Select items={itemItems} value={chosenItem} onValueChange={setItemChoice} aria-labelledby="accept-as" disabled={saving} />
        </Field>
        {chosenItem === NEW_ITEM && (
          <Field>
            <FieldLabel htmlFor="accept-name">{W.itemName}</FieldLabel>
            <Input id="accept-name" maxLength={MAX_NAME} value={newName} onChange={(event) => setNewName(event.target.value)} />
          </Field>
        )}
        <Field>
          <FieldLabel htmlFor="accept-quantity">{W.quantity}</FieldLabel>
          <Input id="accept-quantity" inputMode="decimal" value={quantityText} onChange={(event) => setQuantityText(event.target.value)} />
        </Field>
        <Field>
          <FieldLabel htmlFor="accept-cost">{W.costPerUnit}</FieldLabel>
          <Input id="accept-cost" inputMode="decimal" value={costText} aria-invalid={costUnreadable || undefined} onChange={(event) => setCostText(event.target.value)} />
          {costUnreadable && <FieldError messages={[W.costUnreadable]} />}
        </Field>
        <Field>
          <FieldLabel id="accept-paid-from">{W.paidFrom}</FieldLabel>
          <Select
            items={choices}
            value={paidFromValue}
            placeholder={W.choosePaidFrom}
            onValueChange={(value) => {
              setPaidFrom(value);
              setPaidFromTouched(true);
            }}
            aria-labelledby="accept-paid-from"
            aria-invalid={(paidFromTouched && paidFromMissing) || undefined}
          />
          {paidFromTouched && paidFromMissing && <FieldError messages={[W.choosePaidFrom]} />}
        </Field>
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </ResponsiveDialog>
  );
}
