// HR's attendance: the day sheet of a branch, the casual workers register and the overtime
// claims, one tab each; the tab, the day and the branch live in the address so a link or a
// reload keeps them.
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { EmptyState, Tabs } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat } from "../people-format";
import { ATTENDANCE_WORDS as WORDS } from "./attendance-words";
import { CasualsTab } from "./casuals-tab";
import { DaySheetTab } from "./day-sheet-tab";
import { OvertimeTab } from "./overtime-tab";

export type AttendanceTab = "sheet" | "casuals" | "overtime";
const TABS: readonly AttendanceTab[] = ["sheet", "casuals", "overtime"];

interface AttendanceSearch {
  tab?: Exclude<AttendanceTab, "sheet">;
  day?: string;
  branch?: string;
}

export function AttendancePage() {
  const frame = useFrame();
  const format = usePeopleFormat();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as AttendanceSearch;
  const tab: AttendanceTab = search.tab ?? "sheet";
  const setSearch = (next: AttendanceSearch) => void navigate({ to: "/people/attendance", search: next as never, replace: true });
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  if (frame.modulesReady && !moduleOn(frame.gate, "attendance")) {
    return (
      <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} breadcrumb={back} />
        <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} />
      </section>
    );
  }
  const day = search.day && search.day <= format.today ? search.day : format.today;
  const content: Record<AttendanceTab, ReactNode> = {
    sheet: (
      <DaySheetTab
        day={day}
        branch={search.branch ?? null}
        onDay={(next) => setSearch({ ...search, day: next === format.today ? undefined : next })}
        onBranch={(branch) => setSearch({ ...search, branch: branch ?? undefined })}
      />
    ),
    casuals: <CasualsTab />,
    overtime: <OvertimeTab />,
  };
  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader title={WORDS.title} breadcrumb={back} description={WORDS.intro} />
      <div className="overflow-x-auto">
        <Tabs
          listLabel={WORDS.tabsLabel}
          selectedId={`attendance-tab-${tab}`}
          onSelect={(id) => {
            const next = id.replace("attendance-tab-", "") as AttendanceTab;
            setSearch({ ...search, tab: next === "sheet" ? undefined : next });
          }}
          items={TABS.map((id) => ({ id: `attendance-tab-${id}`, label: <span className="whitespace-nowrap">{WORDS.tabs[id]}</span> }))}
        />
      </div>
      {content[tab]}
    </section>
  );
}
