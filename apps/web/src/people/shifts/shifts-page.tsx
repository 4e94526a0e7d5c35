// The rota: a week of a branch with its shifts, leave, rest days and holidays, the shift
// types planners pick from, the swaps waiting for a decision and the overtime worked past
// the rota. The tab, week and branch live in the address so a link or a reload keeps them.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { usePeopleFormat } from "../people-format";
import { TabbedPage } from "../tabbed-page";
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
  const format = usePeopleFormat();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as ShiftsSearch;
  const setSearch = (next: ShiftsSearch) => void navigate({ to: "/people/shifts", search: next as never, replace: true });
  const thisWeek = weekStartOf(format.today);
  const week = search.week ? weekStartOf(search.week) : thisWeek;
  const branch = search.branch ?? null;
  return (
    <TabbedPage
      module="attendance"
      className="max-w-7xl"
      words={WORDS}
      tabs={TABS}
      tab={search.tab ?? "rota"}
      onTab={(next) => setSearch({ ...search, tab: next === "rota" ? undefined : next })}
      content={(tab) => {
        if (tab === "templates") return <TemplatesTab />;
        if (tab === "swaps") return <SwapsTab />;
        if (tab === "overtime") return <RotaOvertimeTab key={`${week}-${branch}`} week={week} branch={branch} />;
        return (
          <RotaTab
            week={week}
            branch={branch}
            onWeek={(next) => setSearch({ ...search, week: next === thisWeek ? undefined : next })}
            onBranch={(next) => setSearch({ ...search, branch: next ?? undefined })}
          />
        );
      }}
    />
  );
}
