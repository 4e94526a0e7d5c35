// The group page: the consolidated reports of a period and the group set-up,
// kept in the parent company's book, which is the book that is open.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo } from "react";
import { companyQuery } from "@/books/book-reads";
import { EmptyState, localeForPack, PeriodPicker, periodRange, RetryAlert, Skeleton, Tabs, type PeriodChoice, type PeriodValue } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { groupSentence, groupViewQuery } from "./group-reads";
import { GROUP_WORDS } from "./group-words";
import { SetupTab } from "./setup/setup-tab";
import { ReportTab } from "./view/report-tab";
import { REPORT_VIEWS, type ReportView } from "./view/report-rules";

interface GroupSearch {
  tab?: "reports" | "setup";
  view?: string;
  preset?: string;
  from?: string;
  to?: string;
}

const PRESETS = ["this-month", "last-month", "this-quarter", "this-year", "last-year"] as const;

function periodOf(search: GroupSearch, today: string, fiscalYearStart: string): PeriodValue {
  if (search.preset === "custom" && search.from && search.to) return { preset: "custom", from: search.from, to: search.to };
  const preset = (PRESETS as readonly string[]).includes(search.preset ?? "") ? (search.preset as (typeof PRESETS)[number]) : "this-year";
  return { preset, ...periodRange(preset, today, fiscalYearStart) };
}

export function GroupPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as GroupSearch;
  const locale = localeForPack(frame.packId);
  const company = useQuery(companyQuery);
  const fiscalYearStart = company.data?.fiscalYearStart ?? "01-01";
  const period = useMemo(() => periodOf(search, frame.today, fiscalYearStart), [search, frame.today, fiscalYearStart]);
  const view: ReportView = (REPORT_VIEWS as readonly string[]).includes(search.view ?? "") ? (search.view as ReportView) : "profit";
  const groupView = useQuery(groupViewQuery);
  const mayEdit = frame.offers("saveGroupSetup");

  const go = (change: Partial<GroupSearch>) =>
    void navigate({ to: "/group", search: ((current: GroupSearch) => ({ ...current, ...change })) as never, replace: true });
  const choosePeriod = (next: PeriodValue) =>
    go(next.preset === "custom" ? { preset: "custom", from: next.from, to: next.to } : { preset: next.preset as PeriodChoice, from: undefined, to: undefined });

  const picker = (
    <PeriodPicker value={period} onChange={choosePeriod} today={frame.today} fiscalYearStart={fiscalYearStart} locale={locale} className="max-w-full overflow-x-auto" />
  );

  let body;
  if (groupView.isPending) body = <Skeleton className="h-64" />;
  else if (groupView.isError) body = <RetryAlert title={GROUP_WORDS.couldNotLoad} description={groupSentence(groupView.error)} onRetry={() => void groupView.refetch()} error={groupView.error} />;
  else {
    const data = groupView.data;
    const saved = data.setup;
    if (!saved && !mayEdit) {
      body = <EmptyState bordered title={GROUP_WORDS.setUpYourGroup} description={GROUP_WORDS.someoneElseSetsUp} />;
    } else {
      const tab = saved ? (search.tab ?? "reports") : "setup";
      const setup = <SetupTab view={data} mayEdit={mayEdit} periodEnd={period.to} picker={picker} locale={locale} onFirstSave={() => go({ tab: "reports" })} />;
      body = saved ? (
        <Tabs
          listLabel={GROUP_WORDS.title}
          selectedId={tab}
          onSelect={(id) => go({ tab: id === "setup" ? "setup" : undefined })}
          items={[
            {
              id: "reports",
              label: GROUP_WORDS.tabs.reports,
              content: tab !== "reports" ? undefined : (
                <ReportTab
                  view={data}
                  period={period}
                  shown={view}
                  onShow={(next) => go({ view: next === "profit" ? undefined : next })}
                  onMatch={() => go({ tab: "setup" })}
                  picker={picker}
                  locale={locale}
                />
              ),
            },
            { id: "setup", label: GROUP_WORDS.tabs.setup, content: tab === "setup" ? setup : undefined },
          ]}
        />
      ) : (
        setup
      );
    }
  }

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4" data-slot="group-page">
      <PageHeader title={groupView.data?.setup?.name || GROUP_WORDS.title} description={groupView.data?.setup ? groupView.data.parentName : undefined} />
      {body}
    </section>
  );
}
