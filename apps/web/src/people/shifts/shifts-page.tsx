// The rota: a week of a branch with its shifts, leave, rest days and holidays, the shift
// types planners pick from, the swaps waiting for a decision and the overtime worked past
// the rota. The tab, week and branch live in the address so a link or a reload keeps them.
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { EmptyState, Tabs } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat } from "../people-format";
import { RotaOvertimeTab } from "./rota-overtime-tab";
import { RotaTab } from "./rota-tab";
import { weekStartOf } from "./shift-rules";
import { SHIFT_WORDS as WORDS } from "./shift-words";
import { SwapsTab } from "./swaps-tab";
import { TemplatesTab } from "./templates-tab";

export type ShiftsTab = "rota" | "templates" | "swaps" | "overtime";
const TABS: readonly ShiftsTab[] = ["rota", "templates", "swaps", "overtime"];

interface ShiftsSearch {
  tab?: Exclude<ShiftsTab, "rota">;
  week?: string;
  branch?: string;
}

export function ShiftsPage() {
  const frame = useFrame();
  const format = usePeopleFormat();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as ShiftsSearch;
  const tab: ShiftsTab = search.tab ?? "rota";
  const setSearch = (next: ShiftsSearch) => void navigate({ to: "/people/shifts", search: next as never, replace: true });
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  if (frame.modulesReady && !moduleOn(frame.gate, "attendance")) {
    return (
      <section className="mx-auto flex w-full max-w-7xl flex-col gap-4">
        <PageHeader title={WORDS.title} breadcrumb={back} />
        <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} />
      </section>
    );
  }
  const thisWeek = weekStartOf(format.today);
  const week = search.week ? weekStartOf(search.week) : thisWeek;
  const branch = search.branch ?? null;
  const content: Record<ShiftsTab, ReactNode> = {
    rota: (
      <RotaTab
        week={week}
        branch={branch}
        onWeek={(next) => setSearch({ ...search, week: next === thisWeek ? undefined : next })}
        onBranch={(next) => setSearch({ ...search, branch: next ?? undefined })}
      />
    ),
    templates: <TemplatesTab />,
    swaps: <SwapsTab />,
    overtime: <RotaOvertimeTab key={`${week}-${branch}`} week={week} branch={branch} />,
  };
  return (
    <section className="mx-auto flex w-full max-w-7xl flex-col gap-4">
      <PageHeader title={WORDS.title} breadcrumb={back} description={WORDS.intro} />
      <div className="overflow-x-auto">
        <Tabs
          listLabel={WORDS.tabsLabel}
          selectedId={`shifts-tab-${tab}`}
          onSelect={(id) => {
            const next = id.replace("shifts-tab-", "") as ShiftsTab;
            setSearch({ ...search, tab: next === "rota" ? undefined : next });
          }}
          items={TABS.map((id) => ({ id: `shifts-tab-${id}`, label: <span className="whitespace-nowrap">{WORDS.tabs[id]}</span> }))}
        />
      </div>
      {content[tab]}
    </section>
  );
}
