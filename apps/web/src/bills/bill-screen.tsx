// One bill: a draft opens in the bill form; a posted bill shows its lines, totals and
// payments, with paying, undoing a payment, voiding and replacing. `/bills/new` is the
// form for a new bill, or for the corrected bill that replaces a posted one.
import { useQuery } from "@tanstack/react-query";
import { Link, Navigate, useParams, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { useBookToday } from "@/page/book-today";
import { codesQuery, WithholdingPreviewList, type BillWithholdingElection, type WithholdingPreview } from "@/bill-withholding";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Amount,
  Button,
  buttonClass,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  formatLongDate,
  RetryAlert,
  Spinner,
  Table,
  TableCell,
  TableHead,
  TableRow,
} from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { BillForm } from "./bill-form";
import { VoidDialog } from "./void-dialog";
import { EvidenceCard } from "./evidence-card";
import { BILL_STATUS, editable, payable, TAX_CHOICES, taxChoice } from "./bill-rules";
import { billQuery, paymentsQuery, type Bill, type SupplierPayment } from "./records";
import { BillsCrumb, StatusBadge, useBookMoney } from "./shared";
import { useSupplierNames } from "./supplier-field";

function useWithholding(bill: Bill | undefined) {
  const frame = useFrame();
  return useQuery({
    queryKey: ["db", "billWithholding", bill?.id ?? null],
    queryFn: async () => ((await db.billWithholding(bill!.id)) as { elections: BillWithholdingElection[] }).elections,
    enabled: !!bill && frame.offers("billWithholding"),
  });
}

function Loading({ read, retry }: { read: { isError: boolean; error: unknown }; retry: () => void }) {
  return read.isError ? <RetryAlert title="Couldn't open this bill" onRetry={retry} error={read.error} /> : <Spinner />;
}

export function BillScreen() {
  const { id } = useParams({ strict: false }) as { id: string };
  const bill = useQuery(billQuery(id));
  const withholding = useWithholding(bill.data);
  if (!bill.data || (editable(bill.data) && withholding.isPending && withholding.fetchStatus !== "idle")) return <Loading read={bill} retry={() => void bill.refetch()} />;
  if (editable(bill.data)) return <BillForm key={bill.data.id} bill={bill.data} elections={withholding.data ?? []} />;
  return <BillDetails bill={bill.data} withheld={(withholding.data?.length ?? 0) > 0} />;
}

/** What paying the rest of a bill withholds, as the payment itself would work it. */
function WithholdingCard({ bill }: { bill: Bill }) {
  const frame = useFrame();
  const { money } = useBookMoney();
  const codes = useQuery(codesQuery);
  const allocations = [{ billId: bill.id, amount: bill.outstanding }];
  const preview = useQuery({
    queryKey: ["db", "previewBillWithholding", allocations],
    queryFn: async () => (await db.previewBillWithholding(allocations)) as WithholdingPreview,
    enabled: frame.offers("previewBillWithholding"),
    meta: { inlineError: true },
  });
  if (!preview.data || !codes.data) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Withholding tax</CardTitle>
      </CardHeader>
      <CardContent>
        <WithholdingPreviewList preview={preview.data} codes={codes.data} money={money} />
      </CardContent>
    </Card>
  );
}

export function NewBillScreen() {
  const route = useSearch({ strict: false }) as { contactId?: string; replace?: string; draft?: string };
  // A draft named in the address opens where it lives; a replacement starts from the old bill.
  if (route.draft) return <Navigate to={"/bills/$id" as never} params={{ id: route.draft } as never} replace />;
  if (route.replace) return <ReplaceBill id={route.replace} />;
  return <BillForm contactId={route.contactId} />;
}

function ReplaceBill({ id }: { id: string }) {
  const old = useQuery(billQuery(id));
  const withholding = useWithholding(old.data);
  if (!old.data) return <Loading read={old} retry={() => void old.refetch()} />;
  return <BillForm key={old.data.id} bill={old.data} replacing withheld={(withholding.data?.length ?? 0) > 0} />;
}

function PaymentRow({ payment, billId }: { payment: SupplierPayment; billId: string }) {
  const today = useBookToday();
  const { money, locale } = useBookMoney();
  const frame = useFrame();
  const [busy, setBusy] = useState(false);
  const allocated = payment.allocations.find((each) => each.billId === billId)?.amount ?? 0;
  const undo = async () => {
    setBusy(true);
    try {
      await db.undoBillPayment(payment.id, today);
      await invalidateBooks();
      toast.success("Payment undone");
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <TableRow>
      <TableCell>{formatLongDate(payment.date, locale)}</TableCell>
      <TableCell>{payment.sourcePaymentId ? "Supplier credit" : (payment.reference ?? "Payment")}</TableCell>
      <TableCell className="text-right">
        <Amount value={allocated} money={money} />
      </TableCell>
      <TableCell className="text-right">
        {payment.reversalEntryId ? (
          <span className="text-sm text-muted-foreground">Undone</span>
        ) : (
          frame.offers("undoBillPayment") && (
            <Button size="xs" variant="ghost" disabled={busy} aria-label={`Undo payment of ${formatLongDate(payment.date, locale)}`} onClick={() => void undo()}>
              Undo
            </Button>
          )
        )}
      </TableCell>
    </TableRow>
  );
}

function BillDetails({ bill, withheld }: { bill: Bill; withheld: boolean }) {
  const frame = useFrame();
  const { money, locale } = useBookMoney();
  const names = useSupplierNames();
  const payments = useQuery(paymentsQuery(bill.input.contactId));
  const [voiding, setVoiding] = useState(false);
  const [issuing, setIssuing] = useState(false);
  // An approved bill posts with the override note it was approved with.
  const issue = async () => {
    setIssuing(true);
    try {
      await db.issueBill(bill.id, null);
      await invalidateBooks();
      toast.success("Bill issued");
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      setIssuing(false);
    }
  };
  const paid = (payments.data ?? []).filter((payment) => payment.allocations.some((each) => each.billId === bill.id));
  const supplier = names.get(bill.input.contactId) ?? "";
  const actions = (
    <>
      {frame.shows("/bills/suppliers/$contactId") && (
        <Link to={"/bills/suppliers/$contactId" as never} params={{ contactId: bill.input.contactId } as never} className={buttonClass("ghost", "sm")}>
          Supplier statement
        </Link>
      )}
      {bill.status !== "void" && frame.offers("voidBill") && (
        <Button size="sm" variant="outline" onClick={() => setVoiding(true)}>
          Void
        </Button>
      )}
      {bill.status !== "void" && frame.offers("replaceBill") && (
        <Link to={"/bills/new" as never} search={{ replace: bill.id } as never} className={buttonClass("outline", "sm")}>
          Replace
        </Link>
      )}
      {bill.status === "approved" && frame.offers("issueBill") && (
        <Button size="sm" disabled={issuing} onClick={() => void issue()}>
          Issue
        </Button>
      )}
      {payable(bill) && frame.offers("recordBillPayment") && (
        <Link to={"/bills/pay" as never} search={{ contactId: bill.input.contactId, bill: bill.id } as never} className={buttonClass("default", "sm")}>
          Pay
        </Link>
      )}
    </>
  );
  const taxLabel = (choice: string) => TAX_CHOICES.find((each) => each.value === choice)?.label ?? choice;
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title={`${bill.number} · ${supplier}`}
        breadcrumb={<BillsCrumb />}
        actions={actions}
      />
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <StatusBadge status={bill.status} table={BILL_STATUS} />
        <span>Dated {formatLongDate(bill.input.issueDate, locale)}</span>
        {bill.input.dueDate && <span>Due {formatLongDate(bill.input.dueDate, locale)}</span>}
        {bill.input.supplierNumber && <span>Supplier's number {bill.input.supplierNumber}</span>}
      </div>
      {bill.voidReason && <p className="text-sm text-muted-foreground">Voided: {bill.voidReason}</p>}
      {bill.overrideNote && <p className="text-sm text-muted-foreground">Override note: {bill.overrideNote}</p>}
      <Card>
        <CardContent className="overflow-x-auto">
          <Table aria-label="Bill lines">
            <thead>
              <TableRow>
                <TableHead>Description</TableHead>
                <TableHead className="text-right">Quantity</TableHead>
                <TableHead className="text-right">Unit price</TableHead>
                <TableHead>Tax</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {bill.input.lines.map((line, index) => (
                <TableRow key={bill.lineIds[index] ?? index}>
                  <TableCell>{line.description}</TableCell>
                  <TableCell className="text-right">{line.quantity}</TableCell>
                  <TableCell className="text-right">
                    <Amount value={line.unitPrice} money={money} />
                  </TableCell>
                  <TableCell>{taxLabel(taxChoice(line))}</TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
          <dl className="mt-3 ml-auto grid w-64 grid-cols-2 gap-1 text-sm">
            <dt>Subtotal</dt>
            <dd className="text-right">
              <Amount value={bill.subtotal} money={money} />
            </dd>
            <dt>VAT</dt>
            <dd className="text-right">
              <Amount value={bill.tax} money={money} />
            </dd>
            <dt className="font-medium">Total</dt>
            <dd className="text-right font-medium">
              <Amount value={bill.total} money={money} />
            </dd>
            <dt>To pay</dt>
            <dd className="text-right" data-slot="bill-outstanding">
              <Amount value={bill.outstanding} money={money} />
            </dd>
          </dl>
        </CardContent>
      </Card>
      {withheld && payable(bill) && <WithholdingCard bill={bill} />}
      <Card>
        <CardHeader>
          <CardTitle>Payments</CardTitle>
        </CardHeader>
        <CardContent>
          {paid.length === 0 ? (
            <p className="text-sm text-muted-foreground">Nothing paid yet.</p>
          ) : (
            <Table aria-label="Payments">
              <tbody>
                {paid.map((payment) => (
                  <PaymentRow key={payment.id} payment={payment} billId={bill.id} />
                ))}
              </tbody>
            </Table>
          )}
        </CardContent>
      </Card>
      {bill.entryId && !bill.reversalEntryId && <EvidenceCard entryId={bill.entryId} contactId={bill.input.contactId} />}
      {voiding && <VoidDialog bill={bill} onClose={() => setVoiding(false)} />}
    </section>
  );
}
