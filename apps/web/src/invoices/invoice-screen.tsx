// One invoice: a new one (blank, for a customer, copied from another, or a draft taken
// up again), a draft being edited, or an issued invoice with what can be done to it:
// payments and their undoing, credit notes, the customer's credit, voiding, its PDF and
// printing, its journal lines and where it stands at eTIMS.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { friendlyName } from "@/books";
import { batchResult, db, type BatchStep } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { saveFile } from "@/files/save";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Alert,
  AlertDescription,
  Badge,
  BREAKPOINTS,
  Button,
  buttonClass,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  EMPTY_DIMENSIONS,
  PrintOnly,
  printDocument,
  Table,
  TableCell,
  TableHead,
  TableRow,
  useMethodsAllowed,
  useFarAheadCheck,
  useMinWidth,
  type MoneyFormatter,
} from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { customersQuery } from "./customer-field";
import { DocumentForm, type DocumentAction } from "./document-form";
import { ApplyCreditDialog, CreditNoteDialog, PaymentDialog, UndoPaymentDialog, VoidDialog } from "./invoice-actions";
import { invoiceFileName, invoicePdf, vatText } from "./invoice-pdf";
import { core } from "@/wasm/core";
import { blankLine, documentValues, statusBadge, storedLineAmounts, type DocumentInput, type DocumentValues } from "./sales-rules";
import { invoiceQuery } from "./sales-queries";
import { useSalesSetup, type SalesSetup } from "./sales-setup";
import type { CreditNote, Invoice, InvoicePayment, PostedEntry } from "./sales-types";
import { Facts, ScreenWaiting } from "./screen-parts";
import { EtimsLinesNote } from "./etims-lines-note";
import { etimsDocsQuery, FiscalCard } from "./fiscal-card";
import { useWithholdable } from "./withholdable";
import { FirstSignedInvoiceNudge } from "@/rewards-common/invite-nudge";

type NewSearch = { contactId?: string; copyOf?: string; draft?: string };

/** /invoices/new: blank, for `contactId`, a copy of `copyOf`, or the draft `draft` taken up again. */
export function NewInvoiceScreen() {
  const search = useSearch({ strict: false }) as NewSearch;
  const { setup, error, pending } = useSalesSetup();
  const sourceId = search.draft ?? search.copyOf;
  const source = useQuery({ ...invoiceQuery(sourceId ?? ""), enabled: !!sourceId });
  if (!setup || (sourceId && source.isPending)) return <ScreenWaiting title="New invoice" error={pending ? null : (error ?? source.error)} />;
  const from = source.data ?? null;
  if (search.draft && from?.status === "draft") return <InvoiceEditor setup={setup} draft={from} />;
  const initial = from ? copiedValues(from, setup) : blankValues(setup, search.contactId ?? "");
  return <InvoiceEditor setup={setup} draft={null} initial={initial} notice={sourceId && !from ? "That invoice was not found, so this one starts blank." : undefined} />;
}

function blankValues(setup: SalesSetup, contactId: string): DocumentValues {
  return {
    contactId,
    customerName: "",
    issueDate: setup.today,
    dueDate: setup.dueFor(setup.today, null),
    lines: [blankLine(setup.vat)],
    notes: "",
    dims: { ...EMPTY_DIMENSIONS },
  };
}

function copiedValues(invoice: Invoice, setup: SalesSetup): DocumentValues {
  return documentValues({ ...invoice, issueDate: setup.today, dueDate: setup.dueFor(setup.today, null) });
}

/** /invoices/$id: a draft opens in the form; any other invoice as it stands. */
export function InvoiceScreen() {
  const { id } = useParams({ strict: false }) as { id: string };
  const search = useSearch({ strict: false }) as { sent?: "new" };
  const { setup, error, pending } = useSalesSetup();
  const invoice = useQuery(invoiceQuery(id));
  if (!setup || invoice.isPending) return <ScreenWaiting title="Invoice" error={pending || invoice.isPending ? null : (error ?? invoice.error)} onRetry={() => void invoice.refetch()} />;
  if (invoice.isError) return <ScreenWaiting title="Invoice" error={invoice.error} onRetry={() => void invoice.refetch()} />;
  if (!invoice.data) return <NotFound />;
  if (invoice.data.status === "draft") return <InvoiceEditor key={invoice.data.id} setup={setup} draft={invoice.data} />;
  return <InvoiceView setup={setup} invoice={invoice.data} justIssued={search.sent === "new"} />;
}

function NotFound() {
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title="Invoice" />
      <Alert variant="warning">
        <AlertDescription>
          This invoice was not found. It may belong to a branch you don't work in.{" "}
          <Link to={"/invoices" as never} className="font-medium underline underline-offset-2">
            Back to invoices
          </Link>
        </AlertDescription>
      </Alert>
    </section>
  );
}

const NEW_ACTIONS: DocumentAction[] = [
  { id: "draft", label: "Save draft", pendingLabel: "Saving…", variant: "outline" },
  { id: "issue", label: "Issue invoice", pendingLabel: "Issuing…" },
];

function InvoiceEditor({ setup, draft, initial, notice }: { setup: SalesSetup; draft: Invoice | null; initial?: DocumentValues; notice?: string }) {
  const navigate = useNavigate();
  const canWrite = useMethodsAllowed(draft ? ["updateDraftInvoice", "issueInvoice"] : ["createInvoice"]);
  const [voiding, setVoiding] = useState(false);
  const { confirmDate, element: dateQuestion } = useFarAheadCheck(setup.locale);
  const values = useMemo(() => initial ?? documentValues(draft!), [initial, draft]);
  const open = (invoice: Invoice, issued: boolean) =>
    void navigate({ to: "/invoices/$id" as never, params: { id: invoice.id } as never, search: (issued ? { sent: "new" } : {}) as never, replace: !draft });

  const onAction = async (action: string, input: DocumentInput & { dueDate: string }) => {
    const issue = action === "issue";
    if (issue && !(await confirmDate(input.issueDate, setup.today))) return;
    let saved: Invoice;
    if (draft && issue) {
      // The edits and the issue are one write: an invoice the engine will not issue keeps its draft as it was.
      const steps: BatchStep[] = [
        { method: "updateDraftInvoice", args: [draft.id, input] },
        { method: "issueInvoice", args: [batchResult(0, ["id"]), null] },
      ];
      saved = ((await db.batch(steps)) as Invoice[])[1]!;
    } else if (draft) {
      saved = (await db.updateDraftInvoice(draft.id, input)) as Invoice;
    } else {
      saved = (await db.createInvoice({ ...input, draft: !issue })) as Invoice;
    }
    await invalidateBooks();
    toast.success(issue ? `Invoice ${saved.number} issued` : `Draft ${saved.number} saved`);
    open(saved, issue);
  };

  const title = draft ? `Draft ${draft.number}` : "New invoice";
  return (
    <section className="mx-auto flex max-w-4xl flex-col gap-4">
      <PageHeader
        title={title}
        breadcrumb={
          <Link to={"/invoices" as never} className="hover:underline">
            Invoices
          </Link>
        }
        actions={
          draft && canWrite ? (
            <Button variant="outline" size="sm" onClick={() => setVoiding(true)}>
              Void draft
            </Button>
          ) : undefined
        }
      />
      {notice && (
        <Alert variant="warning">
          <AlertDescription>{notice}</AlertDescription>
        </Alert>
      )}
      <DocumentForm
        label={title}
        initial={values}
        dates="invoice"
        vat={setup.vat}
        money={setup.money}
        saved={draft}
        actions={canWrite ? NEW_ACTIONS : []}
        onAction={onAction}
        customerRequired
        dueFor={setup.dueFor}
        readOnly={!canWrite}
        linesNote={(lines) => <EtimsLinesNote lines={lines} />}
      />
      {voiding && draft && <VoidDialog invoice={draft} onClose={() => setVoiding(false)} />}
      {dateQuestion}
    </section>
  );
}

type Opened = { kind: "pay" } | { kind: "undo"; payment: InvoicePayment } | { kind: "void" } | { kind: "credit" } | { kind: "useCredit"; credit: number };

function InvoiceView({ setup, invoice, justIssued }: { setup: SalesSetup; invoice: Invoice; justIssued: boolean }) {
  const frame = useFrame();
  const { money, formatDate } = setup;
  const [opened, setOpened] = useState<Opened | null>(null);
  const withholdable = useWithholdable(invoice);
  const canEdit = useMethodsAllowed("recordInvoicePayment");
  const canVoid = useMethodsAllowed("voidInvoice");
  const canCredit = useMethodsAllowed("issueCreditNote");
  const canFiscalCredit = useMethodsAllowed("etimsRequestCreditNote");
  const canUseCredit = useMethodsAllowed(["applyCustomerCredit", "contactBalances"]);
  const open = invoice.status === "issued" || invoice.status === "partially_paid";
  const payments = useQuery({
    queryKey: ["db", "invoicePayments", invoice.id],
    queryFn: async () => ((await db.listInvoicePayments(invoice.id)) ?? []) as InvoicePayment[],
  });
  const credits = useQuery({
    queryKey: ["db", "creditNotes", invoice.id],
    queryFn: async () => ((await db.listCreditNotes({ invoiceId: invoice.id })) ?? []) as CreditNote[],
    enabled: frame.offers("listCreditNotes"),
  });
  const balances = useQuery({
    queryKey: ["db", "contactBalances"],
    queryFn: async () => ((await db.contactBalances({})) ?? []) as { contactId: string; credit: number }[],
    enabled: canUseCredit && open,
  });
  // An invoice on eTIMS is credited by a credit note KRA signs, not in the books alone.
  const fiscalDocs = useQuery(etimsDocsQuery(invoice.id, frame.offers("etimsDocs")));
  const saleDoc = fiscalDocs.data?.find((doc) => doc.kind === "sale" && doc.state !== "FAILED") ?? null;
  const onEtims = invoice.etims !== null || saleDoc !== null;
  const mayCredit = onEtims ? canFiscalCredit : canCredit;
  const customerCredit = balances.data?.find((row) => row.contactId === invoice.contactId)?.credit ?? 0;
  const contacts = useQuery(customersQuery);
  const customer = contacts.data?.find((contact) => contact.id === invoice.contactId) ?? null;
  const badge = statusBadge(invoice);
  const byAccount = new Map(setup.accounts.map((account) => [account.id, account]));

  const paper = {
    business: setup.company.name,
    businessTaxId: setup.businessTaxId,
    businessPhone: setup.businessPhone,
    tillNumber: setup.tillNumber,
    vatRegistered: setup.vatRegistered,
    customerTaxId: customer?.taxId ?? null,
    money,
    formatDate,
    formatStamp: setup.formatStamp,
  };
  // The file is made from the invoice as stored when it is asked for: the eTIMS
  // card follows KRA's receipt the moment it arrives, before this screen's copy
  // of the invoice is read again, and a download in that moment must carry it.
  const download = async () => {
    try {
      const stored = (await invoiceQuery(invoice.id).queryFn()) ?? invoice;
      await saveFile(new Blob([invoicePdf(stored, paper) as BlobPart], { type: "application/pdf" }), invoiceFileName(stored), "pdf");
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    }
  };

  const actions = (
    <>
      <Button variant="outline" size="sm" onClick={() => void download()}>
        Download PDF
      </Button>
      <Button variant="outline" size="sm" onClick={() => printDocument(`Invoice ${invoice.number}`)}>
        Print
      </Button>
      {frame.offers("createInvoice") && (
        <Link to={"/invoices/new" as never} search={{ copyOf: invoice.id } as never} className={buttonClass("outline", "sm")}>
          Copy
        </Link>
      )}
      {canVoid && invoice.status !== "void" && (
        <Button variant="outline" size="sm" onClick={() => setOpened({ kind: "void" })}>
          Void
        </Button>
      )}
      {mayCredit && invoice.status !== "void" && (
        <Button variant="outline" size="sm" onClick={() => setOpened({ kind: "credit" })}>
          Credit note
        </Button>
      )}
      {canUseCredit && open && customerCredit > 0 && (
        <Button variant="outline" size="sm" onClick={() => setOpened({ kind: "useCredit", credit: customerCredit })}>
          Use credit
        </Button>
      )}
      {canEdit && open && (
        <Button size="sm" onClick={() => setOpened({ kind: "pay" })}>
          Record payment
        </Button>
      )}
    </>
  );

  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title={
          <span className="flex flex-wrap items-center gap-3">
            {`Invoice ${invoice.number}`}
            <Badge variant={badge.variant}>{badge.label}</Badge>
          </span>
        }
        description={invoice.customerName}
        breadcrumb={
          <Link to={"/invoices" as never} className="hover:underline">
            Invoices
          </Link>
        }
        actions={actions}
      />
      {justIssued && (
        <Alert variant="success">
          <AlertDescription>{`Invoice ${invoice.number} is issued and in your books.`}</AlertDescription>
        </Alert>
      )}
      <FirstSignedInvoiceNudge />
      {invoice.status === "void" && (
        <Alert variant="warning">
          <AlertDescription>{`Voided${invoice.voidReason ? `: ${invoice.voidReason}` : ""}`}</AlertDescription>
        </Alert>
      )}
      {customerCredit > 0 && open && (
        <Alert variant="info">
          <AlertDescription>{`${invoice.customerName} has ${money.exact(customerCredit)} of unused credit.`}</AlertDescription>
        </Alert>
      )}
      <Card>
        <CardContent className="flex flex-col gap-4">
          <Facts
            items={[
              ["Customer", customer ? <Link to={"/invoices/statements/$contactId" as never} params={{ contactId: invoice.contactId } as never} className="underline underline-offset-2">{invoice.customerName}</Link> : invoice.customerName],
              ["Issue date", formatDate(invoice.issueDate)],
              ["Due date", formatDate(invoice.dueDate)],
              ["Still to pay", money.exact(invoice.outstanding)],
            ]}
          />
          <LinesTable invoice={invoice} money={money} />
          <TotalsList invoice={invoice} money={money} />
          {invoice.notes && <p className="text-sm whitespace-pre-wrap">{invoice.notes}</p>}
        </CardContent>
      </Card>
      <PaymentsCard
        payments={payments.data ?? []}
        credits={credits.data ?? []}
        money={money}
        formatDate={formatDate}
        accountName={(id) => {
          const account = byAccount.get(id);
          return account ? (account.role === "receivables" ? "Customer credit" : friendlyName(account.name)) : "";
        }}
        onUndo={canEdit ? (payment) => setOpened({ kind: "undo", payment }) : undefined}
      />
      {frame.offers("listEntries") && invoice.entryId && <JournalCard invoice={invoice} money={money} accountName={(id) => byAccount.get(id)?.name ?? id} />}
      {frame.offers("invoiceFiscal") && (frame.packId ?? "").toLowerCase() === "ke" && invoice.status !== "void" && (
        <FiscalCard invoice={invoice} money={money} formatDate={formatDate} payments={payments.data ?? []} customer={customer} roleOf={(id) => byAccount.get(id)?.role ?? undefined} justIssued={justIssued && contacts.isSuccess && payments.isSuccess} />
      )}
      <PrintOnly>
        <article className="text-black">
          <h1 className="text-xl font-semibold">{setup.company.name}</h1>
          <p className="mb-4">{`${setup.vatRegistered ? "Tax invoice" : "Invoice"} ${invoice.number} · ${invoice.customerName} · ${formatDate(invoice.issueDate)} · due ${formatDate(invoice.dueDate)}`}</p>
          <LinesTable invoice={invoice} money={money} />
          <TotalsList invoice={invoice} money={money} />
        </article>
      </PrintOnly>
      {opened?.kind === "pay" && (
        <PaymentDialog invoice={invoice} money={money} today={setup.today} accounts={setup.moneyPlaces} withholdable={withholdable} onClose={() => setOpened(null)} />
      )}
      {opened?.kind === "undo" && <UndoPaymentDialog invoice={invoice} money={money} today={setup.today} payment={opened.payment} onClose={() => setOpened(null)} />}
      {opened?.kind === "void" && <VoidDialog invoice={invoice} onClose={() => setOpened(null)} />}
      {opened?.kind === "credit" && (
        <CreditNoteDialog invoice={invoice} money={money} today={setup.today} fiscal={onEtims ? { sale: saleDoc?.state === "COMPLETED" ? saleDoc : null } : undefined} onClose={() => setOpened(null)} />
      )}
      {opened?.kind === "useCredit" && <ApplyCreditDialog invoice={invoice} money={money} today={setup.today} credit={opened.credit} onClose={() => setOpened(null)} />}
    </section>
  );
}

export function LinesTable({ invoice, money }: { invoice: Pick<Invoice, "lines">; money: MoneyFormatter }) {
  const wide = useMinWidth(BREAKPOINTS.md);
  const amounts = useMemo(() => storedLineAmounts(invoice.lines, core.saleTotals), [invoice.lines]);
  if (!wide) {
    return (
      <ul aria-label="Lines" className="flex flex-col divide-y text-sm">
        {invoice.lines.map((line, index) => {
          const amount = amounts[index] ?? null;
          return (
            <li key={index} className="flex items-start justify-between gap-3 py-2">
              <span className="min-w-0">
                <span className="block">{line.description}</span>
                <span className="block text-xs text-muted-foreground">
                  {`${line.quantity} × ${money.plain(line.unitPrice)}${line.discount ? `, less ${money.plain(line.discount)}` : ""} · ${vatText(line)}`}
                </span>
              </span>
              <span className="shrink-0 tabular-nums">{amount === null ? "" : money.plain(amount)}</span>
            </li>
          );
        })}
      </ul>
    );
  }
  return (
    <div className="overflow-x-auto">
      <Table compact aria-label="Lines">
        <thead>
          <TableRow>
            <TableHead>Description</TableHead>
            <TableHead className="text-right">Qty</TableHead>
            <TableHead className="text-right">Price</TableHead>
            <TableHead className="text-right">Discount</TableHead>
            <TableHead className="text-right">VAT</TableHead>
            <TableHead className="text-right">Amount</TableHead>
          </TableRow>
        </thead>
        <tbody>
          {invoice.lines.map((line, index) => {
            const amount = amounts[index] ?? null;
            return (
              <TableRow key={index}>
                <TableCell className="max-w-64 whitespace-normal">{line.description}</TableCell>
                <TableCell className="text-right tabular-nums">{line.quantity}</TableCell>
                <TableCell className="text-right tabular-nums">{money.plain(line.unitPrice)}</TableCell>
                <TableCell className="text-right tabular-nums">{line.discount ? money.plain(line.discount) : ""}</TableCell>
                <TableCell className="text-right">{vatText(line)}</TableCell>
                <TableCell className="text-right tabular-nums">{amount === null ? "" : money.plain(amount)}</TableCell>
              </TableRow>
            );
          })}
        </tbody>
      </Table>
    </div>
  );
}

function TotalsList({ invoice, money }: { invoice: Invoice; money: MoneyFormatter }) {
  const rows: [string, number][] = [
    ["Subtotal", invoice.subtotal],
    ["VAT", invoice.tax],
    ["Total", invoice.total],
  ];
  if (invoice.amountPaid > 0) rows.push(["Paid", invoice.amountPaid]);
  if (invoice.credited > 0) rows.push(["Credited", invoice.credited]);
  if (invoice.status !== "void") rows.push(["Balance due", invoice.outstanding]);
  return (
    <dl data-slot="document-totals" className="ml-auto grid w-full max-w-xs grid-cols-2 gap-y-1 text-sm tabular-nums">
      {rows.map(([label, value]) => (
        <div key={label} className="contents">
          <dt className={label === "Total" || label === "Balance due" ? "font-medium" : "text-muted-foreground"}>{label}</dt>
          <dd className={label === "Total" || label === "Balance due" ? "text-right font-medium" : "text-right"}>{money.exact(value)}</dd>
        </div>
      ))}
    </dl>
  );
}

function PaymentsCard({
  payments,
  credits,
  money,
  formatDate,
  accountName,
  onUndo,
}: {
  payments: InvoicePayment[];
  credits: CreditNote[];
  money: MoneyFormatter;
  formatDate: (date: string) => string;
  accountName: (id: string) => string;
  onUndo?: (payment: InvoicePayment) => void;
}) {
  if (payments.length === 0 && credits.length === 0) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Payments and credits</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y text-sm" aria-label="Payments and credits">
          {payments.map((payment) => (
            <li key={payment.id} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="invoice-payment">
              <span>
                {`${formatDate(payment.date)} · ${accountName(payment.moneyAccountId)}${payment.reference ? ` · ${payment.reference}` : ""}`}
                {payment.reversalEntryId && (
                  <Badge variant="outline" className="ml-2">
                    Undone
                  </Badge>
                )}
              </span>
              <span className="flex items-center gap-2 tabular-nums">
                <span className={payment.reversalEntryId ? "line-through text-muted-foreground" : undefined}>{money.exact(payment.amount)}</span>
                {onUndo && !payment.reversalEntryId && (
                  <Button variant="ghost" size="sm" onClick={() => onUndo(payment)}>
                    Undo
                  </Button>
                )}
              </span>
            </li>
          ))}
          {credits.map((note) => (
            <li key={note.id} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="invoice-credit-note">
              <span>{`${formatDate(note.date)} · Credit note ${note.number} · ${note.reason}`}</span>
              <span className="tabular-nums">{money.exact(note.total)}</span>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

function JournalCard({ invoice, money, accountName }: { invoice: Invoice; money: MoneyFormatter; accountName: (id: string) => string }) {
  const entries = useQuery({
    queryKey: ["db", "entries", invoice.issueDate, invoice.issueDate],
    queryFn: async () => ((await db.listEntries({ from: invoice.issueDate, to: invoice.issueDate })) ?? []) as PostedEntry[],
  });
  const entry = entries.data?.find((candidate) => candidate.id === invoice.entryId);
  if (!entry) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>In your books</CardTitle>
      </CardHeader>
      <CardContent>
        <Table compact aria-label="Journal lines">
          <thead>
            <TableRow>
              <TableHead>Account</TableHead>
              <TableHead className="text-right">Debit</TableHead>
              <TableHead className="text-right">Credit</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {entry.lines.map((line, index) => (
              <TableRow key={index}>
                <TableCell>{accountName(line.accountId)}</TableCell>
                <TableCell className="text-right tabular-nums">{line.amount > 0 ? money.exact(line.amount) : ""}</TableCell>
                <TableCell className="text-right tabular-nums">{line.amount < 0 ? money.exact(-line.amount) : ""}</TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      </CardContent>
    </Card>
  );
}
