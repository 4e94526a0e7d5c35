// The list tab: one row per budget family, its latest revision's status and totals;
// a row opens the latest revision's editor.
import { Link, useNavigate } from "@tanstack/react-router";
import { useMemo } from "react";
import { Amount, Badge, createGridColumnHelper, DataGrid, useDataGrid, useExportSettings } from "@/kit";
import { familyCaption, financialYearLabel, versionTotals, type BudgetFamily, type ChartAccount, type FamilyTotals } from "../budget-model";
import { WORDS } from "../budget-words";

interface FamilyRow {
  family: BudgetFamily;
  totals: FamilyTotals;
}

const column = createGridColumnHelper<FamilyRow>();

export function StatusBadge({ status }: { status: "draft" | "approved" }) {
  return status === "approved" ? <Badge variant="success">{WORDS.approved}</Badge> : <Badge variant="secondary">{WORDS.draft}</Badge>;
}

export function FamilyList({ families, accounts }: { families: BudgetFamily[]; accounts: readonly ChartAccount[] }) {
  const { money } = useExportSettings();
  const navigate = useNavigate();
  const rows = useMemo(() => {
    const types = new Map(accounts.map((account) => [account.id, account.type]));
    return families.map((family) => ({ family, totals: versionTotals(family.latest, (id) => types.get(id)) }));
  }, [families, accounts]);
  const columns = useMemo(
    () => [
      column.accessor((row) => row.family.name, {
        id: "budget",
        header: WORDS.budget,
        meta: { mobile: "title", truncate: true },
        cell: ({ row }) => (
          <div className="flex min-w-0 flex-col">
            <Link to="/budgets/$id" params={{ id: row.original.family.latest.id }} className="truncate font-medium hover:underline">
              {row.original.family.name}
            </Link>
            <span className="text-xs text-muted-foreground">{familyCaption(row.original.family)}</span>
          </div>
        ),
      }),
      column.accessor((row) => financialYearLabel(row.family.year, row.family.fiscalStart), { id: "year", header: WORDS.year, meta: { width: 130 } }),
      column.display({
        id: "status",
        header: WORDS.status,
        meta: { width: 110 },
        cell: ({ row }) => <StatusBadge status={row.original.family.latest.status} />,
      }),
      column.accessor((row) => row.totals.income, {
        id: "income",
        header: WORDS.income,
        meta: { align: "right", width: 150 },
        cell: ({ getValue }) => <Amount value={getValue()} money={money} signed />,
      }),
      column.accessor((row) => row.totals.expenses, {
        id: "expenses",
        header: WORDS.expenses,
        meta: { align: "right", width: 150 },
        cell: ({ getValue }) => <Amount value={getValue()} money={money} signed />,
      }),
      column.accessor((row) => row.totals.net, {
        id: "net",
        header: WORDS.net,
        meta: { align: "right", width: 150, mobile: "amount" },
        cell: ({ getValue }) => <Amount value={getValue()} money={money} signed />,
      }),
    ],
    [money],
  );
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.family.familyId });
  return (
    <DataGrid
      table={table}
      label={WORDS.title}
      search={false}
      viewOptions={false}
      height={Math.max(240, rows.length * 56 + 48)}
      estimateRowHeight={56}
      onRowActivate={(row) => void navigate({ to: "/budgets/$id", params: { id: row.original.family.latest.id } })}
    />
  );
}
