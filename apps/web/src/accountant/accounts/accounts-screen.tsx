// The chart of accounts: every account with its code, type, tax tag, role and
// balance today, as a grid on wide screens and cards on narrow ones, and the dialog
// that adds one.
import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { counted } from "@/kit/counted";
import { useBookToday } from "@/page/book-today";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Badge,
  Button,
  createGridColumnHelper,
  DataGrid,
  DataGridCard,
  localeForPack,
  makeMoney,
  OfflineReason,
  useDataGrid,
  useWriteGate,
} from "@/kit";
import { PACKS } from "@/packs/packs";
import { AccountantNav } from "../accountant-nav";
import { ACCOUNT_TYPE_LABELS, roleLabel, taxTagLabel } from "../account-labels";
import { AddAccountDialog } from "./add-account-dialog";
import { accountRows, taxTagChoices, type AccountRow } from "./chart-rules";
import type { SignedBalance } from "@/books/reports/trial-balance";
import { accountsQuery } from "@/books/book-reads";
import { balancesQuery } from "@/page/shared-reads";

const helper = createGridColumnHelper<AccountRow>();

export function AccountsScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const addGate = useWriteGate(["createAccount"]);
  const [adding, setAdding] = useState(false);

  const accounts = useQuery(accountsQuery);
  const balances = useQuery(balancesQuery<SignedBalance[]>({ to: today }));
  const rows = useMemo(
    () => (accounts.data && balances.data ? accountRows(accounts.data, balances.data) : []),
    [accounts.data, balances.data],
  );
  const taxTags = useMemo(() => taxTagChoices(PACKS.find((pack) => pack.id === frame.packId)?.chartOfAccounts ?? []), [frame.packId]);

  const columns = useMemo(
    () => [
      helper.accessor("code", { header: "Code", cell: (info) => <span className="font-mono">{info.getValue()}</span>, meta: { width: 90 } }),
      helper.accessor("name", {
        header: "Name",
        cell: (info) => (
          <span className="inline-flex max-w-full items-center gap-2">
            <span className="truncate">{info.getValue()}</span>
            {info.row.original.archived && <Badge variant="outline">Archived</Badge>}
          </span>
        ),
        meta: { truncate: true },
      }),
      helper.accessor((row) => ACCOUNT_TYPE_LABELS[row.type], {
        id: "type",
        header: "Type",
        cell: (info) => <Badge variant="secondary">{info.getValue()}</Badge>,
        meta: { width: 120 },
      }),
      helper.accessor((row) => (row.taxTag ? taxTagLabel(row.taxTag) : ""), { id: "tax", header: "Tax", meta: { width: 140, hideBelow: "lg", truncate: true } }),
      helper.accessor((row) => (row.role ? roleLabel(row.role) : ""), { id: "role", header: "Used for", meta: { width: 140, hideBelow: "xl", truncate: true } }),
      helper.accessor("balance", {
        header: "Balance",
        cell: (info) => <span className="tabular-nums whitespace-nowrap">{money.exact(info.getValue())}</span>,
        meta: { width: 150, align: "right" },
      }),
    ],
    [money],
  );
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });
  const loading = accounts.isPending || balances.isPending;

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <AccountantNav />
      <PageHeader
        title="Chart of accounts"
        actions={
          addGate !== "hidden" && (
            <OfflineReason gate={addGate}>
              <Button disabled={!accounts.data || addGate !== "ready"} onClick={() => setAdding(true)}>
                Add account
              </Button>
            </OfflineReason>
          )
        }
      />
      <DataGrid
        table={table}
        label="Chart of accounts"
        search="Search accounts…"
        loading={loading}
        viewOptions={false}
        countLabel={(shown) => counted(shown, "account", "accounts")}
        renderCard={(row) => {
          const account = row.original;
          return (
            <DataGridCard
              title={
                <span>
                  <span className="font-mono">{account.code}</span> {account.name}
                </span>
              }
              amount={money.exact(account.balance)}
              meta={
                <>
                  <Badge variant="secondary">{ACCOUNT_TYPE_LABELS[account.type]}</Badge>
                  {account.archived && <Badge variant="outline">Archived</Badge>}
                  {account.taxTag && <span>{taxTagLabel(account.taxTag)}</span>}
                </>
              }
            />
          );
        }}
      />
      {adding && accounts.data && <AddAccountDialog accounts={accounts.data} taxTags={taxTags} onClose={() => setAdding(false)} />}
    </section>
  );
}
