// The purchase lines of a bill or an order: account or stock item, description, quantity,
// price and tax per line, with the VAT override and its note, added and removed freely. Blank lines
// are left out of what is saved.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { useFrame } from "@/page/frame-context";
import { friendlyName } from "@/books";
import { AmountInput } from "@/bill-withholding";
import { Button, ComboboxPicker, Field, FieldLabel, Input, Select, Switch, type MoneyFormatter } from "@/kit";
import { blankLine, boughtOnABill, TAX_CHOICES, type LineDraft } from "./bill-rules";

// The kinds of account a purchase line may go to; the engine still judges each one.
const LINE_TYPES: Record<string, string> = { expense: "Costs", asset: "Assets" };

interface PurchaseItem {
  id: string;
  name: string;
  sku: string | null;
  cost: number;
  unit: string;
}

const purchaseItemsQuery = queryOptions({
  queryKey: ["db", "stockItems", "purchases"],
  queryFn: async () => ((await db.stockItems({})) ?? []) as PurchaseItem[],
});

// A stock item shares the account picker; its value says which it is.
const ITEM_PREFIX = "item:";

export function usePurchaseAccounts() {
  const frame = useFrame();
  const chart = useQuery(accountsQuery);
  const items = useQuery({ ...purchaseItemsQuery, enabled: frame.offers("stockItems") });
  const accounts = Object.entries(LINE_TYPES).map(([type, label]) => ({
    label,
    options: (chart.data ?? [])
      .filter((account) => account.type === type && boughtOnABill(account))
      .map((account) => ({ value: account.id, label: friendlyName(account.name), description: account.code, keywords: [account.code] })),
  }));
  const stock = (items.data ?? []).map((item) => ({ value: ITEM_PREFIX + item.id, label: item.name, description: item.sku ?? undefined, keywords: item.sku ? [item.sku] : undefined }));
  return { groups: stock.length ? [...accounts, { label: "Stock items", options: stock }] : accounts, items: items.data ?? [] };
}

/** The line after choosing an account or an item: an item names the line and prices it at its cost unless typed. */
function chosen(line: LineDraft, value: string | null, items: readonly PurchaseItem[]): Partial<LineDraft> {
  if (!value?.startsWith(ITEM_PREFIX)) return { accountId: value, itemId: null };
  const item = items.find((each) => ITEM_PREFIX + each.id === value);
  if (!item) return {};
  return { accountId: null, itemId: item.id, description: line.description.trim() ? line.description : item.name, unitPrice: line.unitPrice ?? item.cost };
}

export interface LineEditorProps {
  lines: LineDraft[];
  onChange: (lines: LineDraft[]) => void;
  money: MoneyFormatter;
  newKey: () => string;
  /** Order lines carry no VAT override: the bill decides its VAT. */
  withOverride?: boolean;
  /** The refusal of a typed amount that does not read, by the field's id (null once it reads). */
  onAmountProblem?: (id: string, problem: string | null) => void;
}

export function LineEditor({ lines, onChange, money, newKey, withOverride = true, onAmountProblem }: LineEditorProps) {
  const { groups, items } = usePurchaseAccounts();
  const update = (key: string, change: Partial<LineDraft>) => onChange(lines.map((line) => (line.key === key ? { ...line, ...change } : line)));
  return (
    <section aria-label="Lines" className="flex flex-col gap-3" data-slot="purchase-lines">
      <ol className="flex flex-col gap-3">
        {lines.map((line, index) => {
          const id = `line-${line.key}`;
          const name = `Line ${index + 1}`;
          return (
            <li key={line.key} aria-label={name} className="grid gap-3 rounded-lg border p-3 sm:grid-cols-[minmax(10rem,2fr)_minmax(10rem,2fr)_6rem_9rem_9rem_auto]">
              <Field>
                <FieldLabel id={`${id}-account-label`}>Account or item</FieldLabel>
                <ComboboxPicker
                  aria-labelledby={`${id}-account-label`}
                  options={groups}
                  value={line.itemId ? ITEM_PREFIX + line.itemId : line.accountId}
                  onValueChange={(value) => update(line.key, chosen(line, value, items))}
                  placeholder="Choose an account or item"
                  title="Account or item"
                />
              </Field>
              <Field>
                <FieldLabel htmlFor={`${id}-description`}>Description</FieldLabel>
                <Input id={`${id}-description`} value={line.description} onChange={(event) => update(line.key, { description: event.target.value })} />
              </Field>
              <Field>
                <FieldLabel htmlFor={`${id}-quantity`}>Quantity</FieldLabel>
                <Input id={`${id}-quantity`} inputMode="decimal" className="text-right" selectOnFocus value={line.quantity} onChange={(event) => update(line.key, { quantity: event.target.value })} />
              </Field>
              <Field>
                <FieldLabel htmlFor={`${id}-price`}>Unit price</FieldLabel>
                <AmountInput
                  id={`${id}-price`}
                  amount={line.unitPrice}
                  money={money}
                  onAmount={(unitPrice) => update(line.key, { unitPrice })}
                  onProblem={(problem) => onAmountProblem?.(`${id}-price`, problem)}
                />
              </Field>
              <Field>
                <FieldLabel id={`${id}-tax-label`}>Tax</FieldLabel>
                <Select aria-labelledby={`${id}-tax-label`} items={TAX_CHOICES.map((each) => ({ ...each }))} value={line.tax} onValueChange={(tax) => update(line.key, { tax })} />
              </Field>
              <div className="flex items-end">
                <Button size="sm" variant="ghost" aria-label={`Remove ${name.toLowerCase()}`} disabled={lines.length === 1} onClick={() => onChange(lines.filter((each) => each.key !== line.key))}>
                  Remove
                </Button>
              </div>
              {withOverride && (
                <div className="flex flex-wrap items-end gap-3 sm:col-span-6">
                  <label className="flex items-center gap-2 text-sm">
                    <Switch checked={line.priceIncludesVat} onCheckedChange={(priceIncludesVat: boolean) => update(line.key, { priceIncludesVat })} aria-label={`${name}: price includes VAT`} />
                    Price includes VAT
                  </label>
                  <Field className="w-36">
                    <FieldLabel htmlFor={`${id}-vat`}>VAT override</FieldLabel>
                    <AmountInput
                      id={`${id}-vat`}
                      amount={line.vatOverride}
                      money={money}
                      onAmount={(vatOverride) => update(line.key, { vatOverride })}
                      onProblem={(problem) => onAmountProblem?.(`${id}-vat`, problem)}
                    />
                  </Field>
                  {line.vatOverride !== null && (
                    <Field className="min-w-48 flex-1">
                      <FieldLabel htmlFor={`${id}-vat-note`}>Why the VAT differs</FieldLabel>
                      <Input id={`${id}-vat-note`} maxLength={4096} value={line.overrideNote} onChange={(event) => update(line.key, { overrideNote: event.target.value })} />
                    </Field>
                  )}
                  {(line.poLineId || line.receiptLineId) && <span className="text-xs text-muted-foreground">From the purchase order</span>}
                </div>
              )}
            </li>
          );
        })}
      </ol>
      <Button size="sm" variant="outline" className="self-start" onClick={() => onChange([...lines, blankLine(newKey())])}>
        Add line
      </Button>
    </section>
  );
}
