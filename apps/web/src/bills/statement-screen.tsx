// A supplier's statement: the movements on what the business owes them over a period,
// with the running balance, the opening and closing figures and their unused credit.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useBookToday } from "@/page/book-today";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import { Amount, buttonClass, formatLongDate, RetryAlert, Spinner, Table, TableCell, TableHead, TableRow, DatePicker } from "@/kit";
import { formMessage } from "@/notify/errors";
import type { SupplierStatement } from "./records";
import { Labelled, Refusal, useBookMoney } from "./shared";

export function StatementScreen() {
  const { contactId } = useParams({ strict: false }) as { contactId: string };
  const route = useSearch({ strict: false }) as { from?: string; to?: string };
  const navigate = useNavigate();
  const today = useBookToday();
  const { money, locale } = useBookMoney();
  const from = route.from ?? `${today.slice(0, 4)}-01-01`;
  const to = route.to ?? today;
  const statement = useQuery({
    queryKey: ["db", "supplierStatement", contactId, from, to],
    queryFn: async () => (await db.supplierStatement({ contactId, from, to })) as SupplierStatement,
    meta: { inlineError: true },
    retry: false,
  });
  const setRange = (change: { from?: string; to?: string }) =>
    void navigate({ to: "/bills/suppliers/$contactId" as never, params: { contactId } as never, search: { from, to, ...change } as never, replace: true });
  const data = statement.data;
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title={data ? `Statement · ${data.supplierName}` : "Supplier statement"}
        breadcrumb={
          <Link to={"/bills" as never} search={{ supplier: contactId } as never} className="hover:underline">
            Bills
          </Link>
        }
        actions={
          <Link to={"/bills/pay" as never} search={{ contactId } as never} className={buttonClass("outline", "sm")}>
            Pay bills
          </Link>
        }
      />
      <div className="grid max-w-md grid-cols-2 gap-3">
        <Labelled id="statement-from" label="From">
          <DatePicker id="statement-from" value={from} onValueChange={(next) => next && setRange({ from: next })} />
        </Labelled>
        <Labelled id="statement-to" label="To">
          <DatePicker id="statement-to" value={to} onValueChange={(next) => next && setRange({ to: next })} />
        </Labelled>
      </div>
      {statement.isError && <Refusal message={formMessage(statement.error)} />}
      {statement.isError && <RetryAlert title="Couldn't read this statement" onRetry={() => void statement.refetch()} error={statement.error} />}
      {statement.isPending && <Spinner />}
      {data && (
        <div className="overflow-x-auto">
          <Table aria-label="Statement">
            <thead>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>What</TableHead>
                <TableHead className="text-right">Amount</TableHead>
                <TableHead className="text-right">Balance</TableHead>
              </TableRow>
            </thead>
            <tbody>
              <TableRow>
                <TableCell>{formatLongDate(from, locale)}</TableCell>
                <TableCell>Opening balance</TableCell>
                <TableCell />
                <TableCell className="text-right">
                  <Amount value={data.opening} money={money} signed />
                </TableCell>
              </TableRow>
              {data.lines.map((line) => (
                <TableRow key={line.entryId}>
                  <TableCell>{formatLongDate(line.date, locale)}</TableCell>
                  <TableCell>
                    {line.billId ? (
                      <Link to={"/bills/$id" as never} params={{ id: line.billId } as never} className="underline-offset-4 hover:underline">
                        {line.description}
                      </Link>
                    ) : (
                      line.description
                    )}
                  </TableCell>
                  <TableCell className="text-right">
                    <Amount value={line.amount} money={money} signed />
                  </TableCell>
                  <TableCell className="text-right">
                    <Amount value={line.balance} money={money} signed />
                  </TableCell>
                </TableRow>
              ))}
              <TableRow>
                <TableCell>{formatLongDate(to, locale)}</TableCell>
                <TableCell className="font-medium">Closing balance</TableCell>
                <TableCell />
                <TableCell className="text-right font-medium">
                  <Amount value={data.closing} money={money} signed />
                </TableCell>
              </TableRow>
            </tbody>
          </Table>
          {data.availableCredit > 0 && (
            <p className="mt-2 text-sm text-muted-foreground">
              Unused credit <Amount value={data.availableCredit} money={money} />
            </p>
          )}
        </div>
      )}
    </section>
  );
}
