// The employee's own space, in tabs: their time first (the clock for a phone at the door,
// the summary, the month's attendance, the week's shifts and swaps, overtime claimed and
// leave), then pay, documents (contracts and the papers HR shares first), the profile,
// and the team for one who decides for others or has teammates. A part whose feature is
// off, or which the engine does not offer, is left out; a leaver reads all of it and can
// ask for nothing.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { Alert, AlertDescription, AlertTitle, EmptyState, Skeleton, Tabs, useMethodsGranted } from "@/kit";
import { formMessage } from "@/notify/errors";
import { PageHeader } from "@/page/page-header";
import { myHomeQuery } from "@/page/shared-reads";
import { MyAttendanceCard, MyClockCard, MyOvertimeCard } from "../attendance/my-time-cards";
import { MyCaseLettersCard } from "../discipline/my-case-letters";
import { MyLeaveSection } from "../leave/my-leave-page";
import { MyReviewsCard } from "../performance/my-reviews";
import { MyIncidentsCard } from "../safety/my-incidents-card";
import { MyShiftsCard, MySwapsCard } from "../shifts/my-shift-cards";
import { MyTrainingCard } from "../training/my-training-card";
import { HomeSummary } from "./home-card";
import { MyLettersCard } from "./letters-card";
import { myApprovalsQuery, myTeamQuery } from "./me-reads";
import type { MyHome } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";
import { MyDataCard } from "./my-data-card";
import { MyPayCard } from "./pay-card";
import { MyPoliciesCard, PrivacyNoticeCard } from "./policies-card";
import { MyProfileTab } from "./profile-tab";
import { MyContractsCard, MyDocumentsCard } from "./my-records-cards";
import { MyTeamTab } from "./team-tab";

const ME_TABS = ["time", "pay", "documents", "profile", "team"] as const;
type MeTab = (typeof ME_TABS)[number];

const TAB_ID = "me-tab-";

function TimeTab({ home, onRead }: { home: MyHome | undefined; onRead: () => void }) {
  const clock = useMethodsGranted("myClock");
  const shifts = useMethodsGranted("myShifts");
  const swaps = useMethodsGranted("myShiftSwaps");
  const overtime = useMethodsGranted("myOvertime");
  const leave = useMethodsGranted("myLeave");
  const attendance = useMethodsGranted("myAttendance");
  return (
    <div className="flex flex-col gap-4">
      {clock && !home?.readOnly && <MyClockCard />}
      {home && <HomeSummary home={home} onRead={onRead} />}
      {attendance && <MyAttendanceCard />}
      {shifts && <MyShiftsCard />}
      {swaps && <MySwapsCard />}
      {overtime && <MyOvertimeCard />}
      {leave && <MyLeaveSection />}
      <MyIncidentsCard readOnly={!!home?.readOnly} />
    </div>
  );
}

function DocumentsTab({ readOnly }: { readOnly: boolean }) {
  const letters = useMethodsGranted("myEmploymentLetters");
  const policies = useMethodsGranted("myPolicies");
  const privacy = useMethodsGranted("myPrivacyNotice");
  const contracts = useMethodsGranted("myContracts");
  const documents = useMethodsGranted("myDocuments");
  return (
    <div className="flex flex-col gap-4">
      {contracts && <MyContractsCard readOnly={readOnly} />}
      {documents && <MyDocumentsCard />}
      {letters && <MyLettersCard readOnly={readOnly} />}
      {policies && <MyPoliciesCard readOnly={readOnly} noticeApart={privacy} />}
      {privacy && <PrivacyNoticeCard readOnly={readOnly} />}
      <MyReviewsCard readOnly={readOnly} />
      <MyCaseLettersCard />
      <MyTrainingCard />
      <MyDataCard />
    </div>
  );
}

/**
 * The tabs with something to show: the team only to one who decides for others or has
 * teammates, and, once open, until they leave it (deciding the last approval empties it).
 */
function useShownTabs(home: MyHome | undefined, current: MeTab | undefined): MeTab[] {
  const granted = {
    pay: useMethodsGranted("myPayslips"),
    letters: useMethodsGranted("myEmploymentLetters"),
    policies: useMethodsGranted("myPolicies"),
    privacy: useMethodsGranted("myPrivacyNotice"),
    contracts: useMethodsGranted("myContracts"),
    documents: useMethodsGranted("myDocuments"),
    json: useMethodsGranted("myDataExport"),
    pdf: useMethodsGranted("myDataExportPdf"),
    profile: useMethodsGranted("myProfile"),
    changes: useMethodsGranted("myProfileChanges"),
    approvals: useMethodsGranted("myApprovals"),
    team: useMethodsGranted("myTeam"),
    calendar: useMethodsGranted("myTeamCalendar"),
  };
  const approvals = useQuery({ ...myApprovalsQuery, enabled: granted.approvals });
  const team = useQuery({ ...myTeamQuery, enabled: granted.team });
  const shown: Record<MeTab, boolean> = {
    time: true,
    pay: granted.pay,
    documents: granted.contracts || granted.documents || granted.letters || granted.policies || granted.privacy || granted.json || granted.pdf,
    profile: granted.profile || granted.changes,
    team:
      (approvals.data?.length ?? 0) > 0 ||
      (team.data?.length ?? 0) > 0 ||
      (granted.calendar && !!home?.profile.managerId) ||
      (current === "team" && (granted.approvals || granted.team)),
  };
  return ME_TABS.filter((tab) => shown[tab]);
}

export function MePage() {
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: MeTab };
  const homeGranted = useMethodsGranted("myHome");
  const homeRead = useQuery({ ...myHomeQuery, enabled: homeGranted });
  const home = homeRead.data as MyHome | undefined;
  const tabs = useShownTabs(home, search.tab);
  const tab = search.tab && tabs.includes(search.tab) ? search.tab : "time";
  const show = (next: MeTab) => void navigate({ to: "/me", search: (next === "time" ? {} : { tab: next }) as never, replace: true });
  const readOnly = home?.readOnly ?? false;

  let content: ReactNode;
  if (homeGranted && homeRead.isPending) content = <Skeleton className="h-64" />;
  // Not linked to an employee (or past a leaver's reading time): the engine says why.
  else if (homeGranted && homeRead.isError) content = <EmptyState bordered title={formMessage(homeRead.error)} />;
  else {
    const panels: Record<MeTab, () => ReactNode> = {
      time: () => <TimeTab home={home} onRead={() => show("documents")} />,
      pay: () => <MyPayCard />,
      documents: () => <DocumentsTab readOnly={readOnly} />,
      profile: () => <MyProfileTab readOnly={readOnly} />,
      team: () => <MyTeamTab readOnly={readOnly} hasManager={!!home?.profile.managerId} />,
    };
    content = (
      <>
        {readOnly && (
          <Alert variant="warning" data-slot="me-read-only">
            <AlertTitle>{WORDS.readOnly}</AlertTitle>
            <AlertDescription>{WORDS.readOnlyHint}</AlertDescription>
          </Alert>
        )}
        {tabs.length > 1 && (
          <div className="-mx-1 overflow-x-auto px-1">
            <Tabs
              listLabel={WORDS.tabsLabel}
              selectedId={`${TAB_ID}${tab}`}
              onSelect={(id) => show(id.slice(TAB_ID.length) as MeTab)}
              items={tabs.map((id) => ({ id: `${TAB_ID}${id}`, label: <span className="whitespace-nowrap">{WORDS.tabs[id]}</span> }))}
            />
          </div>
        )}
        {panels[tab]()}
      </>
    );
  }

  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={WORDS.title} description={home ? [home.profile.name, home.profile.jobTitle].filter(Boolean).join(" · ") : WORDS.intro} />
      {content}
    </section>
  );
}
