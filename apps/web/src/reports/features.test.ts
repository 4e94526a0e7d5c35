import { describe, expect, it, vi } from "vitest";
import type { ExtSummary } from "@/ext-common/summary";
import { FLEET } from "@/ext-common/test-manifest";
import { featureReports, reportFrom, reportTable, type XrReport } from "./features";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const summary = (id: string, over: Partial<ExtSummary> = {}) =>
  ({ id, name: id, enabled: true, uninstalled: false, records: [], roles: {}, ...over }) as ExtSummary;

describe("the reports extensions add", () => {
  it("come from extensions switched on and not removed, in their order", () => {
    const other = { ...FLEET, id: "x.shop", reports: [{ id: "sales", label: "Shop sales", record: "x.shop.sale" }] };
    const manifests = new Map([["x.fleet", FLEET], ["x.shop", other], ["x.off", FLEET]]);
    const list = [summary("x.fleet"), summary("x.off", { enabled: false }), summary("x.gone", { uninstalled: true }), summary("x.shop")];
    expect(featureReports(list, manifests)).toEqual([
      { ext: "x.fleet", report: "by_state", label: "Trips by stage" },
      { ext: "x.shop", report: "sales", label: "Shop sales" },
    ]);
  });

  it.each([
    ["2024-01-15", "2025-12-31", "2024-01-15"],
    ["2020-01-01", "2025-12-31", "2024-01-01"],
    ["2020-01-01", "2026-01-10", "2024-02-01"],
  ])("a period from %s to %s starts on %s", (from, to, start) => {
    expect(reportFrom(from, to)).toBe(start);
  });
});

describe("the report's table", () => {
  const formats = { symbol: "KSh", month: (month: string) => `M${month.slice(5)}` };
  const reply = (over: Partial<XrReport>): XrReport => ({
    ext: "x.fleet", id: "r", label: "R", groups: [], months: [], unit: "count", from: null, to: null, rows: [], totals: ["0", "0"], ...over,
  });

  it("by month and group: the keys, the months' amounts, the totals under them", () => {
    const table = reportTable(
      reply({
        groups: ["Stage", "Driver"],
        months: ["2026-01", "2026-02"],
        unit: "money",
        rows: [{ keys: ["Draft", ""], values: ["1500.50", "0.00"], total: "1500.50" }],
        totals: ["1500.50", "0.00", "1500.50"],
      }),
      formats,
    );
    expect(table).toEqual({
      head: ["Stage", "Driver", "M01", "M02", "Total"],
      rows: [["Draft", "Not set", "KSh 1,500.50", "KSh 0.00", "KSh 1,500.50"]],
      total: ["Total", "", "KSh 1,500.50", "KSh 0.00", "KSh 1,500.50"],
    });
  });

  it("without groups or months: one row of everything", () => {
    const table = reportTable(reply({ rows: [{ keys: [], values: ["3"], total: "3" }], totals: ["3", "3"] }), formats);
    expect(table).toEqual({ head: ["", "Total"], rows: [["All", "3"]], total: ["Total", "3"] });
  });
});
