// The reports installed extensions add: which are offered, the months a report may span,
// and the table `xrReport` answers, as the "Features" view shows and prints it.
import { moneyText } from "@/ext-common/amounts";
import type { Manifest } from "@/ext-common/manifest";
import type { ExtSummary } from "@/ext-common/summary";

export interface FeatureReport {
  ext: string;
  report: string;
  label: string;
}

export interface XrReportRow {
  keys: string[];
  values: string[];
  total: string;
}

export interface XrReport {
  ext: string;
  id: string;
  label: string;
  groups: string[];
  months: string[];
  unit: "count" | "number" | "quantity" | "money";
  from: string | null;
  to: string | null;
  rows: XrReportRow[];
  totals: string[];
}

/** The reports of every extension switched on and not removed, in the order they are listed. */
export function featureReports(list: readonly ExtSummary[], manifests: ReadonlyMap<string, Manifest>): FeatureReport[] {
  return list
    .filter((summary) => summary.enabled && !summary.uninstalled)
    .flatMap((summary) => (manifests.get(summary.id)?.reports ?? []).map((report) => ({ ext: summary.id, report: report.id, label: report.label })));
}

export const reportKey = (report: FeatureReport) => `${report.ext}/${report.report}`;

/** The period's start, raised to the first day of the month 23 months before its end's month. */
export function reportFrom(from: string, to: string): string {
  const months = Number(to.slice(0, 4)) * 12 + Number(to.slice(5, 7)) - 1 - 23;
  const earliest = `${String(Math.floor(months / 12)).padStart(4, "0")}-${String((months % 12) + 1).padStart(2, "0")}-01`;
  return from < earliest ? earliest : from;
}

export interface ReportTable {
  head: string[];
  rows: string[][];
  /** The last row, "Total", under the others. */
  total: string[];
}

export function reportTable(reply: XrReport, formats: { symbol: string; month: (month: string) => string }): ReportTable {
  const value = (text: string) => (reply.unit === "money" ? moneyText(text, formats.symbol) : text);
  const groups = reply.groups.length ? reply.groups : [""];
  const keysOf = (keys: string[]) => (reply.groups.length ? keys.map((key) => (key === "" ? "Not set" : key)) : ["All"]);
  const months = reply.months.length > 0;
  return {
    head: [...groups, ...reply.months.map(formats.month), "Total"],
    rows: reply.rows.map((row) => [...keysOf(row.keys), ...(months ? row.values.map(value) : []), value(row.total)]),
    total: ["Total", ...groups.slice(1).map(() => ""), ...(months ? reply.totals.slice(0, -1).map(value) : []), value(reply.totals.at(-1) ?? "0")],
  };
}
