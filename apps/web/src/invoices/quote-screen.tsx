// A quote: made as a draft or sent, moved between sent, accepted and declined, and
// turned into a draft invoice once the customer agrees. A quote that became an
// invoice is kept as it was; the invoice is changed instead.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { Alert, AlertDescription, Badge, Button, EMPTY_DIMENSIONS, useMethodsAllowed } from "@/kit";
import { core } from "@/wasm/core";
import { reportError, toast } from "@/notify/notify";
import { ActionDialog } from "./action-dialog";
import { DocumentForm, type DocumentAction } from "./document-form";
import { blankLine, documentValues, quoteBadge, type DocumentInput, type DocumentValues } from "./sales-rules";
import { useSalesSetup, type SalesSetup } from "./sales-setup";
import type { Invoice, Quote, QuoteStatus } from "./sales-types";
import { ScreenWaiting } from "./screen-parts";

const QUOTE_DAYS = 30;

const quoteQuery = (id: string, today: string) => ({
  queryKey: ["db", "quotes", id, today] as const,
  queryFn: async () => ((await db.getQuote(id, { today })) ?? null) as Quote | null,
});

function quoteValues(quote: Quote): DocumentValues {
  return documentValues({
    ...quote,
    dueDate: quote.expiryDate,
    dims: {
      ...(quote.branchId ? { branch: quote.branchId } : {}),
      ...(quote.departmentId ? { department: quote.departmentId } : {}),
      ...(quote.projectId ? { project: quote.projectId } : {}),
    },
  });
}

/** /invoices/quotes/new: a blank quote, one for `contactId`, or the quote `edit` taken up again. */
export function NewQuoteScreen() {
  const search = useSearch({ strict: false }) as { edit?: string; contactId?: string };
  const { setup, error, pending } = useSalesSetup();
  const editing = useQuery({ ...quoteQuery(search.edit ?? "", setup?.today ?? ""), enabled: !!search.edit && !!setup });
  if (!setup || (search.edit && editing.isPending)) return <ScreenWaiting title="New quote" error={pending ? null : (error ?? editing.error)} />;
  if (editing.data) return <QuoteEditor setup={setup} quote={editing.data} />;
  return <QuoteEditor setup={setup} quote={null} contactId={search.contactId} />;
}

export function QuoteScreen() {
  const { id } = useParams({ strict: false }) as { id: string };
  const { setup, error, pending } = useSalesSetup();
  const quote = useQuery({ ...quoteQuery(id, setup?.today ?? ""), enabled: !!setup });
  if (!setup || quote.isPending) return <ScreenWaiting title="Quote" error={pending ? null : (error ?? quote.error)} onRetry={() => void quote.refetch()} />;
  if (!quote.data) {
    return (
      <section className="mx-auto flex max-w-4xl flex-col gap-4">
        <PageHeader title="Quote" />
        <Alert variant="warning">
          <AlertDescription>This quote was not found. It may have been deleted.</AlertDescription>
        </Alert>
      </section>
    );
  }
  return <QuoteEditor key={quote.data.id} setup={setup} quote={quote.data} />;
}

const NEW_ACTIONS: DocumentAction[] = [
  { id: "draft", label: "Save draft", pendingLabel: "Saving…", variant: "outline" },
  { id: "sent", label: "Save as sent", pendingLabel: "Saving…" },
];
const EDIT_ACTIONS: DocumentAction[] = [{ id: "save", label: "Save changes", pendingLabel: "Saving…" }];

function QuoteEditor({ setup, quote, contactId }: { setup: SalesSetup; quote: Quote | null; contactId?: string }) {
  const navigate = useNavigate();
  const canWrite = useMethodsAllowed(quote ? "updateQuote" : "createQuote");
  const canConvert = useMethodsAllowed("convertQuote");
  const [asking, setAsking] = useState<"convert" | "delete" | null>(null);
  const invoiced = !!quote?.invoiceId;
  const initial = useMemo(
    (): DocumentValues =>
      quote
        ? quoteValues(quote)
        : {
            contactId: contactId ?? "",
            customerName: "",
            issueDate: setup.today,
            dueDate: core.addDays(setup.today, QUOTE_DAYS),
            lines: [blankLine(setup.vat)],
            notes: "",
            dims: { ...EMPTY_DIMENSIONS },
          },
    [quote, contactId, setup],
  );

  const onAction = async (action: string, { dueDate, ...input }: DocumentInput & { dueDate: string }) => {
    const body = { ...input, expiryDate: dueDate };
    if (quote) {
      await db.updateQuote(quote.id, body);
      toast.success(`Quote ${quote.number} saved`);
      await invalidateBooks();
      return;
    }
    const saved = (await db.createQuote({ ...body, status: action === "sent" ? "sent" : "draft" })) as Quote;
    await invalidateBooks();
    toast.success(`Quote ${saved.number} saved`);
    void navigate({ to: "/invoices/quotes/$id" as never, params: { id: saved.id } as never, replace: true });
  };

  const setStatus = async (status: QuoteStatus) => {
    try {
      await db.setQuoteStatus(quote!.id, status);
      await invalidateBooks();
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    }
  };
  const convert = async () => {
    const invoice = (await db.convertQuote(quote!.id, { today: setup.today })) as Invoice;
    await invalidateBooks();
    toast.success(`Draft invoice ${invoice.number} made from ${quote!.number}`);
    void navigate({ to: "/invoices/$id" as never, params: { id: invoice.id } as never });
  };
  const remove = async () => {
    await db.deleteQuote(quote!.id);
    await invalidateBooks();
    toast.success(`Quote ${quote!.number} deleted`);
    void navigate({ to: "/invoices" as never, search: { tab: "quotes" } as never, replace: true });
  };

  const badge = quote ? quoteBadge(quote.status) : null;
  const title = quote ? `Quote ${quote.number}` : "New quote";
  const actions =
    quote && !invoiced && canWrite ? (
      <>
        {quote.status !== "sent" && quote.status !== "expired" && (
          <Button variant="outline" size="sm" onClick={() => void setStatus("sent")}>
            Mark sent
          </Button>
        )}
        {quote.status !== "accepted" && (
          <Button variant="outline" size="sm" onClick={() => void setStatus("accepted")}>
            Accepted
          </Button>
        )}
        {quote.status !== "declined" && (
          <Button variant="outline" size="sm" onClick={() => void setStatus("declined")}>
            Declined
          </Button>
        )}
        <Button variant="outline" size="sm" onClick={() => setAsking("delete")}>
          Delete
        </Button>
        {canConvert && (
          <Button size="sm" onClick={() => setAsking("convert")}>
            Accept and invoice
          </Button>
        )}
      </>
    ) : undefined;

  return (
    <section className="mx-auto flex max-w-4xl flex-col gap-4">
      <PageHeader
        title={
          <span className="flex flex-wrap items-center gap-3">
            {title}
            {badge && <Badge variant={badge.variant}>{badge.label}</Badge>}
          </span>
        }
        description={quote?.customerName}
        breadcrumb={
          <Link to={"/invoices" as never} search={{ tab: "quotes" } as never} className="hover:underline">
            Quotes
          </Link>
        }
        actions={actions}
      />
      {invoiced && (
        <Alert variant="info">
          <AlertDescription>
            {`This quote became invoice ${quote!.invoiceNumber}. `}
            <Link to={"/invoices/$id" as never} params={{ id: quote!.invoiceId! } as never} className="font-medium underline underline-offset-2">
              Open the invoice
            </Link>
          </AlertDescription>
        </Alert>
      )}
      <DocumentForm
        label={title}
        initial={initial}
        dates="quote"
        vat={setup.vat}
        money={setup.money}
        saved={quote}
        actions={!canWrite || invoiced ? [] : quote ? EDIT_ACTIONS : NEW_ACTIONS}
        onAction={onAction}
        customerRequired
        dueFor={(issueDate) => core.addDays(issueDate, QUOTE_DAYS)}
        readOnly={!canWrite || invoiced}
      />
      {asking === "convert" && quote && (
        <ActionDialog
          title={`Turn ${quote.number} into an invoice?`}
          description="The quote is marked accepted and a draft invoice dated today is made from it, for you to check and issue."
          confirmLabel="Make the invoice"
          pendingLabel="Making…"
          onConfirm={convert}
          onClose={() => setAsking(null)}
        />
      )}
      {asking === "delete" && quote && (
        <ActionDialog title={`Delete ${quote.number}?`} confirmLabel="Delete quote" pendingLabel="Deleting…" destructive onConfirm={remove} onClose={() => setAsking(null)} />
      )}
    </section>
  );
}
