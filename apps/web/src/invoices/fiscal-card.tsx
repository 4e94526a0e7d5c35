// Where an issued invoice stands at eTIMS, and the way to put it there: queued for
// KRA when it was never sent, sent again with fresh details after KRA refused it, or
// tried again at once while it waits between attempts. The queue's own runner does the
// sending; this card only hands the sale to it, in the books' words when they refuse.
// A refused sale cannot be credited, since KRA never signed it: it is corrected and
// sent again (the runner gives it a new reference), or voided and issued afresh.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import { db } from "@/engine/client";
import { invalidateFiscalFirst } from "@/engine/query-client";
import { useEtimsActive } from "@/etims/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { isDesktopHost } from "@/host/desktop";
import type { ItemMapping } from "@/etims/items";
import type { KraHold } from "@/etims/outbox-pass";
import { Alert, AlertDescription, Button, Card, CardContent, CardHeader, CardTitle, ReceiptQr, type MoneyFormatter } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { paymentType, resendPatch, saleDocument } from "./etims-send";
import { FiscalDocuments } from "./fiscal-documents";
import type { Contact, Invoice, InvoiceFiscal, InvoicePayment } from "./sales-types";

const FISCAL_WORDS: Record<string, string> = { signed: "Signed by KRA", failed: "KRA rejected it", queued: "Waiting to be sent to KRA" };

/** An outbox document as the card needs it. */
export interface OutboxDoc {
  id: string;
  ref: string;
  kind: "sale" | "credit_note";
  state: string;
  payload: Record<string, unknown>;
  total: number;
  nextAttemptAt: string | null;
  errorCode: string | null;
  error: string | null;
  signed: { invoiceNumber?: string | null } | null;
  createdAt: string;
  /** Why this device does not send it (see the outbox pass). */
  kraHold?: KraHold | null;
}

/** The invoice's fiscal documents, as the card and the invoice's credit note read them. */
export function etimsDocsQuery(invoiceId: string, enabled: boolean) {
  return {
    queryKey: ["db", "etims", "docs", invoiceId],
    queryFn: async () => ((await db.etimsDocs({ invoiceId })) ?? []) as OutboxDoc[],
    enabled,
    meta: { inlineError: true },
    // A document waiting for the book's devices to agree is read again until they have.
    refetchInterval: (query: { state: { data?: OutboxDoc[] } }) => (query.state.data?.some((doc) => doc.kraHold === "waiting") ? HELD_REFRESH_MS : false),
  };
}

const HELD_REFRESH_MS = 5_000;

const HOLD_WORDS: Record<KraHold, string> = {
  waiting: "It is sent to KRA once your other devices agree that this device sends it.",
  elsewhere: "It is sent to KRA from the device that queued it.",
  stranded: "The device that queued it has not been seen for more than 14 days, so it may never send it. Send it from this device instead: this device then sends it, and the other no longer does.",
  reclaim: "It waits to be sent until your other devices agree that none of them has taken it over since it was queued.",
};

class Unmapped extends Error {
  constructor(readonly names: string[]) {
    super("Some lines have no KRA category");
  }
}

type Problem = { kind: "unmapped"; names: string[] } | { kind: "refused"; message: string };

export function FiscalCard({
  invoice,
  payments,
  customer,
  roleOf,
  money,
  formatDate,
  justIssued = false,
}: {
  invoice: Invoice;
  money: MoneyFormatter;
  formatDate: (date: string) => string;
  payments: InvoicePayment[];
  customer: Contact | null;
  roleOf: (accountId: string) => string | undefined;
  /** Opened right after issuing: with eTIMS on, the sale goes to KRA at once, as the outbox expects. */
  justIssued?: boolean;
}) {
  const frame = useFrame();
  const etimsOn = useEtimsActive(justIssued);
  const sentOnIssue = useRef(false);
  const fiscal = useQuery({
    queryKey: ["db", "etims", "invoiceFiscal", invoice.id],
    queryFn: async () => (await db.invoiceFiscal(invoice.id)) as InvoiceFiscal,
    meta: { inlineError: true },
    retry: false,
  });
  const outbox = useQuery(etimsDocsQuery(invoice.id, frame.offers("etimsDocs")));
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<Problem | null>(null);
  // "Queued for KRA" is news only until KRA answers: the signed receipt replaces it.
  const queuedToast = useRef<string | null>(null);
  const signed = fiscal.data?.sale?.state === "signed";
  useEffect(() => {
    if (signed && queuedToast.current) {
      toast.dismiss(queuedToast.current);
      queuedToast.current = null;
    }
  }, [signed]);
  const sale = fiscal.data?.sale ?? null;
  const saleDoc = outbox.data?.find((doc) => doc.kind === "sale") ?? null;
  const issued = invoice.status !== "draft" && invoice.status !== "void";
  // Books kept in a plain browser have nobody to sign for them: the desktop app signs a
  // device's books, and cloud books are signed by the computer set up as their station.
  const signable = isDesktopHost() || frame.isCloud;
  const canSend = signable && issued && !sale && frame.offers("etimsEnqueue") && frame.offers("etimsItems");
  const canResend = signable && issued && sale?.state === "failed" && !!saleDoc && frame.offers("etimsUpdateDoc") && frame.offers("etimsItems");
  // A document the runner tried and put off until later: sent again at the next pass.
  const hold = saleDoc?.kraHold ?? null;
  const canRetry = sale?.state === "queued" && !!saleDoc?.nextAttemptAt && !hold && frame.offers("etimsUpdateDoc");
  const canTakeOver = signable && hold === "stranded" && frame.offers("etimsTakeOverDoc");

  const act = async (work: () => Promise<void>, done: string) => {
    setBusy(true);
    setProblem(null);
    try {
      await work();
      queuedToast.current = toast.success(done);
      // The queue's pass, kicked already, reads the whole books again once it is done.
      await invalidateFiscalFirst("stale");
    } catch (error) {
      setProblem(error instanceof Unmapped ? { kind: "unmapped", names: error.names } : { kind: "refused", message: formMessage(error) });
      // A refusal often means the queue changed elsewhere (another window sent it): show it as it stands.
      if (!(error instanceof Unmapped)) await Promise.all([fiscal.refetch(), outbox.refetch()]);
    } finally {
      setBusy(false);
    }
  };
  const build = async (ref: string) => {
    const mappings = ((await db.etimsItems()) ?? []) as ItemMapping[];
    return saleDocument(invoice, ref, mappings, { pin: customer?.taxId, payment: paymentType(invoice, payments, roleOf) });
  };
  const send = () =>
    act(async () => {
      const built = await build(invoice.id);
      if (!built.ok) throw new Unmapped(built.unmapped);
      await db.etimsEnqueue(built.document);
      kickEtimsOutbox();
    }, "Queued for KRA");
  const resend = () =>
    act(async () => {
      const built = await build(saleDoc!.ref);
      if (!built.ok) throw new Unmapped(built.unmapped);
      await db.etimsUpdateDoc(saleDoc!.id, resendPatch(built.payload));
      kickEtimsOutbox();
    }, "Queued for KRA again");
  const takeOver = () =>
    act(async () => {
      await db.etimsTakeOverDoc(saleDoc!.id);
      kickEtimsOutbox();
    }, "This device now sends it to KRA");
  const retry = () =>
    act(async () => {
      await db.etimsUpdateDoc(saleDoc!.id, { nextAttemptAt: null });
      kickEtimsOutbox();
    }, "KRA is asked again at the next try");

  const unsent = !!fiscal.data && !sale && outbox.isSuccess && !saleDoc;
  useEffect(() => {
    if (!justIssued || !etimsOn || !unsent || !canSend || sentOnIssue.current) return;
    sentOnIssue.current = true;
    void send();
  });
  if (!fiscal.data) return null;

  return (
    <Card data-slot="invoice-etims">
      <CardHeader>
        <CardTitle>eTIMS</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {sale ? (
          <p>
            {FISCAL_WORDS[sale.state] ?? sale.state}
            {sale.cuInvoiceNumber ? ` · ${sale.cuInvoiceNumber}` : ""}
            {sale.reason ? ` · ${sale.reason}` : ""}
          </p>
        ) : (
          <p className="text-muted-foreground">Not sent to KRA.</p>
        )}
        {!signable && issued && !sale && <p className="text-muted-foreground">{"KRA signs this business's sales through the desktop app: open the books there to send this invoice."}</p>}
        {saleDoc && hold && saleDoc.state !== "COMPLETED" && (
          <p className="text-muted-foreground" data-slot="etims-hold">
            {HOLD_WORDS[hold]}
          </p>
        )}
        {sale?.state === "signed" && sale.qrUrl && <ReceiptQr url={sale.qrUrl} label="KRA receipt QR code" />}
        {canResend && (
          <Alert variant="warning" data-slot="etims-correct">
            <AlertDescription>
              <span className="block">{"Correct what KRA refused, then send it again: it goes to KRA under a new reference. The customer's KRA PIN is under Customers & suppliers, what each line is on eTIMS under Settings → eTIMS invoices."}</span>
              <span className="mt-1 block">{"If the invoice itself is wrong, void it and issue a corrected copy."}</span>
              <Link to={"/settings/etims" as never} className="mt-1 inline-block font-medium underline underline-offset-2">
                Open eTIMS invoices
              </Link>
            </AlertDescription>
          </Alert>
        )}
        {problem?.kind === "unmapped" && (
          <Alert variant="warning" data-slot="etims-unmapped">
            <AlertDescription>
              {problem.names.map((name) => (
                <span key={name} className="block">{`Choose what ${name} is on eTIMS (Settings → eTIMS invoices) to send it to KRA.`}</span>
              ))}
              <Link to={"/settings/etims" as never} className="mt-1 inline-block font-medium underline underline-offset-2">
                Open eTIMS invoices
              </Link>
            </AlertDescription>
          </Alert>
        )}
        {problem?.kind === "refused" && (
          <Alert variant="destructive" data-slot="etims-refused">
            <AlertDescription>{problem.message}</AlertDescription>
          </Alert>
        )}
        {(canSend || canResend || canRetry || canTakeOver) && (
          <div className="flex flex-wrap gap-2">
            {canSend && (
              <Button disabled={busy} onClick={() => void send()}>
                {busy ? "Sending…" : "Send to KRA"}
              </Button>
            )}
            {canResend && (
              <Button disabled={busy} onClick={() => void resend()}>
                {busy ? "Sending…" : "Send again"}
              </Button>
            )}
            {canRetry && (
              <Button variant="outline" disabled={busy} onClick={() => void retry()}>
                Try again now
              </Button>
            )}
            {canTakeOver && (
              <Button disabled={busy} onClick={() => void takeOver()}>
                Send from this device
              </Button>
            )}
          </div>
        )}
        <FiscalDocuments docs={outbox.data ?? []} money={money} formatDate={formatDate} onChanged={() => void Promise.all([fiscal.refetch(), outbox.refetch()])} />
      </CardContent>
    </Card>
  );
}
