// What can be done to an issued invoice, one dialog each: record a payment, undo one,
// void the invoice, credit it with a credit note, settle it from the customer's credit.
import { useId, useState } from "react";
import { friendlyName, type Account } from "@/books";
import {
  CustomerWithheldFields,
  customerWithheldFieldId,
  customerWithheldFieldOf,
  useCustomerWithholdingRecorder,
} from "@/books/withholding/customer-withheld-fields";
import { EMPTY_CUSTOMER_WITHHELD, settlementRefusalAt, type CustomerWithheldDraft } from "@/books/withholding/customer-withholding";
import { core } from "@/wasm/core";
import { db } from "@/engine/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { invalidateBooks } from "@/engine/query-client";
import { DatePicker, DimensionPicker, EMPTY_DIMENSIONS, formatLongDate, Input, normalizeDimensions, Select, Textarea, type DimensionValue, type MoneyFormatter, useReadDefault } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { ActionDialog, DialogField, InputProblem, useDialogProblem } from "./action-dialog";
import { fiscalCreditNote } from "./etims-send";
import { creditLines } from "./sales-rules";
import type { CreditNoteLine, Invoice, InvoicePayment } from "./sales-types";

export const AMOUNT_NOT_READ = "Enter an amount like 1,500 or 1,500.50";

interface Base {
  invoice: Invoice;
  money: MoneyFormatter;
  today: string;
  onClose: () => void;
}

// Typed money read as minor units; the engine judges the amount itself.
function readAmount(text: string, money: MoneyFormatter): number | null | "unread" {
  if (text.trim() === "") return null;
  return money.parse(text) ?? "unread";
}

// The customer-withheld block under the dialog's standing refusal.
function WithheldBlock(props: Omit<Parameters<typeof CustomerWithheldFields>[0], "problem">) {
  return <CustomerWithheldFields {...props} problem={useDialogProblem()} />;
}

export interface PaymentDialogProps extends Base {
  accounts: readonly Account[];
  /** What a customer may still withhold VAT on, when the books offer it for this invoice. */
  withholdable?: number | null;
}

export function PaymentDialog({ invoice, money, today, onClose, accounts, withholdable = null }: PaymentDialogProps) {
  const id = useId();
  const [accountId, setAccountId] = useReadDefault(accounts[0]?.id, "");
  const [date, setDate] = useState(today);
  const [amount, setAmount] = useState(money.plain(invoice.outstanding));
  const [reference, setReference] = useState("");
  const [withheld, setWithheld] = useState<CustomerWithheldDraft>(EMPTY_CUSTOMER_WITHHELD);
  const recorder = useCustomerWithholdingRecorder();
  const withholding = withholdable !== null && withheld.on;
  const confirm = async () => {
    const read = readAmount(amount, money);
    if (read === "unread" || (withholding && read === null)) throw new InputProblem(AMOUNT_NOT_READ, `${id}-amount`);
    if (withholding) {
      const payment = { invoiceId: invoice.id, date, moneyAccountId: accountId, cash: read ?? 0, paymentReference: reference };
      let refused: string | null;
      try {
        refused = await recorder.save(withheld, payment);
      } catch (error) {
        // The engine's refusal stands at the field it is about, not at the first word it names.
        const message = formMessage(error);
        const at = settlementRefusalAt(message, { date, issueDate: invoice.issueDate, taxable: withheld.taxable, left: withholdable });
        if (at === null) throw error;
        void invalidateBooks();
        throw new InputProblem(message, { date: `${id}-date`, cash: `${id}-amount`, value: customerWithheldFieldId.value, amount: customerWithheldFieldId.amount }[at]);
      }
      if (refused) throw new InputProblem(refused, customerWithheldFieldOf(refused));
      toast.success(`Payment recorded on ${invoice.number}`);
      void invalidateBooks();
      return;
    }
    const reply = (await db.recordInvoicePayment(invoice.id, {
      date,
      moneyAccountId: accountId,
      ...(read !== null ? { amount: read } : {}),
      ...(reference.trim() ? { reference: reference.trim() } : {}),
    })) as Invoice;
    toast.success(`Payment recorded on ${reply.number}`);
    void invalidateBooks();
  };
  return (
    <ActionDialog title={`Record a payment on ${invoice.number}`} description={`${money.exact(invoice.outstanding)} is still to pay.`} confirmLabel="Record payment" pendingLabel="Recording…" onConfirm={confirm} onClose={onClose}>
      <DialogField label="Received into" htmlFor={`${id}-account`}>
        <Select id={`${id}-account`} items={accounts.map((account) => ({ value: account.id, label: friendlyName(account.name) }))} value={accountId} onValueChange={setAccountId} />
      </DialogField>
      <DialogField label="Date" htmlFor={`${id}-date`}>
        <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
      </DialogField>
      <DialogField label={withholding ? "Cash received" : "Amount"} htmlFor={`${id}-amount`} hint="More than is owed stays with the customer as credit.">
        <Input id={`${id}-amount`} inputMode="decimal" className="text-right tabular-nums" value={amount} onChange={(event) => setAmount(event.target.value)} />
      </DialogField>
      <DialogField label="Reference" htmlFor={`${id}-reference`}>
        <Input id={`${id}-reference`} value={reference} placeholder="M-PESA code or bank reference" onChange={(event) => setReference(event.target.value)} />
      </DialogField>
      {withholdable !== null && (
        <WithheldBlock draft={withheld} onChange={setWithheld} outstanding={invoice.outstanding} left={withholdable} onCash={(cash) => setAmount(money.plain(cash))} money={money} />
      )}
    </ActionDialog>
  );
}

export function UndoPaymentDialog({ invoice, money, today, onClose, payment }: Base & { payment: InvoicePayment }) {
  const id = useId();
  const [date, setDate] = useState(today < payment.date ? payment.date : today);
  const confirm = async () => {
    await db.undoInvoicePayment(payment.id, date);
    toast.success(`Payment undone on ${invoice.number}`);
    void invalidateBooks();
  };
  return (
    <ActionDialog
      title="Undo this payment?"
      description={`${money.exact(payment.amount)} received on ${formatLongDate(payment.date)}. The payment is reversed on the date you choose and the invoice is open again.`}
      confirmLabel="Undo payment"
      pendingLabel="Undoing…"
      destructive
      onConfirm={confirm}
      onClose={onClose}
    >
      <DialogField label="Undo date" htmlFor={`${id}-date`}>
        <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
      </DialogField>
    </ActionDialog>
  );
}

export function VoidDialog({ invoice, onClose }: Omit<Base, "money" | "today">) {
  const id = useId();
  const [reason, setReason] = useState("");
  const [date, setDate] = useState(invoice.issueDate);
  const confirm = async () => {
    await db.voidInvoice(invoice.id, reason, date || null);
    toast.success(`${invoice.number} is void`);
    void invalidateBooks();
  };
  return (
    <ActionDialog
      title={`Void ${invoice.number}?`}
      description="Voiding reverses the invoice in your books. Its number stays taken and the reason is kept."
      confirmLabel="Void invoice"
      pendingLabel="Voiding…"
      destructive
      onConfirm={confirm}
      onClose={onClose}
    >
      <DialogField label="Reason" htmlFor={`${id}-reason`}>
        <Textarea id={`${id}-reason`} rows={2} value={reason} onChange={(event) => setReason(event.target.value)} />
      </DialogField>
      {invoice.status !== "draft" && (
        <DialogField label="Void date" htmlFor={`${id}-date`}>
          <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
        </DialogField>
      )}
    </ActionDialog>
  );
}

/** A write an approval policy may hold answers the document itself, or the request waiting for approval (`{id, docKind, status, …}`). */
function heldForApproval(reply: unknown): boolean {
  return typeof reply === "object" && reply !== null && "docKind" in reply && "status" in reply;
}

type SignedSale = { ref: string; payload: Record<string, unknown> };

const CREDIT_WORDS = {
  books: {
    description: "Choose how much of each line to credit. What the customer already paid beyond the rest becomes their credit.",
    confirm: "Create credit note",
    pending: "Creating…",
  },
  fiscal: {
    description: "This invoice is on eTIMS: the credit note goes to KRA, and reaches your books once KRA signs it. Choose how much of each line to credit.",
    confirm: "Send credit note to KRA",
    pending: "Sending…",
  },
};

/**
 * A credit note of the invoice, sent for approval first where a policy holds it: made in
 * the books, or, for an invoice on eTIMS (`fiscal`), sent to KRA as a credit note of the
 * signed sale, reaching the books once KRA signs it.
 */
export function CreditNoteDialog({ invoice, money, today, onClose, fiscal }: Base & { fiscal?: { sale: SignedSale | null } }) {
  const id = useId();
  const [date, setDate] = useState(today);
  const [reason, setReason] = useState("");
  const [quantities, setQuantities] = useState(() => invoice.lines.map((line) => String(line.quantity)));
  const [ref] = useState(() => crypto.randomUUID());
  // Unset kinds follow the invoice; a books credit note may be tracked elsewhere.
  const [dims, setDims] = useState<DimensionValue>(EMPTY_DIMENSIONS);
  const words = fiscal ? CREDIT_WORDS.fiscal : CREDIT_WORDS.books;
  const toKra = async (lines: CreditNoteLine[], sale: SignedSale | null) => {
    if (!sale) throw new InputProblem("A credit note needs the invoice to be signed by KRA first");
    const built = fiscalCreditNote(invoice, sale, lines, { ref, date, reason }, core.saleTotals);
    if (!built.ok) throw new InputProblem(built.message);
    const reply = await db.etimsRequestCreditNote(built.document);
    if (heldForApproval(reply)) {
      toast.info("Sent for approval", { description: "It goes to KRA once approved." });
      return;
    }
    kickEtimsOutbox();
    toast.success(`Credit note for ${money.exact(built.document.subtotal + built.document.tax)} queued for KRA`, { description: "It is in your books once KRA signs it." });
  };
  const inBooks = async (lines: CreditNoteLine[]) => {
    const tracked = normalizeDimensions(dims);
    const reply = await db.issueCreditNote({ invoiceId: invoice.id, date, reason, lines, ...(tracked ? { dims: tracked } : {}) });
    if (heldForApproval(reply)) {
      toast.info("Sent for approval", { description: "The credit note is recorded once approved." });
      return;
    }
    const note = reply as { number: string; total: number };
    toast.success(`Credit note ${note.number} for ${money.exact(note.total)}`);
  };
  const confirm = async () => {
    const lines = creditLines(invoice, quantities);
    if (typeof lines === "string") throw new InputProblem(lines);
    await (fiscal ? toKra(lines, fiscal.sale) : inBooks(lines));
    void invalidateBooks();
  };
  return (
    <ActionDialog title={`Credit note on ${invoice.number}`} description={words.description} confirmLabel={words.confirm} pendingLabel={words.pending} onConfirm={confirm} onClose={onClose}>
      <DialogField label="Date" htmlFor={`${id}-date`}>
        <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
      </DialogField>
      <DialogField label="Reason" htmlFor={`${id}-reason`}>
        <Textarea id={`${id}-reason`} rows={2} value={reason} onChange={(event) => setReason(event.target.value)} />
      </DialogField>
      {!fiscal && <DimensionPicker value={dims} onChange={setDims} inherit inheritLabel="Same as invoice" />}
      {invoice.lines.map((line, index) => (
        <DialogField key={index} label={`Quantity to credit: ${line.description}`} htmlFor={`${id}-line-${index}`} hint={`Sold ${line.quantity} at ${money.exact(line.unitPrice)}`}>
          <Input
            id={`${id}-line-${index}`}
            inputMode="decimal"
            value={quantities[index] ?? ""}
            onChange={(event) => setQuantities((list) => list.map((value, at) => (at === index ? event.target.value : value)))}
          />
        </DialogField>
      ))}
    </ActionDialog>
  );
}

export function ApplyCreditDialog({ invoice, money, today, onClose, credit }: Base & { credit: number }) {
  const id = useId();
  const [date, setDate] = useState(today);
  const [amount, setAmount] = useState(money.plain(Math.min(credit, invoice.outstanding)));
  const confirm = async () => {
    const read = readAmount(amount, money);
    if (read === "unread") throw new InputProblem(AMOUNT_NOT_READ, `${id}-amount`);
    await db.applyCustomerCredit({ invoiceId: invoice.id, date, ...(read !== null ? { amount: read } : {}) });
    toast.success(`Credit used on ${invoice.number}`);
    void invalidateBooks();
  };
  return (
    <ActionDialog
      title={`Use ${invoice.customerName}'s credit`}
      description={`${money.exact(credit)} of credit is unused.`}
      confirmLabel="Use credit"
      pendingLabel="Saving…"
      onConfirm={confirm}
      onClose={onClose}
    >
      <DialogField label="Date" htmlFor={`${id}-date`}>
        <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
      </DialogField>
      <DialogField label="Amount" htmlFor={`${id}-amount`}>
        <Input id={`${id}-amount`} inputMode="decimal" className="text-right tabular-nums" value={amount} onChange={(event) => setAmount(event.target.value)} />
      </DialogField>
    </ActionDialog>
  );
}

export function RefundCreditDialog({ contactId, customerName, credit, money, today, accounts, onClose }: {
  contactId: string;
  customerName: string;
  credit: number;
  money: MoneyFormatter;
  today: string;
  accounts: readonly Account[];
  onClose: () => void;
}) {
  const id = useId();
  const [accountId, setAccountId] = useReadDefault(accounts[0]?.id, "");
  const [date, setDate] = useState(today);
  const [amount, setAmount] = useState(money.plain(credit));
  const [reference, setReference] = useState("");
  const confirm = async () => {
    const read = readAmount(amount, money);
    if (read === "unread" || read === null) throw new InputProblem(AMOUNT_NOT_READ, `${id}-amount`);
    await db.refundCustomerCredit({ contactId, moneyAccountId: accountId, amount: read, date, ...(reference.trim() ? { reference: reference.trim() } : {}) });
    toast.success(`${money.exact(read)} refunded to ${customerName}`);
    void invalidateBooks();
  };
  return (
    <ActionDialog title={`Refund ${customerName}'s credit`} description={`${money.exact(credit)} of credit is unused.`} confirmLabel="Refund" pendingLabel="Refunding…" onConfirm={confirm} onClose={onClose}>
      <DialogField label="Paid from" htmlFor={`${id}-account`}>
        <Select id={`${id}-account`} items={accounts.map((account) => ({ value: account.id, label: friendlyName(account.name) }))} value={accountId} onValueChange={setAccountId} />
      </DialogField>
      <DialogField label="Date" htmlFor={`${id}-date`}>
        <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
      </DialogField>
      <DialogField label="Amount" htmlFor={`${id}-amount`}>
        <Input id={`${id}-amount`} inputMode="decimal" className="text-right tabular-nums" value={amount} onChange={(event) => setAmount(event.target.value)} />
      </DialogField>
      <DialogField label="Reference" htmlFor={`${id}-reference`}>
        <Input id={`${id}-reference`} value={reference} onChange={(event) => setReference(event.target.value)} />
      </DialogField>
    </ActionDialog>
  );
}
