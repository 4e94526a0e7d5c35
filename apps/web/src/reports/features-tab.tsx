// "Features": the reports of installed extensions over the screen's period (at most 24
// months), one chosen when there are several, with a total row and a print-out.
import { useQueries, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { extListQuery, manifestQuery } from "@/ext-common/reads";
import { EXT_TEXTS } from "@/ext-common/words";
import { Button, currencyInfo, EmptyState, formatMonth, printDocument, PrintOnly, RetryAlert, Select, Skeleton, useMethodsGranted } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { featureReports, reportFrom, reportKey, reportTable, type FeatureReport, type ReportTable, type XrReport } from "./features";
import type { ReportView } from "./report-view";

/** The reports extensions add, once their manifests are read; none where the engine cannot run them. */
export function useFeatureReports(): FeatureReport[] {
  const offered = useMethodsGranted(["extList", "extManifest", "xrReport"]);
  const list = useQuery({ ...extListQuery, enabled: offered });
  const on = (list.data ?? []).filter((summary) => summary.enabled && !summary.uninstalled);
  const manifests = useQueries({ queries: on.map((summary) => ({ ...manifestQuery(summary.id), enabled: offered })) });
  const read = new Map(on.flatMap((summary, at) => (manifests[at]?.data ? [[summary.id, manifests[at].data] as const] : [])));
  return offered ? featureReports(on, read) : [];
}

function Table({ table, caption }: { table: ReportTable; caption: string }) {
  return (
    <table className="w-full border-collapse text-sm" aria-label={caption}>
      <thead>
        <tr className="border-b">
          {table.head.map((cell, index) => (
            <th key={index} scope="col" className={index >= table.head.length - 1 || index > 0 ? "px-2 py-1 text-right" : "px-2 py-1 text-left"}>
              {cell}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {table.rows.map((row, index) => (
          <tr key={index} className="border-b last:border-0">
            {row.map((cell, at) => (
              <td key={at} className={at === 0 ? "px-2 py-1" : "px-2 py-1 text-right tabular-nums"}>
                {cell}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr className="border-t font-semibold">
          {table.total.map((cell, at) => (
            <td key={at} className={at === 0 ? "px-2 py-1" : "px-2 py-1 text-right tabular-nums"}>
              {cell}
            </td>
          ))}
        </tr>
      </tfoot>
    </table>
  );
}

export function FeaturesTab({ view, reports }: { view: ReportView; reports: FeatureReport[] }) {
  const frame = useFrame();
  const [chosen, setChosen] = useState<string | null>(null);
  const report = reports.find((each) => reportKey(each) === chosen) ?? reports[0]!;
  const from = reportFrom(view.period.from, view.period.to);
  const reply = useQuery({
    queryKey: ["db", "xrReport", report.ext, report.report, from, view.period.to],
    queryFn: async () => (await db.xrReport({ ext: report.ext, report: report.report, from, to: view.period.to })) as XrReport,
    meta: { inlineError: true },
  });
  const symbol = currencyInfo(frame.status?.company?.currency).symbol;
  const table = reply.data ? reportTable(reply.data, { symbol, month: (month) => formatMonth(month, view.locale, true) }) : null;

  return (
    <div className="flex flex-col gap-4" data-slot="feature-report">
      <div className="flex flex-wrap items-center justify-between gap-3">
        {reports.length > 1 ? (
          <Select aria-label="Report" value={reportKey(report)} items={reports.map((each) => ({ value: reportKey(each), label: each.label }))} onValueChange={setChosen} className="w-64" />
        ) : (
          <h2 className="text-lg font-semibold">{report.label}</h2>
        )}
        {table && table.rows.length > 0 && (
          <Button variant="outline" size="sm" onClick={() => printDocument(`${view.business} ${report.label}`)}>
            Print
          </Button>
        )}
      </div>
      {reply.isPending ? (
        <Skeleton className="h-40 w-full" />
      ) : reply.isError ? (
        <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void reply.refetch()} error={reply.error} />
      ) : !table || table.rows.length === 0 ? (
        <EmptyState bordered title="Nothing in these months yet" />
      ) : (
        <>
          <div className="overflow-x-auto rounded-lg border">
            <Table table={table} caption={report.label} />
          </div>
          <PrintOnly>
            <article className="p-8 text-sm text-black">
              <p className="font-medium">{view.business}</p>
              <h1 className="mb-4 text-lg font-semibold">{report.label}</h1>
              <Table table={table} caption={report.label} />
            </article>
          </PrintOnly>
        </>
      )}
    </div>
  );
}
