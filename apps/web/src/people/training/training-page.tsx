// HR's training: the course catalogue, the sessions with who attended, the certificates
// people hold with their expiry, and the cost of training over a period; one tab each, the
// tab kept in the address. A tab whose read the engine does not serve is left out.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { EmptyState, useMethodsGranted } from "@/kit";
import { TabbedPage } from "../tabbed-page";
import { CertificatesTab } from "./certificates-tab";
import { CostsTab } from "./costs-tab";
import { CoursesTab } from "./courses-tab";
import { SessionsTab } from "./sessions-tab";
import { TRAINING_WORDS as W, type TrainingTab } from "./training-words";

export function TrainingPage() {
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: TrainingTab };
  const served: Record<TrainingTab, boolean> = {
    courses: useMethodsGranted("trainingCourses"),
    sessions: useMethodsGranted(["trainingSessions", "getTrainingSession"]),
    certificates: useMethodsGranted("trainingCertificates"),
    costs: useMethodsGranted("trainingCostReport"),
  };
  const tabs = (Object.keys(W.tabs) as TrainingTab[]).filter((tab) => served[tab]);
  const tab = search.tab && tabs.includes(search.tab) ? search.tab : (tabs[0] ?? "courses");
  return (
    <TabbedPage
      module="training"
      words={W}
      tabs={tabs}
      tab={tab}
      onTab={(next) => void navigate({ to: "/people/training", search: (next === tabs[0] ? {} : { tab: next }) as never, replace: true })}
      content={(shown) => {
        if (!served[shown]) return <EmptyState bordered title={W.notServed} />;
        if (shown === "sessions") return <SessionsTab />;
        if (shown === "certificates") return <CertificatesTab />;
        if (shown === "costs") return <CostsTab />;
        return <CoursesTab />;
      }}
    />
  );
}
