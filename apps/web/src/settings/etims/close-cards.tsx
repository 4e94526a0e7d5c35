// The lower half of the fiscal device's page: closing the day with a Z report and
// the latest closed days, the till's X and PLU reports of one day with printing, and
// KRA's notices. Every figure is the agent's; the cards only subtract and word them.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import type { EtimsPluReport, EtimsXReport, EtimsZReport } from "@/etims/agent-records";
import { etimsAgent } from "@/etims/client";
import { LOCAL_ETIMS_KEY, putDeviceStatus } from "@/etims/etims-services";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, DatePicker, PrintOnly, printDocument, Skeleton, Tabs } from "@/kit";
import { toast } from "@/notify/notify";
import { failureText } from "./device-parts";
import { JournalDialog } from "./journal-dialog";
import { DELIVERY_LABEL, dayWords, deliveryLabel, kenyaToday, matchesZ, receiptCount, reportAmount, zAmount, zOfDay } from "./report-rules";

const NO_RECEIPTS = "No receipts on this day.";
const NOTICES_STALE_MS = 60 * 60_000;

export const zReportsQuery = { queryKey: [...LOCAL_ETIMS_KEY, "z-reports"], queryFn: () => etimsAgent.zReports(), meta: { inlineError: true } };

function DeliveryBadge({ delivery }: { delivery: string }) {
  const entry = DELIVERY_LABEL[delivery as keyof typeof DELIVERY_LABEL];
  const variant = entry?.tone === "success" ? "success" : entry?.tone === "destructive" ? "destructive" : "secondary";
  return <Badge variant={variant}>{deliveryLabel(delivery)}</Badge>;
}

export function DailyCloseCard({ online }: { online: boolean }) {
  const zReports = useQuery(zReportsQuery);
  const [closing, setClosing] = useState(false);
  const close = async () => {
    setClosing(true);
    try {
      const z = await etimsAgent.zReport();
      toast.success(`Day closed. Z-report ${z.rptNo}.`);
      putDeviceStatus();
    } catch (error) {
      toast.error(failureText(error));
    } finally {
      setClosing(false);
    }
  };
  const shown = (zReports.data ?? []).slice(0, 7);
  return (
    <Card data-slot="etims-daily-close">
      <CardHeader>
        <CardTitle>Daily close</CardTitle>
        <CardAction>
          <Button size="sm" disabled={closing} onClick={() => void close()}>
            {closing ? "Closing…" : "Close the day"}
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        {zReports.isPending ? (
          <Skeleton className="h-12 w-full" />
        ) : shown.length === 0 ? (
          <p className="text-sm text-muted-foreground">No days closed yet.</p>
        ) : (
          <ul className="flex flex-col">
            {shown.map((z) => (
              <li key={z.date} className="flex flex-wrap items-center gap-x-3 gap-y-1 border-b py-2 text-sm last:border-b-0" data-slot="etims-z-row">
                <span className="font-medium tabular-nums">Z{z.rptNo}</span>
                <span className="tabular-nums">{dayWords(z.date)}</span>
                <span className="text-muted-foreground">{receiptCount(z.receipts)}</span>
                <span className="ml-auto tabular-nums">{zAmount(z.salesCents - z.returnsCents)}</span>
                <DeliveryBadge delivery={z.state} />
              </li>
            ))}
          </ul>
        )}
        {!online && <p className="text-sm text-muted-foreground">Offline</p>}
      </CardContent>
    </Card>
  );
}

function Row({ label, children }: { label: string; children: string }) {
  return (
    <div className="flex justify-between gap-4 border-b py-1.5 text-sm last:border-b-0">
      <span className="text-muted-foreground">{label}</span>
      <span className="tabular-nums">{children}</span>
    </div>
  );
}

function XReportView({ x, zReports }: { x: EtimsXReport; zReports: readonly EtimsZReport[] }) {
  if (x.receipts === 0) return <p className="text-sm text-muted-foreground">{NO_RECEIPTS}</p>;
  const z = zOfDay(x, zReports);
  return (
    <div className="flex flex-col gap-3" data-slot="etims-x-report">
      <div className="flex flex-wrap gap-2">
        <Badge variant="secondary">{x.zReportNo === null ? "Day still open" : `Closed in Z-report ${x.zReportNo}`}</Badge>
        {z && <Badge variant={matchesZ(x, z) ? "success" : "destructive"}>{matchesZ(x, z) ? "Matches the Z-report" : "Differs from the Z-report"}</Badge>}
      </div>
      <div>
        <Row label="Receipts">{String(x.receipts)}</Row>
        <Row label="Receipt numbers">{`${x.firstRcptNo} – ${x.lastRcptNo}`}</Row>
        <Row label="Sales">{`${x.sales.count} · ${reportAmount(x.sales.amountCents)}`}</Row>
        <Row label="Returns">{`${x.returns.count} · ${reportAmount(x.returns.amountCents)}`}</Row>
        <Row label="VAT">{reportAmount(x.sales.taxCents - x.returns.taxCents)}</Row>
        <Row label="Net">{reportAmount(x.netCents)}</Row>
      </div>
      <table className="w-full text-sm">
        <thead>
          <tr className="text-left text-muted-foreground">
            <th className="py-1 font-normal">Band</th>
            <th className="py-1 text-right font-normal">Taxable</th>
            <th className="py-1 text-right font-normal">VAT</th>
          </tr>
        </thead>
        <tbody>
          {x.taxes.map((band) => (
            <tr key={band.taxType} className="border-t">
              <td className="py-1">{band.taxType}</td>
              <td className="py-1 text-right tabular-nums">{reportAmount(band.salesTaxableCents - band.returnsTaxableCents)}</td>
              <td className="py-1 text-right tabular-nums">{reportAmount(band.salesTaxCents - band.returnsTaxCents)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function PluReportView({ plu }: { plu: EtimsPluReport }) {
  if (plu.rows.length === 0) return <p className="text-sm text-muted-foreground">{NO_RECEIPTS}</p>;
  return (
    <div className="overflow-x-auto" data-slot="etims-plu-report">
      <table className="w-full min-w-[28rem] text-sm">
        <thead>
          <tr className="text-left text-muted-foreground">
            <th className="py-1 font-normal">Item</th>
            <th className="py-1 text-right font-normal">Sold</th>
            <th className="py-1 text-right font-normal">Returned</th>
            <th className="py-1 text-right font-normal">Net</th>
          </tr>
        </thead>
        <tbody>
          {plu.rows.map((row) => (
            <tr key={`${row.itemCode}|${row.name}`} className="border-t align-top">
              <td className="py-1">
                <p>{row.name}</p>
                <p className="text-xs text-muted-foreground">{[row.itemCode, row.taxType].filter(Boolean).join(" · ")}</p>
              </td>
              <td className="py-1 text-right tabular-nums">
                {row.soldQuantity} · {reportAmount(row.soldCents)}
              </td>
              <td className="py-1 text-right tabular-nums">
                {row.returnedQuantity} · {reportAmount(row.returnedCents)}
              </td>
              <td className="py-1 text-right tabular-nums">{reportAmount(row.soldCents - row.returnedCents)}</td>
            </tr>
          ))}
          <tr className="border-t font-medium">
            <td className="py-1">Net</td>
            <td className="py-1 text-right tabular-nums">{reportAmount(plu.salesCents)}</td>
            <td className="py-1 text-right tabular-nums">{reportAmount(plu.returnsCents)}</td>
            <td className="py-1 text-right tabular-nums">{reportAmount(plu.salesCents - plu.returnsCents)}</td>
          </tr>
        </tbody>
      </table>
    </div>
  );
}

export function TillReportsCard() {
  const [today] = useState(() => kenyaToday(Date.now()));
  const [day, setDay] = useState(today);
  const [tab, setTab] = useState<"x" | "plu">("x");
  const [journalOpen, setJournalOpen] = useState(false);
  const x = useQuery({ queryKey: [...LOCAL_ETIMS_KEY, "x", day], queryFn: () => etimsAgent.xReport(day), meta: { inlineError: true } });
  const plu = useQuery({ queryKey: [...LOCAL_ETIMS_KEY, "plu", day], queryFn: () => etimsAgent.pluReport(day), meta: { inlineError: true } });
  const zReports = useQuery(zReportsQuery);
  const name = tab === "x" ? "X report" : "PLU report";
  const loading = <Skeleton className="h-24 w-full" />;
  const none = <p className="text-sm text-muted-foreground">{NO_RECEIPTS}</p>;
  const xView = x.isPending ? loading : x.data ? <XReportView x={x.data} zReports={zReports.data ?? []} /> : none;
  const pluView = plu.isPending ? loading : plu.data ? <PluReportView plu={plu.data} /> : none;
  return (
    <Card data-slot="etims-till-reports">
      <CardHeader>
        <CardTitle>Till reports</CardTitle>
        <CardDescription>Receipts signed on this device. Reading a report closes nothing.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="flex flex-wrap items-end gap-2">
          <div className="flex flex-col gap-1 text-sm">
            <label htmlFor="till-report-day">Day</label>
            <DatePicker id="till-report-day" className="w-44" value={day} max={today} onValueChange={(next) => next && next <= today && setDay(next)} />
          </div>
          <Button variant="outline" size="sm" onClick={() => printDocument(`${name} · ${day}`)}>
            Print
          </Button>
          <Button variant="outline" size="sm" onClick={() => setJournalOpen(true)}>
            Electronic journal
          </Button>
        </div>
        <Tabs
          listLabel="Report"
          selectedId={tab}
          onSelect={(id) => setTab(id === "plu" ? "plu" : "x")}
          items={[
            { id: "x", label: "X report", content: xView },
            { id: "plu", label: "PLU report", content: pluView },
          ]}
        />
        <PrintOnly>
          <h1 className="mb-4 text-lg font-semibold">{`${name} · ${day}`}</h1>
          {tab === "x" ? xView : pluView}
        </PrintOnly>
      </CardContent>
      {journalOpen && <JournalDialog onClose={() => setJournalOpen(false)} />}
    </Card>
  );
}

export function NoticesCard() {
  const notices = useQuery({ queryKey: [...LOCAL_ETIMS_KEY, "notices"], queryFn: () => etimsAgent.notices(), staleTime: NOTICES_STALE_MS, meta: { inlineError: true } });
  const shown = (notices.data ?? []).slice(0, 5);
  if (shown.length === 0) return null;
  return (
    <Card data-slot="etims-notices">
      <CardHeader>
        <CardTitle>Notices from KRA</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col gap-3">
          {shown.map((notice, index) => (
            <li key={`${notice.date}-${index}`} className="flex flex-col gap-0.5">
              <p className="font-medium">{notice.title}</p>
              <p className="text-xs text-muted-foreground">{dayWords(notice.date)}</p>
              <p className="text-sm whitespace-pre-line">{notice.body}</p>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
