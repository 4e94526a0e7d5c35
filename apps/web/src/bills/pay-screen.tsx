// Pay bills: one supplier's open bills, the amount settled on each, the tax the engine
// withholds from them and what leaves the money account, any supplier credit to use
// instead, and the payment recorded once (the page's request key makes a second click
// harmless; another window's payment of the same bills is refused by the engine).
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { AmountInput, useAmountProblems } from "@/bill-withholding";
import { friendlyName, moneyAccounts } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { Amount, Button, buttonClass, Checkbox, formatLongDate, Input, Select, Table, TableCell, TableHead, TableRow, DatePicker } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { allocationsOf, payable, sumOf } from "./bill-rules";
import { billsQuery, paymentsQuery, type SupplierPayment, type WithholdingPreview } from "./records";
import { BillsCrumb, Labelled, Refusal, useBookMoney } from "./shared";
import { SupplierField } from "./supplier-field";

export function PayScreen() {
  const route = useSearch({ strict: false }) as { contactId?: string; bill?: string };
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const { money, locale } = useBookMoney();
  const [contactId, setContactId] = useState<string | null>(route.contactId ?? null);
  const [date, setDate] = useState(today);
  const [accountId, setAccountId] = useState("");
  const [reference, setReference] = useState("");
  const [paid, setPaid] = useState<number | null>(null);
  const [chosen, setChosen] = useState<Map<string, number | null> | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const typed = useAmountProblems();
  const [requestKey] = useState(() => crypto.randomUUID());
  const chart = useQuery(accountsQuery);
  const places = moneyAccounts(chart.data ?? []);
  const bills = useQuery(billsQuery);
  const credits = useQuery({ ...paymentsQuery(contactId ?? ""), enabled: !!contactId });
  const open = useMemo(() => (bills.data ?? []).filter((bill) => payable(bill) && bill.input.contactId === contactId), [bills.data, contactId]);
  // Until the user changes a figure, every open bill (or the one the link named) is paid in full.
  const amounts = chosen ?? new Map(open.filter((bill) => !route.bill || bill.id === route.bill).map((bill) => [bill.id, bill.outstanding]));
  const allocations = allocationsOf(amounts);
  const withholdingShown = frame.offers("previewBillWithholding");
  const preview = useQuery({
    queryKey: ["db", "previewBillWithholding", allocations],
    queryFn: async () => (await db.previewBillWithholding(allocations)) as WithholdingPreview,
    enabled: withholdingShown && allocations.length > 0,
    meta: { inlineError: true },
  });
  const withheld = preview.data?.withheld ?? 0;
  const cash = paid ?? Math.max(0, sumOf(allocations) - withheld);
  const credit = (credits.data ?? []).filter((payment: SupplierPayment) => payment.availableCredit > 0 && !payment.reversalEntryId);
  const account = accountId || places[0]?.id || "";

  const finish = async (work: () => Promise<unknown>, done: string) => {
    // An amount that does not read is refused at its field; nothing is paid meanwhile.
    if (typed.standing) return;
    setBusy(true);
    setRefusal(null);
    try {
      await work();
      await invalidateBooks();
      toast.success(done);
      void navigate({ to: "/bills" as never, search: { supplier: contactId } as never });
    } catch (error) {
      setRefusal(formMessage(error));
      await invalidateBooks();
    } finally {
      setBusy(false);
    }
  };
  const pay = () =>
    finish(
      () => db.recordBillPayment({ contactId: contactId ?? "", date, moneyAccountId: account, amount: cash, allocations, ...(reference.trim() ? { reference: reference.trim() } : {}), requestKey }),
      "Payment recorded",
    );
  const applyCredit = (payment: SupplierPayment) => finish(() => db.applySupplierCredit({ paymentId: payment.id, date, allocations, requestKey: `${requestKey}:credit` }), "Supplier credit applied");
  const setAmount = (billId: string, amount: number | null) => {
    setChosen(new Map(amounts).set(billId, amount));
    setPaid(null);
  };

  return (
    <section className="mx-auto flex max-w-4xl flex-col gap-4">
      <PageHeader
        title="Pay bills"
        breadcrumb={<BillsCrumb />}
      />
      <form
        noValidate
        aria-label="Pay bills"
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          void pay();
        }}
      >
        <div className="grid gap-4 sm:grid-cols-2">
          <Labelled id="pay-supplier" label="Supplier" className="sm:col-span-2">
            <SupplierField
              id="pay-supplier"
              value={contactId}
              onChange={(next) => {
                setContactId(next);
                setChosen(null);
              }}
            />
          </Labelled>
          <Labelled id="pay-date" label="Payment date">
            <DatePicker id="pay-date" value={date} onValueChange={(next) => next && setDate(next)} />
          </Labelled>
          <Labelled id="pay-account" label="Paid from">
            <Select id="pay-account" aria-label="Paid from" items={places.map((each) => ({ value: each.id, label: friendlyName(each.name) }))} value={account} onValueChange={setAccountId} />
          </Labelled>
        </div>
        {contactId && (
          <div className="overflow-x-auto">
            <Table aria-label="Bills to pay">
              <thead>
                <TableRow>
                  <TableHead>Bill</TableHead>
                  <TableHead>Due</TableHead>
                  <TableHead className="text-right">To pay</TableHead>
                  <TableHead className="text-right">Settle</TableHead>
                </TableRow>
              </thead>
              <tbody>
                {open.length === 0 && (
                  <TableRow>
                    <TableCell colSpan={4} className="text-muted-foreground">
                      No open bills for this supplier.
                    </TableCell>
                  </TableRow>
                )}
                {open.map((bill) => (
                  <TableRow key={bill.id}>
                    <TableCell>
                      <label className="flex items-center gap-2">
                        <Checkbox checked={!!amounts.get(bill.id)} onCheckedChange={(on: boolean) => setAmount(bill.id, on ? bill.outstanding : null)} aria-label={`Pay ${bill.number}`} />
                        {bill.number}
                      </label>
                    </TableCell>
                    <TableCell>{bill.input.dueDate ? formatLongDate(bill.input.dueDate, locale) : "—"}</TableCell>
                    <TableCell className="text-right">
                      <Amount value={bill.outstanding} money={money} />
                    </TableCell>
                    <TableCell className="w-40">
                      <AmountInput id={`settle-${bill.id}`} amount={amounts.get(bill.id) ?? null} money={money} onAmount={(amount) => setAmount(bill.id, amount)} onProblem={(problem) => typed.report(`settle-${bill.id}`, problem)} />
                    </TableCell>
                  </TableRow>
                ))}
              </tbody>
            </Table>
          </div>
        )}
        {allocations.length > 0 && (
          <dl className="ml-auto grid w-72 grid-cols-2 gap-1 text-sm" aria-label="Payment summary">
            <dt>Settled</dt>
            <dd className="text-right">
              <Amount value={sumOf(allocations)} money={money} />
            </dd>
            {withholdingShown && (
              <>
                <dt>Tax withheld</dt>
                <dd className="text-right" data-slot="pay-withheld">
                  <Amount value={withheld} money={money} />
                </dd>
              </>
            )}
            {(preview.data?.warnings ?? []).map((warning) => (
              <dd key={warning} className="col-span-2 text-warning-foreground">
                {warning}
              </dd>
            ))}
          </dl>
        )}
        {withheld > 0 && frame.shows("/bills/withholding") && (
          <p className="text-right text-sm text-muted-foreground">
            The certificates to file appear under{" "}
            <Link to={"/bills/withholding" as never} className="underline">
              Withholding tax
            </Link>
            .
          </p>
        )}
        <div className="grid gap-4 sm:grid-cols-2">
          <Labelled id="pay-amount" label="Amount paid">
            <AmountInput id="pay-amount" amount={cash} money={money} onAmount={setPaid} onProblem={(problem) => typed.report("pay-amount", problem)} />
          </Labelled>
          <Labelled id="pay-reference" label="Reference">
            <Input id="pay-reference" value={reference} onChange={(event) => setReference(event.target.value)} />
          </Labelled>
        </div>
        {credit.length > 0 && allocations.length > 0 && (
          <div className="flex flex-wrap items-center gap-2 rounded-lg border p-3 text-sm" data-slot="supplier-credit">
            {credit.map((payment) => (
              <Button key={payment.id} type="button" size="sm" variant="outline" disabled={busy} onClick={() => void applyCredit(payment)}>
                Use credit of {money(payment.availableCredit)} from {formatLongDate(payment.date, locale)}
              </Button>
            ))}
          </div>
        )}
        <Refusal message={refusal} />
        <div className="flex justify-end gap-2">
          <Link to={"/bills" as never} className={buttonClass("ghost")}>
            Cancel
          </Link>
          <Button type="submit" disabled={busy} aria-busy={busy || undefined}>
            Record payment
          </Button>
        </div>
      </form>
    </section>
  );
}
