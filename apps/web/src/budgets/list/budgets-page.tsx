// The budgets page: every budget family with its latest revision's totals, and the
// budget versus actual report. The tab lives in the address (`?view=report`).
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { accountsQuery, companyQuery } from "@/books/book-reads";
import { Button, EmptyState, RetryAlert, Skeleton, Tabs } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { budgetFamilies, currentFinancialYear, type ChartAccount } from "../budget-model";
import { budgetsQuery } from "../budget-reads";
import { WORDS } from "../budget-words";
import { ReportTab } from "../report/report-tab";
import { CreateBudgetDialog } from "./create-dialog";
import { FamilyList } from "./family-list";

const TAB_PREFIX = "budgets-";

export function BudgetsPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { view?: string };
  const view = search.view === "report" ? "report" : "list";
  const off = frame.modulesReady && !moduleOn(frame.gate, "budgets");
  const list = useQuery({ ...budgetsQuery, enabled: !off });
  const accounts = useQuery({ ...accountsQuery, enabled: !off });
  const [creating, setCreating] = useState(false);
  const families = useMemo(() => budgetFamilies(list.data ?? []), [list.data]);
  const company = useQuery({ ...companyQuery, enabled: !off });
  const fiscalYearStart = company.data?.fiscalYearStart || "01-01";
  const currentYear = currentFinancialYear(frame.today, fiscalYearStart);
  const canCreate = frame.offers("createBudget");

  if (off) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} />
        <EmptyState bordered title={WORDS.off} description={WORDS.offHint} />
      </section>
    );
  }

  const newButton = canCreate && (
    <Button size="sm" disabled={!list.isSuccess} onClick={() => setCreating(true)}>
      {WORDS.newBudget}
    </Button>
  );

  const body = (() => {
    if (list.isError || accounts.isError) {
      return <RetryAlert title={WORDS.loadFailed} onRetry={() => void Promise.all([list.refetch(), accounts.refetch()])} error={list.error ?? accounts.error} />;
    }
    if (!list.data || !accounts.data || company.isPending) return <Skeleton className="h-48 w-full" />;
    if (families.length === 0) {
      return <EmptyState bordered title={WORDS.empty} description={WORDS.emptyHint} action={newButton || undefined} />;
    }
    const chart = accounts.data as ChartAccount[];
    return (
      <Tabs
        listLabel={WORDS.tabsLabel}
        selectedId={`${TAB_PREFIX}${view}`}
        onSelect={(id) =>
          void navigate({ to: "/budgets", search: (id === `${TAB_PREFIX}report` ? { view: "report" } : {}) as never, replace: true })
        }
        items={[
          {
            id: `${TAB_PREFIX}list`,
            label: WORDS.listTab,
            content: view === "list" ? <FamilyList families={families} accounts={chart} /> : null,
          },
          {
            id: `${TAB_PREFIX}report`,
            label: WORDS.reportTab,
            content: view === "report" ? <ReportTab families={families} currentYear={currentYear} /> : null,
          },
        ]}
      />
    );
  })();

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4" data-slot="budgets-page">
      <PageHeader title={WORDS.title} actions={newButton || undefined} />
      {body}
      {creating && (
        <CreateBudgetDialog
          families={families}
          currentYear={currentYear}
          fiscalYearStart={fiscalYearStart}
          onClose={() => setCreating(false)}
          onCreated={(id) => void navigate({ to: "/budgets/$id", params: { id } })}
        />
      )}
    </section>
  );
}

export default BudgetsPage;
