// HR's leave: requests, the month of who is away, balances with each person's ledger,
// the leave types and the holidays, one tab each; the tab, the request filter and the
// person whose balances are open live in the address so a link or a reload keeps them.
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { EmptyState, Tabs } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { BalancesTab } from "./balances-tab";
import { CalendarTab } from "./calendar-tab";
import { HolidaysTab } from "./holidays-tab";
import { RequestsTab, type RequestFilter } from "./requests-tab";
import { TypesTab } from "./types-tab";
import { LEAVE_WORDS as WORDS } from "./leave-words";

export type LeaveTab = "requests" | "calendar" | "balances" | "types" | "holidays";
const TABS: readonly LeaveTab[] = ["requests", "calendar", "balances", "types", "holidays"];

interface LeaveSearch {
  tab?: Exclude<LeaveTab, "requests">;
  status?: Exclude<RequestFilter, "submitted">;
  employee?: string;
}

export function LeavePage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as LeaveSearch;
  const tab: LeaveTab = search.tab ?? "requests";
  const setSearch = (next: LeaveSearch) => void navigate({ to: "/people/leave", search: next as never, replace: true });
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  if (frame.modulesReady && !moduleOn(frame.gate, "leave")) {
    return (
      <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} breadcrumb={back} />
        <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} />
      </section>
    );
  }
  const content: Record<LeaveTab, ReactNode> = {
    requests: <RequestsTab filter={search.status ?? "submitted"} onFilter={(status) => setSearch({ ...search, status: status === "submitted" ? undefined : status })} />,
    calendar: <CalendarTab />,
    balances: <BalancesTab employeeId={search.employee} onEmployee={(employee) => setSearch({ ...search, employee })} />,
    types: <TypesTab />,
    holidays: <HolidaysTab />,
  };
  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader title={WORDS.title} breadcrumb={back} description={WORDS.intro} />
      <div className="overflow-x-auto">
        <Tabs
          listLabel={WORDS.tabsLabel}
          selectedId={`leave-tab-${tab}`}
          onSelect={(id) => {
            const next = id.replace("leave-tab-", "") as LeaveTab;
            setSearch({ ...search, tab: next === "requests" ? undefined : next });
          }}
          items={TABS.map((id) => ({ id: `leave-tab-${id}`, label: <span className="whitespace-nowrap">{WORDS.tabs[id]}</span> }))}
        />
      </div>
      {content[tab]}
    </section>
  );
}
