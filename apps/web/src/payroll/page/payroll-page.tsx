// The payroll page: pay runs (the default tab), the employees with their pay records and
// the payroll settings with the pay items.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { EmptyState, Tabs } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { EmployeesTab } from "../employees/employees-tab";
import { WORDS } from "../payroll-words";
import { RunsTab } from "../runs/runs-tab";
import { SettingsTab } from "../settings/settings-tab";

type PayrollTab = "runs" | "employees" | "settings";
const TABS: readonly PayrollTab[] = ["runs", "employees", "settings"];

export function PayrollPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: PayrollTab };
  const tab: PayrollTab = search.tab && TABS.includes(search.tab) ? search.tab : "runs";
  const go = (next: PayrollTab) => void navigate({ to: "/payroll", search: (next === "runs" ? {} : { tab: next }) as never, replace: true });

  if (frame.modulesReady && !moduleOn(frame.gate, "payroll")) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} />
        <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} />
      </section>
    );
  }
  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader title={WORDS.title} />
      <Tabs
        listLabel={WORDS.title}
        selectedId={`payroll-${tab}`}
        onSelect={(id) => go(id.replace("payroll-", "") as PayrollTab)}
        items={TABS.map((id) => ({ id: `payroll-${id}`, label: WORDS.tabs[id] }))}
      />
      <div role="tabpanel" aria-label={WORDS.tabs[tab]}>
        {tab === "runs" && <RunsTab onEmployees={() => go("employees")} />}
        {tab === "employees" && <EmployeesTab />}
        {tab === "settings" && <SettingsTab />}
      </div>
    </section>
  );
}
