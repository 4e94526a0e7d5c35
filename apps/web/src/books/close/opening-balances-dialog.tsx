// What each money account of a new book held the day before the book starts, posted as
// one opening entry against the opening balances account.
import { useStore } from "@tanstack/react-form";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formatDayText } from "@/kit/day-format";
import { useAppForm } from "@/kit/form/form";
import { FieldRow } from "@/kit/form/layout";
import { currencyInfo, localeForPack } from "@/kit/format";
import { formatMoneyInput, parseMoneyInput } from "@/kit/money-input";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { reportError, toast } from "@/notify/notify";
import { packById } from "@/packs/packs";
import { core } from "@/wasm/core";
import { accountsQuery, companyQuery, type Company } from "../book-reads";
import { friendlyName, type Account } from "../record/categories";
import { openingAccounts, openingLines, placesText } from "./close-model";

/** How a flow that offers the balances words and fills them; the books' own dialog gives none. */
export interface OpeningBalancesOffer {
  description?: string;
  /** Shown over the fields when they are filled in. */
  hint?: string;
  /** Amounts the fields start with, by money account. */
  prefill?: Readonly<Record<string, number>>;
  submitLabel?: string;
  /** A button that closes the dialog without saving. */
  skipLabel?: string;
}

export interface OpeningBalancesDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  offer?: OpeningBalancesOffer;
}

export function OpeningBalancesDialog(props: OpeningBalancesDialogProps) {
  if (!props.open) return null;
  return <OpeningBalancesLoader onOpenChange={props.onOpenChange} offer={props.offer ?? {}} />;
}

function OpeningBalancesLoader({ onOpenChange, offer }: { onOpenChange: (open: boolean) => void; offer: OpeningBalancesOffer }) {
  const company = useQuery(companyQuery);
  const accounts = useQuery(accountsQuery);
  if (!company.data || !accounts.data) {
    return (
      <ResponsiveDialog open onOpenChange={onOpenChange} title="Opening balances">
        <div className="flex justify-center py-10">
          <Spinner />
        </div>
      </ResponsiveDialog>
    );
  }
  return <OpeningBalancesForm company={company.data} accounts={accounts.data} onOpenChange={onOpenChange} offer={offer} />;
}

const dayBefore = (date: string) => core.addDays(date, -1);

function packRoles(packId: string): (string | undefined)[] {
  try {
    return packById(packId).chartOfAccounts.map((row) => row.role);
  } catch {
    return ["cash", "mobileMoney", "bank"];
  }
}

function OpeningBalancesForm({
  company,
  accounts,
  onOpenChange,
  offer,
}: {
  company: Company;
  accounts: Account[];
  onOpenChange: (open: boolean) => void;
  offer: OpeningBalancesOffer;
}) {
  const places = openingAccounts(accounts);
  const opening = accounts.find((account) => account.role === "openingBalances" && !account.archived);
  const startDate = company.startDate ?? "";
  const asAt = startDate ? dayBefore(startDate) : "";
  const currency = currencyInfo(company.currency);
  const locale = localeForPack(company.packId);
  // The plain reader: no sign, so a balance below zero is refused as it is typed.
  const parse = (text: string) => parseMoneyInput(text, { exponent: currency.exponent });
  const format = (minor: number) => formatMoneyInput(minor, { exponent: currency.exponent, locale });
  const byAccount = (amounts: (number | null)[]) => Object.fromEntries(places.map((account, index) => [account.id, amounts[index] ?? null]));
  const form = useAppForm({
    defaultValues: { amounts: places.map((account) => offer.prefill?.[account.id] ?? null) as (number | null)[] },
    validators: {
      onSubmit: ({ value }) => (opening && openingLines(byAccount(value.amounts), opening.id) === null ? "Enter at least one amount" : undefined),
    },
    onSubmit: async ({ value }) => {
      const lines = openingLines(byAccount(value.amounts), opening!.id);
      if (!lines) return;
      try {
        await db.postEntry({ date: asAt, memo: "Opening balances", source: "opening", lines });
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      }
      void invalidateBooks();
      toast.success("Opening balances saved");
      onOpenChange(false);
    },
  });
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const missing = places.length === 0 || !opening;
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(next) => !submitting && onOpenChange(next)}
        dismissible={!submitting}
        title="Opening balances"
        description={offer.description ?? (asAt ? `What each account held at the end of ${formatDayText(asAt)}.` : undefined)}
        footer={
          missing ? undefined : (
            <>
              {offer.skipLabel && (
                <Button type="button" variant="outline" disabled={submitting} onClick={() => onOpenChange(false)}>
                  {offer.skipLabel}
                </Button>
              )}
              <form.SubmitButton pendingLabel="Saving…">{offer.submitLabel ?? "Save balances"}</form.SubmitButton>
            </>
          )
        }
      >
        {missing ? (
          <p className="text-sm">
            {`No ${placesText(packRoles(company.packId))} account yet. Add one in `}
            <Link to={"/accountant/accounts" as never} className="font-medium underline underline-offset-2">
              Accounts
            </Link>
            .
          </p>
        ) : (
          <form.Form aria-label="Opening balances" onChange={() => form.setErrorMap({ onSubmit: undefined })}>
            {offer.hint && offer.prefill && Object.keys(offer.prefill).length > 0 && <p className="mb-3 text-sm text-muted-foreground">{offer.hint}</p>}
            <FieldRow columns={places.length > 2 ? "three" : "default"}>
              {places.map((account, index) => (
                <form.AppField key={account.id} name={`amounts[${index}]`}>
                  {(field) => (
                    <field.MoneyField
                      label={friendlyName(account.name)}
                      currency={currency.symbol}
                      parse={parse}
                      format={format}
                      placeholder="0"
                      invalidMessage="Enter an amount of zero or more, like 1,500"
                    />
                  )}
                </form.AppField>
              ))}
            </FieldRow>
            <form.FormErrorSummary className="mt-4" />
          </form.Form>
        )}
      </ResponsiveDialog>
    </form.AppForm>
  );
}
