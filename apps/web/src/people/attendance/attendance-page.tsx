// HR's attendance: the day sheet of a branch, the casual workers register and the overtime
// claims, one tab each; the tab, the day and the branch live in the address so a link or a
// reload keeps them.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { usePeopleFormat } from "../people-format";
import { TabbedPage } from "../tabbed-page";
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
  const format = usePeopleFormat();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as AttendanceSearch;
  const setSearch = (next: AttendanceSearch) => void navigate({ to: "/people/attendance", search: next as never, replace: true });
  const day = search.day && search.day <= format.today ? search.day : format.today;
  return (
    <TabbedPage
      module="attendance"
      words={WORDS}
      tabs={TABS}
      tab={search.tab ?? "sheet"}
      onTab={(next) => setSearch({ ...search, tab: next === "sheet" ? undefined : next })}
      content={(tab) => {
        if (tab === "casuals") return <CasualsTab />;
        if (tab === "overtime") return <OvertimeTab />;
        return (
          <DaySheetTab
            day={day}
            branch={search.branch ?? null}
            onDay={(next) => setSearch({ ...search, day: next === format.today ? undefined : next })}
            onBranch={(branch) => setSearch({ ...search, branch: branch ?? undefined })}
          />
        );
      }}
    />
  );
}
