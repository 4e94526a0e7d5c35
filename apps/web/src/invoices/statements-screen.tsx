// Customer statements: every customer with what they were invoiced, paid and still owe,
// and one customer's statement over a period: the balance brought forward, each
// invoice, payment, credit note and use or refund of credit with the running balance,
// the closing balance and how late what is open is. Saved as PDF or CSV.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import {
  Alert,
  AlertDescription,
  BREAKPOINTS,
  Button,
  Card,
  CardContent,
  createGridColumnHelper,
  DataGrid,
  DatePicker,
  EmptyState,
  ExportMenu,
  Table,
  TableCell,
  TableHead,
  TableRow,
  MINUS,
  useDataGrid,
  useMethodsAllowed,
  useMinWidth,
} from "@/kit";
import { core } from "@/wasm/core";
import { DialogField } from "./action-dialog";
import { customersQuery } from "./customer-field";
import { RefundCreditDialog } from "./invoice-actions";
import { buildStatement, statementDocument } from "./sales-rules";
import { useSalesSetup } from "./sales-setup";
import type { StatementActivity } from "./sales-types";
import { Facts, ScreenWaiting } from "./screen-parts";

interface Balance {
  contactId: string;
  invoiced: number;
  paid: number;
  outstanding: number;
  credit: number;
}

const balancesQuery = {
  queryKey: ["db", "contactBalances"] as const,
  queryFn: async () => ((await db.contactBalances({})) ?? []) as Balance[],
};

interface CustomerRow extends Balance {
  id: string;
  name: string;
}

export function StatementsScreen() {
  const navigate = useNavigate();
  const { setup, error, pending } = useSalesSetup();
  const customers = useQuery(customersQuery);
  const balances = useQuery(balancesQuery);
  const rows = useMemo((): CustomerRow[] => {
    const byContact = new Map((balances.data ?? []).map((row) => [row.contactId, row]));
    return (customers.data ?? []).map((contact) => ({
      id: contact.id,
      name: contact.name,
      ...(byContact.get(contact.id) ?? { contactId: contact.id, invoiced: 0, paid: 0, outstanding: 0, credit: 0 }),
    }));
  }, [customers.data, balances.data]);
  const money = setup?.money;
  const columns = useMemo(() => {
    const column = createGridColumnHelper<CustomerRow>();
    const amount = (value: number) => (money ? money.exact(value) : "");
    return [
      column.accessor("name", { header: "Customer", meta: { truncate: true, mobile: "title" } }),
      column.accessor("invoiced", { header: "Invoiced", meta: { width: 140, align: "right", hideBelow: "lg" }, cell: (info) => amount(info.getValue()) }),
      column.accessor("paid", { header: "Paid", meta: { width: 140, align: "right", hideBelow: "lg" }, cell: (info) => amount(info.getValue()) }),
      column.accessor("credit", { header: "Credit", meta: { width: 130, align: "right", hideBelow: "lg" }, cell: (info) => (info.getValue() ? amount(info.getValue()) : "") }),
      column.accessor("outstanding", { header: "Owes you", meta: { width: 140, align: "right", mobile: "amount" }, cell: (info) => amount(info.getValue()) }),
    ];
  }, [money]);
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });
  if (!setup) return <ScreenWaiting title="Customer statements" error={pending ? null : error} />;
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title="Customer statements"
        description="What each customer was invoiced, paid and still owes."
        breadcrumb={
          <Link to={"/invoices" as never} className="hover:underline">
            Invoices
          </Link>
        }
      />
      <DataGrid
        table={table}
        label="Customers"
        height={620}
        search="Search customers"
        viewOptions={false}
        loading={customers.isPending || balances.isPending}
        empty={customers.isError || balances.isError ? null : <EmptyState size="sm" title="No customers yet" description="Customers you invoice show here with their balances." />}
        onRowActivate={(row) => void navigate({ to: "/invoices/statements/$contactId" as never, params: { contactId: row.original.id } as never })}
      />
    </section>
  );
}

/** The first day of the calendar quarter of a date. */
export function quarterStart(date: string): string {
  const month = Number(date.slice(5, 7));
  const first = Math.floor((month - 1) / 3) * 3 + 1;
  return `${date.slice(0, 4)}-${String(first).padStart(2, "0")}-01`;
}

const KIND_WORDS = { invoice: "Invoice", payment: "Payment", credit: "Credit note", credit_used: "Credit used", refund: "Refund" } as const;

export function StatementScreen() {
  const navigate = useNavigate();
  const { contactId } = useParams({ strict: false }) as { contactId: string };
  const search = useSearch({ strict: false }) as { from?: string; to?: string };
  const { setup, error, pending } = useSalesSetup();
  const customers = useQuery(customersQuery);
  const wide = useMinWidth(BREAKPOINTS.md);
  const canRefund = useMethodsAllowed(["refundCustomerCredit", "contactBalances"]);
  const [refunding, setRefunding] = useState(false);
  const balances = useQuery({ ...balancesQuery, enabled: canRefund });
  const credit = balances.data?.find((row) => row.contactId === contactId)?.credit ?? 0;
  const activity = useQuery({
    queryKey: ["db", "statement", contactId],
    queryFn: async () => (await db.statementActivity(contactId)) as StatementActivity,
  });
  if (!setup || activity.isPending) return <ScreenWaiting title="Customer statement" error={pending || activity.isPending ? null : (error ?? activity.error)} onRetry={() => void activity.refetch()} />;
  if (activity.isError) return <ScreenWaiting title="Customer statement" error={activity.error} onRetry={() => void activity.refetch()} />;
  const { money, formatDate } = setup;
  const from = search.from ?? quarterStart(setup.today);
  const to = search.to ?? setup.today;
  const name = customers.data?.find((contact) => contact.id === contactId)?.name ?? "Customer";
  const statement = buildStatement(activity.data, { from, to }, core.daysBetween);
  const setRange = (next: { from?: string; to?: string }) =>
    void navigate({ to: "/invoices/statements/$contactId" as never, params: { contactId } as never, search: { from, to, ...next } as never, replace: true });

  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title={`Statement for ${name}`}
        description={`${formatDate(from)} to ${formatDate(to)}`}
        breadcrumb={
          <Link to={"/invoices/statements" as never} className="hover:underline">
            Customer statements
          </Link>
        }
        actions={
          <>
            {canRefund && credit > 0 && (
              <Button variant="outline" size="sm" onClick={() => setRefunding(true)}>
                Refund credit
              </Button>
            )}
            <ExportMenu formats={["pdf", "csv"]} build={() => statementDocument(statement, name, { from, to })} />
          </>
        }
      />
      {credit > 0 && (
        <Alert variant="info">
          <AlertDescription>{`${name} has ${money.exact(credit)} of unused credit.`}</AlertDescription>
        </Alert>
      )}
      {refunding && (
        <RefundCreditDialog contactId={contactId} customerName={name} credit={credit} money={money} today={setup.today} accounts={setup.moneyPlaces} onClose={() => setRefunding(false)} />
      )}
      <div role="group" aria-label="Period" className="flex flex-wrap items-end gap-3">
        <DialogField label="From" htmlFor="statement-from">
          <DatePicker id="statement-from" value={from} max={to} onValueChange={(value) => value && setRange({ from: value })} />
        </DialogField>
        <DialogField label="To" htmlFor="statement-to">
          <DatePicker id="statement-to" value={to} min={from} onValueChange={(value) => value && setRange({ to: value })} />
        </DialogField>
      </div>
      <Card>
        <CardContent className="flex flex-col gap-4">
          <Facts
            items={[
              ["Opening balance", money.exact(statement.opening)],
              ["Invoiced and charged", money.exact(statement.charged)],
              ["Paid and credited", money.exact(statement.paid)],
              ["Closing balance", <span key="closing" data-slot="statement-closing" className="font-medium">{money.exact(statement.closing)}</span>],
            ]}
          />
          {statement.rows.length === 0 ? (
            <EmptyState size="sm" title="Nothing in this period" description="Choose an earlier start to see more." />
          ) : !wide ? (
            <ul aria-label="Statement" className="flex flex-col divide-y text-sm">
              {statement.rows.map((row, index) => (
                <li key={index} className="flex items-start justify-between gap-3 py-2">
                  <span className="min-w-0">
                    <span className="block">{row.description}</span>
                    <span className="block text-xs text-muted-foreground">{formatDate(row.date)}</span>
                  </span>
                  <span className="shrink-0 text-right tabular-nums">
                    <span className="block">{row.charge ? money.exact(row.charge) : `${MINUS}${money.exact(row.paid)}`}</span>
                    <span className="block text-xs text-muted-foreground">{`Balance ${money.exact(row.balance)}`}</span>
                  </span>
                </li>
              ))}
            </ul>
          ) : (
            <div className="overflow-x-auto">
              <Table compact aria-label="Statement">
                <thead>
                  <TableRow>
                    <TableHead>Date</TableHead>
                    <TableHead>Details</TableHead>
                    <TableHead className="text-right">Charged</TableHead>
                    <TableHead className="text-right">Paid</TableHead>
                    <TableHead className="text-right">Balance</TableHead>
                  </TableRow>
                </thead>
                <tbody>
                  {statement.rows.map((row, index) => (
                    <TableRow key={index}>
                      <TableCell className="whitespace-nowrap">{formatDate(row.date)}</TableCell>
                      <TableCell>
                        <span className="sr-only">{`${KIND_WORDS[row.kind]}: `}</span>
                        {row.description}
                      </TableCell>
                      <TableCell className="text-right tabular-nums">{row.charge ? money.exact(row.charge) : ""}</TableCell>
                      <TableCell className="text-right tabular-nums">{row.paid ? money.exact(row.paid) : ""}</TableCell>
                      <TableCell className="text-right tabular-nums">{money.exact(row.balance)}</TableCell>
                    </TableRow>
                  ))}
                </tbody>
              </Table>
            </div>
          )}
          <Facts
            items={[
              ["Not yet due", money.exact(statement.ageing.current)],
              ["1–30 days late", money.exact(statement.ageing.days30)],
              ["31–60 days late", money.exact(statement.ageing.days60)],
              ["61–90 days late", money.exact(statement.ageing.days90)],
              ["Over 90 days late", money.exact(statement.ageing.older)],
            ]}
          />
        </CardContent>
      </Card>
    </section>
  );
}
