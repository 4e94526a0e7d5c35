// HR's leave: requests, the month of who is away, balances with each person's ledger,
// the leave types and the holidays, one tab each; the tab, the request filter and the
// person whose balances are open live in the address so a link or a reload keeps them.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { TabbedPage } from "../tabbed-page";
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
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as LeaveSearch;
  const setSearch = (next: LeaveSearch) => void navigate({ to: "/people/leave", search: next as never, replace: true });
  return (
    <TabbedPage
      module="leave"
      words={WORDS}
      tabs={TABS}
      tab={search.tab ?? "requests"}
      onTab={(next) => setSearch({ ...search, tab: next === "requests" ? undefined : next })}
      content={(tab) => {
        if (tab === "calendar") return <CalendarTab />;
        if (tab === "balances") return <BalancesTab employeeId={search.employee} onEmployee={(employee) => setSearch({ ...search, employee })} />;
        if (tab === "types") return <TypesTab />;
        if (tab === "holidays") return <HolidaysTab />;
        return <RequestsTab filter={search.status ?? "submitted"} onFilter={(status) => setSearch({ ...search, status: status === "submitted" ? undefined : status })} />;
      }}
    />
  );
}
