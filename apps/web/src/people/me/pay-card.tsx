// The employee's pay: each posted payslip, newest first, with its PDF, and the P9 card of
// a year with pay as a PDF.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Select, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { usePeopleFormat } from "../people-format";
import { saveHrFile } from "./me-files";
import { myPayslipsQuery } from "./me-reads";
import { payYears } from "./me-rules";
import type { MyPayslip } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

function useSaving() {
  const [busy, setBusy] = useState<string | null>(null);
  const run = (key: string, make: () => Promise<unknown>) => {
    setBusy(key);
    void saveHrFile(make)
      .catch(() => undefined)
      .finally(() => setBusy(null));
  };
  return { busy, run };
}

function PayslipList({ payslips }: { payslips: MyPayslip[] }) {
  const format = usePeopleFormat();
  const canOpen = useMethodsAllowed("myPayslipPdf");
  const { busy, run } = useSaving();
  return (
    <ul className="flex flex-col divide-y" aria-label={WORDS.payslips}>
      {payslips.map((slip) => (
        <li key={slip.runId} className="flex items-center justify-between gap-3 py-2" data-slot="my-payslip">
          <span className="flex min-w-0 flex-1 flex-col">
            <span className="font-medium">{format.month(slip.period)}</span>
            <span className="text-sm text-muted-foreground">{WORDS.paidOn(format.day(slip.payDate))}</span>
          </span>
          <span className="flex items-center gap-2">
            <span className="whitespace-nowrap tabular-nums font-medium">{format.money(slip.netPay)}</span>
            {canOpen && (
              <Button size="xs" variant="outline" aria-label={WORDS.payslipPdf(format.month(slip.period))} disabled={busy === slip.runId} onClick={() => run(slip.runId, () => db.myPayslipPdf({ runId: slip.runId }))}>
                {WORDS.pdf}
              </Button>
            )}
          </span>
        </li>
      ))}
    </ul>
  );
}

function P9Card({ years }: { years: number[] }) {
  const [year, setYear] = useState(() => String(years[0]));
  const { busy, run } = useSaving();
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{WORDS.p9}</CardTitle>
        <CardDescription>{WORDS.p9Hint}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-sm">
          <span className="font-medium">{WORDS.year}</span>
          <Select aria-label={WORDS.year} className="w-32" items={years.map((value) => ({ value: String(value), label: String(value) }))} value={year} onValueChange={setYear} />
        </label>
        <Button variant="outline" disabled={busy !== null} onClick={() => run(year, () => db.myP9({ year: Number(year) }))}>
          {busy ? WORDS.opening : WORDS.getP9}
        </Button>
      </CardContent>
    </Card>
  );
}

export function MyPayCard() {
  const payslips = useQuery(myPayslipsQuery);
  const p9 = useMethodsAllowed("myP9");
  let body;
  if (payslips.isPending) body = <Skeleton className="h-32" />;
  else if (payslips.isError) body = <RetryAlert title={WORDS.payslipsFailed} onRetry={() => void payslips.refetch()} error={payslips.error} />;
  else if (payslips.data.length === 0) body = <EmptyState size="sm" title={WORDS.noPayslips} description={WORDS.noPayslipsHint} />;
  else body = <PayslipList payslips={payslips.data} />;
  const years = payYears(payslips.data ?? []);
  return (
    <>
      <Card>
        <CardHeader>
          <CardTitle>{WORDS.payslips}</CardTitle>
        </CardHeader>
        <CardContent>{body}</CardContent>
      </Card>
      {p9 && years.length > 0 && <P9Card years={years} />}
    </>
  );
}
