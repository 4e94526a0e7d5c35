import { render, screen, within } from "@testing-library/react";
import type { Dimension } from "./dimensions";
import { buildGroupedSplit, buildResultRow, buildTrialBalanceSplit, type DimensionReport } from "./dimension-split";
import { DimensionSplitTable } from "./dimension-split-table";

const project = (id: string, archived = false): Dimension => ({ id, kind: "project", code: id, name: `Project ${id}`, archived, isDefault: false });

interface Pl {
  income: { accountId: string; code: string; name: string; amount: number }[];
  expenses: { accountId: string; code: string; name: string; amount: number }[];
  totalIncome: number;
  totalExpenses: number;
  netProfit: number;
}

const pl = (sales: number, rent: number): Pl => ({
  income: sales ? [{ accountId: "s", code: "4000", name: "Sales", amount: sales }] : [],
  expenses: rent ? [{ accountId: "r", code: "6100", name: "Rent", amount: rent }] : [],
  totalIncome: sales,
  totalExpenses: rent,
  netProfit: sales - rent,
});

// Project A has amounts, B is active but empty, C is archived and empty, and money
// without a project sits in the unassigned column.
const REPORT: DimensionReport<Pl> = {
  total: pl(1_000, 300),
  columns: [
    { dimension: project("A"), value: pl(700, 300) },
    { dimension: project("B"), value: pl(0, 0) },
    { dimension: project("C", true), value: pl(0, 0) },
    { dimension: null, value: pl(300, 0) },
  ],
};

const SPECS = [
  { title: "Income", rows: (r: Pl) => r.income, total: (r: Pl) => r.totalIncome },
  { title: "Expenses", rows: (r: Pl) => r.expenses, total: (r: Pl) => r.totalExpenses },
];

describe("split report layout", () => {
  it("keeps an empty active project's column and drops an empty archived one", () => {
    const { columns, groups } = buildGroupedSplit(REPORT, SPECS);
    expect(columns).toEqual([
      { key: "A", label: "Project A", unassigned: false },
      { key: "B", label: "Project B", unassigned: false },
      { key: "__unassigned__", label: "Unassigned", unassigned: true },
    ]);
    expect(groups[0]).toEqual({
      title: "Income",
      rows: [{ accountId: "s", code: "4000", name: "Sales", total: 1_000, cells: { A: 700, B: null, __unassigned__: 300 } }],
      totals: { A: 700, B: 0, __unassigned__: 300 },
      total: 1_000,
    });
    expect(buildResultRow(REPORT, columns, "Net profit", (r) => r.netProfit).cells).toEqual({ A: 400, B: 0, __unassigned__: 300 });
  });

  it("drops an empty unassigned column", () => {
    const { columns } = buildGroupedSplit({ ...REPORT, columns: [REPORT.columns[0]!, { dimension: null, value: pl(0, 0) }] }, SPECS);
    expect(columns.map((column) => column.key)).toEqual(["A"]);
  });

  it("pairs debits and credits per column, a pair of zeros showing nothing", () => {
    const tb = (debit: number, credit: number) => ({
      rows: [
        { accountId: "cash", code: "1000", name: "Cash", debit, credit: 0 },
        { accountId: "sales", code: "4000", name: "Sales", debit: 0, credit },
      ],
      totalDebit: debit,
      totalCredit: credit,
    });
    const split = buildTrialBalanceSplit({
      total: tb(500, 500),
      columns: [
        { dimension: project("A"), value: tb(500, 500) },
        { dimension: project("C", true), value: tb(0, 0) },
        { dimension: null, value: tb(0, 0) },
      ],
    });
    expect(split.columns.map((column) => column.key)).toEqual(["A"]);
    expect(split.rows[0]!.cells).toEqual({ A: { debit: 500, credit: 0 } });
    expect(split.totals).toEqual({ A: { debit: 500, credit: 500 } });
  });

  it("renders the item, dimension and total columns with a dash for an empty cell", () => {
    const { columns, groups } = buildGroupedSplit(REPORT, SPECS);
    render(<DimensionSplitTable columns={columns} groups={groups} result={buildResultRow(REPORT, columns, "Net profit", (r) => r.netProfit)} format={(minor) => String(minor / 100)} />);
    const heads = screen.getAllByRole("columnheader").map((head) => head.textContent);
    expect(heads).toEqual(["Item", "Project A", "Project B", "Unassigned", "Total"]);
    const sales = screen.getByRole("rowheader", { name: "Sales" }).closest("tr")!;
    expect(within(sales).getAllByRole("cell").map((cell) => cell.textContent)).toEqual(["7", "–", "3", "10"]);
    expect(screen.getByRole("rowheader", { name: "Net profit" })).toBeInTheDocument();
  });
});
