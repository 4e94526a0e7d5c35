// "eTIMS details": the supplier and invoice of one purchase, optionally passed on to
// the supplier's other purchases, the contact kept for the supplier, and the check
// of the invoice with KRA where the gateway offers it.
import { useStore } from "@tanstack/react-form";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type ComponentType } from "react";
import { useBookClock } from "@/page/book-today";
import { metaQuery } from "@/books";
import { db, methodServed } from "@/engine/client";
import { Button, FieldError, FieldGroup, ResponsiveDialog, useAppForm, type MoneyFormatter } from "@/kit";
import { reportError } from "@/notify/notify";
import { normalizePin } from "@/packs/kra-pin";
import {
  contactUpsert,
  evidenceValues,
  evidenceWrites,
  invoiceRefProblem,
  othersText,
  supplierPinProblem,
  INVOICE_REF_MAX,
  SUPPLIER_NAME_MAX,
  SUPPLIER_PHONE_MAX,
  SUPPLIER_PIN_MAX,
  type EvidenceValues,
  type ShieldContact,
} from "./evidence-form";
import {
  CHECK_NEEDS_TEXT,
  checkTexts,
  INVOICE_CHECKS_META,
  invoiceCheckRecord,
  readInvoiceChecks,
  savedCheck,
  type InvoiceCheckRecord,
  type KraInvoiceAnswer,
} from "./invoice-check";
import type { ShieldPurchase } from "@/shield/shield-rules";

/** What the Shield uses of the KRA gateway, each part present only when the gateway offers it. */
export interface ShieldKra {
  invoiceCheck?: (request: { invoiceNumber: string; invoiceDate: string }) => Promise<KraInvoiceAnswer>;
  /** Whether a failure of the gateway means the computer is offline. */
  isOffline?: (error: unknown) => boolean;
  /** The live hint under a PIN field. */
  PinHint?: ComponentType<{ pin: string }>;
}

export const OFFLINE_CHECK_TEXT = "Couldn't check, offline. Try again when you're back online.";

/** Writes the evidence, one entry after another: a refused write stops before the next. */
export async function writeEvidence(writes: readonly { entryId: string; patch: object }[]): Promise<void> {
  for (const write of writes) await db.patchPurchaseEvidence(write.entryId, write.patch);
}

export interface EvidenceDialogProps {
  purchase: ShieldPurchase;
  /** The supplier's other purchases of the month. */
  others: ShieldPurchase[];
  money: MoneyFormatter;
  day: (date: string) => string;
  businessPin: string | null;
  kra: ShieldKra;
  onClose: () => void;
}

function KraCheck({ purchase, values, money, day, businessPin, kra }: Pick<EvidenceDialogProps, "purchase" | "money" | "day" | "businessPin" | "kra"> & { values: EvidenceValues }) {
  const queryClient = useQueryClient();
  const clock = useBookClock();
  const saved = useQuery(metaQuery(INVOICE_CHECKS_META));
  const [problem, setProblem] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const invoiceCheck = kra.invoiceCheck!;
  const shown = savedCheck(readInvoiceChecks(saved.data), purchase.entryId, values.invoiceRef);
  const check = async () => {
    const invoiceNumber = values.invoiceRef.trim();
    if (!invoiceNumber || invoiceRefProblem(invoiceNumber)) {
      setProblem(CHECK_NEEDS_TEXT);
      return;
    }
    if (supplierPinProblem(values.supplierPin)) return;
    setProblem(null);
    setChecking(true);
    try {
      const request = { invoiceNumber, invoiceDate: purchase.date };
      const answer = await invoiceCheck(request);
      const pin = normalizePin(values.supplierPin);
      const record: InvoiceCheckRecord = invoiceCheckRecord(
        { ...request, checkedAt: new Date().toISOString() },
        answer,
        { date: purchase.date, amount: purchase.amount, ...(purchase.inputVat ? { inputVat: purchase.inputVat } : {}), ...(pin ? { supplierPin: pin } : {}) },
        businessPin,
        { money, day },
      );
      // Read again just before writing, so a check saved meanwhile for another purchase stays.
      const current = readInvoiceChecks((await db.getMeta(INVOICE_CHECKS_META)) as string | null);
      await db.setMeta(INVOICE_CHECKS_META, JSON.stringify({ ...current, [purchase.entryId]: record }));
      await queryClient.invalidateQueries({ queryKey: metaQuery(INVOICE_CHECKS_META).queryKey });
    } catch (error) {
      if (kra.isOffline?.(error)) setProblem(OFFLINE_CHECK_TEXT);
      else setProblem(error instanceof Error ? error.message : String(error));
    } finally {
      setChecking(false);
    }
  };
  return (
    <div className="flex flex-col gap-2 rounded-md border p-3 text-sm" data-slot="kra-invoice-check">
      <Button type="button" variant="outline" size="sm" className="w-fit" disabled={checking} aria-busy={checking || undefined} onClick={() => void check()}>
        {checking ? "Checking with KRA…" : "Check with KRA"}
      </Button>
      {problem && <FieldError messages={[problem]} />}
      {shown && !problem && (
        <div role="status" className="flex flex-col gap-1">
          {checkTexts(shown).map((text) => (
            <p key={text} className={shown.state === "match" ? "text-emerald-700 dark:text-emerald-400" : "text-amber-700 dark:text-amber-400"}>
              {text}
            </p>
          ))}
          <p className="text-muted-foreground">Checked with KRA on {day(clock.day(shown.checkedAt))}.</p>
        </div>
      )}
    </div>
  );
}

export function EvidenceDialog({ purchase, others, money, day, businessPin, kra, onClose }: EvidenceDialogProps) {
  const queryClient = useQueryClient();
  const form = useAppForm({
    defaultValues: evidenceValues(purchase),
    onSubmit: async ({ value }) => {
      try {
        await writeEvidence(evidenceWrites(purchase, others, value));
        const name = value.supplierName.trim();
        if (name && methodServed("listContacts") && methodServed("upsertContact")) {
          const found = ((await db.listContacts({ search: name })) ?? []) as ShieldContact[];
          const write = contactUpsert(value, found);
          if (write) await db.upsertContact(write);
        }
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      } finally {
        await queryClient.invalidateQueries({ predicate: (query) => query.queryKey[0] === "db" && ["evidence", "shield", "contacts"].includes(String(query.queryKey[1])) });
      }
      onClose();
    },
  });
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const values = useStore(form.store, (state) => state.values);
  const PinHint = kra.PinHint;
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(open) => !open && !submitting && onClose()}
        dismissible={!submitting}
        title="eTIMS details"
        description={[purchase.memo, money(purchase.amount + (purchase.inputVat ?? 0)), day(purchase.date)].filter(Boolean).join(" · ")}
        footer={
          <>
            <Button variant="outline" disabled={submitting} onClick={onClose}>
              Cancel
            </Button>
            <form.SubmitButton pendingLabel="Saving…">Save</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="eTIMS details">
          <FieldGroup>
            <form.AppField name="supplierName">{(field) => <field.TextField label="Supplier name" maxLength={SUPPLIER_NAME_MAX} autoComplete="off" />}</form.AppField>
            <form.AppField name="informal">
              {(field) => <field.CheckboxField label="Informal seller (farmer, tradesperson, vegetable seller)" description="You raise a buyer-initiated invoice on eCitizen or *222#." />}
            </form.AppField>
            {!values.informal && (
              <>
                <form.AppField name="invoiceRef" validators={{ onChange: ({ value }) => invoiceRefProblem(value), onSubmit: ({ value }) => invoiceRefProblem(value) }}>
                  {(field) => <field.TextField label="eTIMS invoice number" maxLength={INVOICE_REF_MAX} placeholder="e.g. KRAMW0042012345" autoComplete="off" />}
                </form.AppField>
                <div className="flex flex-col gap-1">
                  <form.AppField name="supplierPin" validators={{ onChange: ({ value }) => supplierPinProblem(value), onSubmit: ({ value }) => supplierPinProblem(value) }}>
                    {(field) => <field.TextField label="Supplier KRA PIN" maxLength={SUPPLIER_PIN_MAX} placeholder="e.g. P051234567X" autoComplete="off" />}
                  </form.AppField>
                  {PinHint && <PinHint pin={values.supplierPin} />}
                </div>
                {kra.invoiceCheck && <KraCheck purchase={purchase} values={values} money={money} day={day} businessPin={businessPin} kra={kra} />}
              </>
            )}
            <form.AppField name="supplierPhone">
              {(field) => <field.TextField label="Supplier WhatsApp number" optional type="tel" inputMode="tel" maxLength={SUPPLIER_PHONE_MAX} placeholder="e.g. 0712 345 678" />}
            </form.AppField>
            {others.length > 0 && <form.AppField name="alsoOthers">{(field) => <field.CheckboxField label={othersText(others.length)} />}</form.AppField>}
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
