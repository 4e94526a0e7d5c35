// HR's recruitment: the job openings (open first) and the retention setting as tabs; an
// opening opened in their place with its pipeline board; and a candidate opened from the
// board. Where the user stands is kept in the address.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { EmptyState, useMethodsGranted } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { TabbedPage } from "../tabbed-page";
import { CandidateView } from "./candidate-view";
import { OpeningView } from "./opening-view";
import { OpeningsTab } from "./openings-tab";
import { openingQuery } from "./recruitment-reads";
import { RECRUITMENT_WORDS as W, type RecruitmentTab } from "./recruitment-words";
import { SettingsTab } from "./settings-tab";

export interface RecruitmentSearch {
  tab?: RecruitmentTab;
  opening?: string;
  candidate?: string;
}

const LINK = "underline-offset-2 hover:underline";

function Breadcrumb({ search }: { search: RecruitmentSearch }) {
  const opening = useQuery({ ...openingQuery(search.opening ?? ""), enabled: !!search.opening && !!search.candidate });
  if (search.opening && search.candidate)
    return (
      <Link to="/people/recruitment" search={{ opening: search.opening } as never} className={LINK}>
        {W.backToOpening(opening.data?.input.title ?? W.opening)}
      </Link>
    );
  return (
    <Link to="/people/recruitment" className={LINK}>
      {W.allOpenings}
    </Link>
  );
}

export function RecruitmentPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as RecruitmentSearch;
  const served: Record<RecruitmentTab, boolean> = {
    openings: useMethodsGranted(["jobOpenings", "getJobOpening", "candidates", "getCandidate"]),
    settings: useMethodsGranted("recruitmentSettings"),
  };
  const go = (next: RecruitmentSearch) => void navigate({ to: "/people/recruitment", search: next as never });
  const off = frame.modulesReady && !moduleOn(frame.gate, "recruitment");

  if (!off && served.openings && search.opening) {
    const body = search.candidate ? (
      <CandidateView candidateId={search.candidate} openingId={search.opening} />
    ) : (
      <OpeningView openingId={search.opening} onCandidate={(candidate) => go({ opening: search.opening, candidate })} />
    );
    return (
      <section className="mx-auto flex w-full max-w-7xl flex-col gap-4">
        <PageHeader title={W.title} breadcrumb={<Breadcrumb search={search} />} />
        {body}
      </section>
    );
  }

  const tabs = (Object.keys(W.tabs) as RecruitmentTab[]).filter((tab) => served[tab]);
  const tab = search.tab && tabs.includes(search.tab) ? search.tab : (tabs[0] ?? "openings");
  return (
    <TabbedPage
      module="recruitment"
      words={W}
      tabs={tabs}
      tab={tab}
      onTab={(next) => void navigate({ to: "/people/recruitment", search: (next === tabs[0] ? {} : { tab: next }) as never, replace: true })}
      content={(shown) => {
        if (!served[shown]) return <EmptyState bordered title={W.notServed} />;
        if (shown === "settings") return <SettingsTab />;
        return <OpeningsTab onOpen={(opening) => go({ opening })} />;
      }}
    />
  );
}
