// The payment of a sale: cash into the drawer (with quick amounts) or M-PESA into its
// account, chosen with one tap, and card beside them, split over up to four payments;
// "Complete sale" waits until the payments cover the total in a way the engine accepts.
import { useState, type FormEvent } from "react";
import type { Account } from "@/books/record/categories";
import { Button, Field, FieldError, FieldLabel, Input, ResponsiveDialog, Select, Spinner, ToggleGroup } from "@/kit";
import type { TillMoney } from "../till-money";
import { SALE_WORDS as W } from "../till-words";
import { CARD_REFERENCE_LENGTH, checkTenders, MAX_TENDERS, MPESA_REFERENCE_LENGTH, quickCash, type Tender, type TenderKind } from "./cart";

interface TenderForm {
  kind: TenderKind;
  accountId: string;
  amountText: string;
  reference: string;
}

export interface PaymentDialogProps {
  total: number;
  drawerAccountId: string;
  accounts: readonly Account[];
  money: TillMoney;
  /** Rings the sale up; a failure leaves the dialog open to try again. */
  onPay: (tenders: Tender[]) => Promise<void>;
  onClose: () => void;
}

const live = (accounts: readonly Account[], role: string) => accounts.filter((account) => !account.archived && account.role === role);

export function PaymentDialog({ total, drawerAccountId, accounts, money, onPay, onClose }: PaymentDialogProps) {
  const plain = (minor: number) => money.format(minor);
  const mpesaAccounts = live(accounts, "mobileMoney");
  const cardAccounts = live(accounts, "bank");
  const tenderForm = (kind: TenderKind, amount: number): TenderForm => {
    const accountId = kind === "cash" ? drawerAccountId : ((kind === "mpesa" ? mpesaAccounts : cardAccounts)[0]?.id ?? "");
    return { kind, accountId, amountText: money.input(amount), reference: "" };
  };
  const [forms, setForms] = useState<TenderForm[]>(() => [tenderForm("cash", total)]);
  const [pending, setPending] = useState(false);

  const tenders: Tender[] = forms.map((form) => ({
    kind: form.kind,
    accountId: form.accountId,
    amount: form.amountText.trim() === "" ? 0 : Math.max(0, money.parse(form.amountText) ?? 0),
    reference: form.reference,
  }));
  const check = checkTenders(total, tenders);
  const problem = check.problem;

  const update = (index: number, change: Partial<TenderForm>) => setForms(forms.map((form, at) => (at === index ? { ...form, ...change } : form)));
  const has = (kind: TenderKind) => forms.some((form) => form.kind === kind);
  const split = () => {
    const kind: TenderKind = !has("cash") ? "cash" : !has("mpesa") ? "mpesa" : "card";
    setForms([...forms, tenderForm(kind, check.remaining)]);
  };
  // One payment of the whole sale: the tender is one tap, not a split.
  const single = forms.length === 1 && mpesaAccounts.length > 0;
  const payWith = (kind: TenderKind) => kind !== forms[0]?.kind && setForms([tenderForm(kind, total)]);

  const complete = async (event: FormEvent) => {
    event.preventDefault();
    if (problem || pending) return;
    setPending(true);
    try {
      await onPay(tenders);
    } finally {
      setPending(false);
    }
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !pending && onClose()}
      title={W.payment}
      description={`${W.total} ${plain(total)}`}
      footer={
        <Button type="submit" form="till-payment" disabled={!!problem || pending} className="w-full sm:w-auto">
          {pending && <Spinner />}
          {W.completeSale}
        </Button>
      }
    >
      <form id="till-payment" className="flex flex-col gap-4" onSubmit={complete} data-slot="till-payment">
        {single && (
          <ToggleGroup
            aria-label={W.payWith}
            variant="segmented"
            size="lg"
            className="w-full [&>button]:flex-1"
            items={[
              { value: "cash", label: W.cash },
              { value: "mpesa", label: W.mpesa },
            ]}
            value={[forms[0]!.kind]}
            onValueChange={(next) => next[0] && payWith(next[0] as TenderKind)}
          />
        )}
        {forms.map((form, index) => {
          const choices = form.kind === "mpesa" ? mpesaAccounts : form.kind === "card" ? cardAccounts : [];
          const name = form.kind === "cash" ? W.cash : form.kind === "mpesa" ? W.mpesa : W.card;
          return (
            <fieldset key={index} className="flex flex-col gap-2 rounded-md border p-3" data-slot="tender">
              <legend className="px-1 text-sm font-medium">{name}</legend>
              <div className="flex items-end gap-2">
                <Field className="flex-1">
                  <FieldLabel htmlFor={`tender-${index}`}>{`${name} ${W.amount.toLowerCase()}`}</FieldLabel>
                  <Input id={`tender-${index}`} inputMode="decimal" autoFocus={index === 0 && form.kind === "cash"} value={form.amountText} onChange={(event) => update(index, { amountText: event.target.value })} />
                </Field>
                {index > 0 && (
                  <Button variant="ghost" size="sm" onClick={() => setForms(forms.filter((_, at) => at !== index))}>
                    {W.removeTender}
                  </Button>
                )}
              </div>
              {index === 0 && form.kind === "cash" && (
                <div className="flex flex-wrap gap-2" aria-label="Quick cash">
                  {quickCash(total).map((amount) => (
                    <Button key={amount} size="sm" variant="secondary" onClick={() => update(index, { amountText: money.input(amount) })}>
                      {plain(amount)}
                    </Button>
                  ))}
                </div>
              )}
              {form.kind !== "cash" && choices.length > 1 && (
                <Field>
                  <FieldLabel id={`tender-account-${index}`}>{W.account}</FieldLabel>
                  <Select aria-labelledby={`tender-account-${index}`} items={choices.map((account) => ({ value: account.id, label: account.name }))} value={form.accountId} onValueChange={(accountId) => update(index, { accountId })} />
                </Field>
              )}
              {form.kind !== "cash" && (
                <Field>
                  <FieldLabel htmlFor={`tender-reference-${index}`}>{form.kind === "mpesa" ? W.mpesaCode : W.cardReference}</FieldLabel>
                  <Input
                    id={`tender-reference-${index}`}
                    maxLength={form.kind === "mpesa" ? MPESA_REFERENCE_LENGTH : CARD_REFERENCE_LENGTH}
                    autoFocus={index === 0}
                    autoCapitalize="characters"
                    value={form.reference}
                    onChange={(event) => update(index, { reference: event.target.value })}
                  />
                </Field>
              )}
            </fieldset>
          );
        })}
        {check.remaining > 0 && forms.length < MAX_TENDERS && (
          <Button variant="outline" size="sm" onClick={split}>
            {W.splitPayment}
          </Button>
        )}
        <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1 text-sm" data-slot="payment-figures">
          <dt className="text-muted-foreground">{W.paid}</dt>
          <dd className="text-right tabular-nums">{plain(check.paid)}</dd>
          {check.remaining > 0 && (
            <>
              <dt className="text-muted-foreground">{W.remaining}</dt>
              <dd className="text-right tabular-nums">{plain(check.remaining)}</dd>
            </>
          )}
          {check.change > 0 && (
            <>
              <dt className="font-medium">{W.change}</dt>
              <dd className="text-right text-lg font-semibold tabular-nums">{plain(check.change)}</dd>
            </>
          )}
        </dl>
        {problem && check.paid > 0 && <FieldError messages={[problem]} />}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </ResponsiveDialog>
  );
}
