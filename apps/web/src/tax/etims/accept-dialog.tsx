// "Accept <supplier>'s invoice": what each of KRA's lines is in the books, whether the
// purchase is already recorded as an expense, and else where the money came from and
// which category takes what isn't stock; the books book it, then KRA is told.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { LAST_ACCOUNT_KEY, metaQuery } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { db, methodServed } from "@/engine/client";
import { Button, Field, FieldError, FieldGroup, FieldLabel, RadioGroup, ResponsiveDialog, RetryAlert, Select, Skeleton, useLinkShown, type MoneyFormatter } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { DocumentLocationField } from "@/stock-common/document-location-field";
import { NewItemDialog } from "@/stock-common/new-item-dialog";
import { LOCATION_WORDS } from "@/stock-common/stock-words";
import { core } from "@/wasm/core";
import {
  acceptInput,
  acceptSummary,
  categoryAccounts,
  defaultCategory,
  defaultPaidFrom,
  expenseChoices,
  initialChoice,
  NOT_STOCK,
  paidFromAccounts,
  summaryText,
  UNANSWERED_TEXT,
  type KraLineView,
  type LineChoice,
} from "./accept-rules";
import { useExpenseCandidates } from "./expenses";
import { kraLinesQuery } from "./purchases-data";
import { rowTitle, usableRecord, type KraPurchaseRow } from "./purchase-rules";

const RECORD_NOW = "";
const EXPENSE_WINDOW_DAYS = 60;

export interface AcceptOutcome {
  /** The invoice as the books hold it after the acceptance. */
  row: KraPurchaseRow;
}

export interface AcceptDialogProps {
  row: KraPurchaseRow;
  rows: readonly KraPurchaseRow[];
  today: string;
  money: MoneyFormatter;
  day: (date: string) => string;
  onClose: () => void;
  onAccepted: (outcome: AcceptOutcome) => void;
}

interface StockItem {
  id: string;
  name: string;
  archived?: boolean;
  trackQuantity?: boolean;
}

interface BillRow {
  id: string;
  number?: string | null;
  etimsPurchaseId?: string | null;
}

const choiceValue = (choice: LineChoice) => (choice.kind === "item" ? `item:${choice.itemId}` : choice.kind === "notStock" ? NOT_STOCK : "");
const choiceOf = (value: string): LineChoice => (value === NOT_STOCK ? { kind: "notStock" } : value.startsWith("item:") ? { kind: "item", itemId: value.slice(5) } : { kind: "none" });
// Opens the stock item form named after the line; the item it saves becomes the answer.
const NEW_ITEM = "new";

interface LineRowProps {
  line: KraLineView;
  choice: LineChoice;
  items: StockItem[];
  money: MoneyFormatter;
  onChange: (choice: LineChoice) => void;
  /** Offered where this member may add stock items. */
  onNewItem?: () => void;
}

function LineRow({ line, choice, items, money, onChange, onNewItem }: LineRowProps) {
  const options = [
    ...items.map((item) => ({ value: `item:${item.id}`, label: item.name, group: "Your item" })),
    { value: NOT_STOCK, label: "Not stock" },
    ...(onNewItem ? [{ value: NEW_ITEM, label: `New item: ${line.name}` }] : []),
  ];
  // A suggested item the list does not hold still shows as chosen.
  if (choice.kind === "item" && !items.some((item) => item.id === choice.itemId)) options.unshift({ value: choiceValue(choice), label: line.name, group: "Your item" });
  return (
    <li className="flex flex-col gap-2 border-b py-3 last:border-b-0" data-slot="kra-line">
      <div className="flex items-start justify-between gap-3">
        <p className="min-w-0 text-sm font-medium break-words">
          {line.name} × {line.quantity}
        </p>
        <p className="text-sm font-medium tabular-nums">{money(line.total)}</p>
      </div>
      <Select
        aria-label={`Your item for ${line.name}`}
        items={options}
        value={choiceValue(choice)}
        placeholder="Choose…"
        onValueChange={(value) => (value === NEW_ITEM ? onNewItem?.() : onChange(choiceOf(value)))}
      />
      <p className="text-xs text-muted-foreground">
        {money(line.vat)} VAT{line.remembered ? " · Remembered from this supplier" : ""}
      </p>
    </li>
  );
}

export function AcceptDialog({ row, rows, today, money, day, onClose, onAccepted }: AcceptDialogProps) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const shown = useLinkShown();
  const usable = usableRecord(row.raw);
  const lines = useQuery({ ...kraLinesQuery(row.id), enabled: usable });
  const accounts = useQuery(accountsQuery);
  const lastAccount = useQuery(metaQuery(LAST_ACCOUNT_KEY));
  const stockServed = methodServed("stockItems");
  const stock = useQuery({ queryKey: ["db", "stock", "items"], queryFn: async () => ((await db.stockItems()) ?? []) as StockItem[], enabled: stockServed });
  const matched = row.matchedEntryId !== null;
  const around = row.date ?? today;
  const range = useMemo(() => ({ from: core.addDays(around, -EXPENSE_WINDOW_DAYS), to: core.addDays(around, EXPENSE_WINDOW_DAYS) }), [around]);
  const candidates = useExpenseCandidates(queryClient, range, today, !matched);

  const [answers, setAnswers] = useState<Record<number, LineChoice>>({});
  const [expense, setExpense] = useState(RECORD_NOW);
  const [paidFrom, setPaidFrom] = useState<string | null>(null);
  const [category, setCategory] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  // Where the received items go; null leaves them to the book's default location.
  const [locationId, setLocationId] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  // The line whose new stock item is being made.
  const [creating, setCreating] = useState<{ at: number; name: string } | null>(null);
  const canAddItems = stockServed && methodServed("saveStockItem");

  const chart = accounts.data ?? [];
  const { money: moneyAccounts, payables } = paidFromAccounts(chart);
  const expenses = categoryAccounts(chart);
  const paidFromValue = paidFrom ?? defaultPaidFrom(moneyAccounts, lastAccount.data ?? null);
  const categoryValue = category ?? defaultCategory(expenses);
  const picks = matched ? [] : expenseChoices(row, candidates.data ?? [], rows, today);
  const items = (stock.data ?? []).filter((item) => item.trackQuantity !== false && !item.archived);
  const current = (lines.data ?? []).map((line, at) => answers[at] ?? initialChoice(line));
  const recordingNow = !matched && expense === RECORD_NOW;
  const someNotStock = current.some((choice) => choice.kind === "notStock");
  const summary = lines.data ? acceptSummary(lines.data, current) : null;

  const accept = async () => {
    if (!lines.data) return;
    let input;
    try {
      input = acceptInput(row, lines.data, { entryId: expense || null, paidFromAccountId: paidFromValue, categoryAccountId: categoryValue, lines: current }, today);
      if (locationId && current.some((choice) => choice.kind === "item")) input = { ...input, locationId };
    } catch {
      setProblem(UNANSWERED_TEXT);
      return;
    }
    setProblem(null);
    setSubmitting(true);
    try {
      const answered = (await db.etimsAcceptPurchase(input)) as KraPurchaseRow;
      const viaPayables = recordingNow && payables !== null && paidFromValue === payables.id;
      if (recordingNow && !viaPayables && paidFromValue) await db.setMeta(LAST_ACCOUNT_KEY, paidFromValue).catch(() => {});
      if (viaPayables) {
        const bills = ((await db.listBills()) ?? []) as BillRow[];
        const bill = bills.find((each) => each.etimsPurchaseId === row.id);
        if (bill) {
          const open = { label: "Open bill", onClick: () => void navigate({ to: "/bills/$id", params: { id: bill.id } }) };
          toast.success(`Saved as bill ${bill.number ?? ""}, to pay from Bills`, shown(`/bills/${bill.id}`) ? { action: open } : undefined);
        }
      }
      onAccepted({ row: answered });
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setSubmitting(false);
    }
  };

  const supplier = rowTitle(row);
  let body;
  if (!usable || (lines.data && lines.data.length === 0)) body = <p className="text-sm">KRA&apos;s record has no lines. Refresh, then accept.</p>;
  else if (lines.error) body = <RetryAlert title="Couldn't load the invoice's lines." onRetry={() => void lines.refetch()} error={lines.error} />;
  else if (!lines.data || !accounts.data) body = <Skeleton className="h-32 w-full" />;
  else
    body = (
      <FieldGroup>
        <Field>
          <FieldLabel>What each line is</FieldLabel>
          <ul>
            {lines.data.map((line, at) => (
              <LineRow
                key={line.index}
                line={line}
                choice={current[at] ?? { kind: "none" }}
                items={items}
                money={money}
                onChange={(choice) => setAnswers({ ...answers, [at]: choice })}
                onNewItem={canAddItems ? () => setCreating({ at, name: line.name }) : undefined}
              />
            ))}
          </ul>
          {summary && <p className="text-sm text-muted-foreground" data-slot="accept-summary">{summaryText(summary, money)}</p>}
          {problem && <FieldError messages={[problem]} />}
        </Field>
        {current.some((choice) => choice.kind === "item") && (
          <DocumentLocationField value={locationId} onChange={setLocationId} hint={LOCATION_WORDS.receivedHint} autoDefault />
        )}
        {!matched && (
          <Field>
            <FieldLabel>Already in your books?</FieldLabel>
            <p className="text-sm text-muted-foreground">Pick the expense you recorded, so it isn&apos;t paid twice.</p>
            <RadioGroup
              aria-label="Already in your books?"
              value={expense}
              onValueChange={setExpense}
              options={[
                { value: RECORD_NOW, label: "No, record it now" },
                ...picks.map((pick) => ({ value: pick.entryId, label: [pick.supplierName, day(pick.date), money(pick.amount)].filter(Boolean).join(" · ") })),
              ]}
            />
          </Field>
        )}
        {recordingNow && (
          <Field>
            <FieldLabel>Paid from</FieldLabel>
            <Select
              aria-label="Paid from"
              value={paidFromValue ?? ""}
              onValueChange={setPaidFrom}
              items={[...moneyAccounts.map((account) => ({ value: account.id, label: account.name })), ...(payables ? [{ value: payables.id, label: "Not paid yet (supplier)" }] : [])]}
            />
          </Field>
        )}
        {recordingNow && someNotStock && (
          <Field>
            <FieldLabel>Category for what isn&apos;t stock</FieldLabel>
            <Select aria-label="Category for what isn't stock" value={categoryValue ?? ""} onValueChange={setCategory} items={expenses.map((account) => ({ value: account.id, label: account.name }))} />
          </Field>
        )}
      </FieldGroup>
    );

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !submitting && onClose()}
      dismissible={!submitting}
      title={`Accept ${supplier}'s invoice`}
      description={matched ? "Already recorded as an expense. Stock and VAT move out of it." : "Records this purchase and tells KRA you accept it."}
      footer={
        <>
          <Button variant="outline" disabled={submitting} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={submitting || !lines.data || lines.data.length === 0} aria-busy={submitting || undefined} onClick={() => void accept()}>
            {submitting ? "Accepting…" : "Accept"}
          </Button>
        </>
      }
    >
      {body}
      {creating && (
        <NewItemDialog
          initialName={creating.name}
          onSaved={(item) => setAnswers((before) => ({ ...before, [creating.at]: { kind: "item", itemId: item.id } }))}
          onClose={() => setCreating(null)}
        />
      )}
    </ResponsiveDialog>
  );
}
