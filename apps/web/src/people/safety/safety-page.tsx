// HR's health and safety: the overview's head figures, the incident register, corrective
// actions, the committee with its meetings, and inspection checklists; one tab each, the
// tab kept in the address. A tab whose read the engine does not serve is left out.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { EmptyState, useMethodsGranted } from "@/kit";
import { TabbedPage } from "../tabbed-page";
import { ActionsTab } from "./actions-tab";
import { CommitteeTab } from "./committee-tab";
import { IncidentsTab } from "./incidents-tab";
import { InspectionsTab } from "./inspections-tab";
import { OverviewTab } from "./overview-tab";
import { SAFETY_WORDS as W, type SafetyTab } from "./safety-words";

export function SafetyPage() {
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: SafetyTab };
  const served: Record<SafetyTab, boolean> = {
    overview: useMethodsGranted("safetyOverview"),
    incidents: useMethodsGranted(["safetyIncidents", "getSafetyIncident"]),
    actions: useMethodsGranted("safetyActions"),
    committee: useMethodsGranted("safetyCommittee"),
    inspections: useMethodsGranted("safetyInspections"),
  };
  const tabs = (Object.keys(W.tabs) as SafetyTab[]).filter((tab) => served[tab]);
  const tab = search.tab && tabs.includes(search.tab) ? search.tab : (tabs[0] ?? "overview");
  const show = (next: SafetyTab) => void navigate({ to: "/people/safety", search: (next === tabs[0] ? {} : { tab: next }) as never, replace: true });
  return (
    <TabbedPage
      module="safety"
      words={W}
      tabs={tabs}
      tab={tab}
      onTab={show}
      content={(shown) => {
        if (!served[shown]) return <EmptyState bordered title={W.notServed} />;
        if (shown === "incidents") return <IncidentsTab />;
        if (shown === "actions") return <ActionsTab />;
        if (shown === "committee") return <CommitteeTab />;
        if (shown === "inspections") return <InspectionsTab />;
        return <OverviewTab onTab={show} />;
      }}
    />
  );
}
