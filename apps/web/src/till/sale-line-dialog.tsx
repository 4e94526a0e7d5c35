// One line of the sale changed at the till: its quantity, a discount as an amount or a
// percent within the role's limit, and for an item kept in batches the batch it comes
// from. "Done" hands the change back; nothing is written here.
import { useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { companyQuery } from "@/books/book-reads";
import {
  Alert,
  AlertDescription,
  Button,
  currencyInfo,
  Field,
  FieldDescription,
  FieldError,
  FieldLabel,
  formatMoneyInput,
  Input,
  InputGroup,
  InputGroupAddon,
  localeForPack,
  makeMoney,
  ResponsiveDialog,
  Select,
} from "@/kit";
import { formatQuantity } from "@/stock-common/stock-model";
import { TILL_WORDS as W } from "@/stock-common/stock-words";
import { firstToExpire, lineGross, namedBatchProblem, percentDiscount, readDiscount, readLineQuantity, type LineChange, type SaleBatch, type SaleLine } from "./line-rules";
import { saleBatchesQuery } from "./till-reads";

const FIRST_TO_EXPIRE = "";
const MAX_REASON = 200;

export interface SaleLineDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  line: SaleLine;
  /** The most the person at the till may take off a line, in basis points. */
  limitBps: number;
  /** The sale's date (today). */
  saleDate: string;
  onDone(change: LineChange): void;
}

export function SaleLineDialog(props: SaleLineDialogProps) {
  return props.open ? <LineForm {...props} key={props.line.key} /> : null;
}

function batchLabel(batch: SaleBatch, quantity: (value: number) => string): string {
  return [batch.batchNo, batch.expiryDate ? W.expires(batch.expiryDate) : W.noExpiry, quantity(batch.quantity)].join(" · ");
}

function LineForm({ onOpenChange, line, limitBps, saleDate, onDone }: SaleLineDialogProps) {
  const company = useQuery(companyQuery).data ?? null;
  const locale = localeForPack(company?.packId);
  const currency = currencyInfo(company?.currency);
  const money = makeMoney(currency, locale);
  const quantityText = (value: number) => formatQuantity(value, locale);
  const batches = useQuery({ ...saleBatchesQuery(line.itemId), enabled: line.trackBatches });

  const [quantityInput, setQuantityInput] = useState(() => String(line.quantity));
  const [amountInput, setAmountInput] = useState(() => (line.discount > 0 ? formatMoneyInput(line.discount, { exponent: currency.exponent, locale, trimZeroCents: true }) : ""));
  const [percentInput, setPercentInput] = useState("");
  const [batchId, setBatchId] = useState(line.batchId ?? FIRST_TO_EXPIRE);
  const [reason, setReason] = useState(line.batchNote ?? "");

  const quantity = readLineQuantity(quantityInput);
  const gross = quantity === null ? null : lineGross(quantity, line.unitPrice);
  const discount = readDiscount({ amountText: amountInput, percentText: percentInput, gross, limitBps, parseAmount: money.parse });
  const shownAmount = percentInput.trim() !== "" && gross !== null ? formatMoneyInput(percentDiscount(gross, percentInput), { exponent: currency.exponent, locale, trimZeroCents: true }) : amountInput;
  const afterDiscount = gross !== null && discount.ok ? gross - discount.discount : null;

  const held = batches.data ?? [];
  let batchProblem: string | null = null;
  if (line.trackBatches && batchId !== FIRST_TO_EXPIRE && quantity !== null) {
    batchProblem = namedBatchProblem({ batchId, batches: held, quantity, saleDate, reason, formatQuantity: quantityText });
  }
  const takes = line.trackBatches && batchId === FIRST_TO_EXPIRE && quantity !== null ? firstToExpire(held, quantity, saleDate) : [];
  const canFinish = quantity !== null && discount.ok && batchProblem === null;

  const finish = (event?: FormEvent) => {
    event?.preventDefault();
    if (!canFinish || quantity === null || !discount.ok) return;
    const named = line.trackBatches && batchId !== FIRST_TO_EXPIRE;
    onDone({ quantity, discount: discount.discount, batchId: named ? batchId : null, batchNote: named ? reason.trim() || null : null });
    onOpenChange(false);
  };

  const batchItems = [
    { value: FIRST_TO_EXPIRE, label: W.firstToExpire },
    ...held.map((batch) => ({ value: batch.id, label: batchLabel(batch, quantityText), disabled: batch.expired || batch.quantity <= 0 })),
  ];
  // A batch the line names that the list no longer holds still shows as chosen.
  if (batchId !== FIRST_TO_EXPIRE && !held.some((batch) => batch.id === batchId)) batchItems.push({ value: batchId, label: batchId, disabled: true });

  return (
    <ResponsiveDialog
      open
      onOpenChange={onOpenChange}
      title={line.name}
      description={[money(line.unitPrice), line.unit].filter(Boolean).join(" · ")}
      footer={
        <>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {W.cancel}
          </Button>
          <Button type="submit" form="sale-line-form" disabled={!canFinish}>
            {W.done}
          </Button>
        </>
      }
    >
      <form id="sale-line-form" className="flex flex-col gap-4" onSubmit={finish} data-slot="sale-line">
        <Field>
          <FieldLabel htmlFor="line-quantity">{W.quantity}</FieldLabel>
          <Input
            id="line-quantity"
            inputMode="decimal"
            autoFocus
            value={quantityInput}
            aria-invalid={quantity === null || undefined}
            onChange={(event) => setQuantityInput(event.target.value)}
          />
        </Field>
        <div className="grid grid-cols-2 gap-3">
          <Field>
            <FieldLabel htmlFor="line-discount">{W.discount}</FieldLabel>
            <InputGroup>
              <InputGroupAddon>{currency.symbol}</InputGroupAddon>
              <Input
                id="line-discount"
                inputMode="decimal"
                className="border-0 shadow-none focus-visible:ring-0"
                value={shownAmount}
                aria-invalid={!discount.ok || undefined}
                onChange={(event) => {
                  setPercentInput("");
                  setAmountInput(event.target.value);
                }}
              />
            </InputGroup>
          </Field>
          <Field>
            <FieldLabel htmlFor="line-percent">{W.discountPercent}</FieldLabel>
            <Input id="line-percent" inputMode="decimal" value={percentInput} onChange={(event) => setPercentInput(event.target.value)} />
            {afterDiscount !== null && <FieldDescription data-testid="line-after-discount">{money(afterDiscount)}</FieldDescription>}
          </Field>
        </div>
        {!discount.ok && <FieldError messages={[discount.message]} />}
        {line.trackBatches && (
          <Field>
            <FieldLabel id="line-batch">{W.batch}</FieldLabel>
            <Select items={batchItems} value={batchId} onValueChange={setBatchId} aria-labelledby="line-batch" />
            {batches.isError && (
              <Alert variant="warning">
                <AlertDescription>{W.chooseBatch}</AlertDescription>
              </Alert>
            )}
            {takes.length > 0 && (
              <FieldDescription data-testid="line-takes">{`${W.takes}: ${takes.map((take) => `${take.batch.batchNo} × ${quantityText(take.quantity)}`).join(", ")}`}</FieldDescription>
            )}
          </Field>
        )}
        {line.trackBatches && batchId !== FIRST_TO_EXPIRE && (
          <Field>
            <FieldLabel htmlFor="line-reason">{W.whyBatch}</FieldLabel>
            <Input id="line-reason" maxLength={MAX_REASON} value={reason} onChange={(event) => setReason(event.target.value)} />
          </Field>
        )}
        {batchProblem && <FieldError messages={[batchProblem]} />}
        {/* Enter in any field is "Done". */}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </ResponsiveDialog>
  );
}
