// HR's cases: the list, newest opened first, filtered by status, and one case opened in
// its place with its trail and actions. Opening a case leads straight to it.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { Button, EmptyState, OfflineReason, useWriteGate } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { FilteredRecords } from "../filtered-records";
import { OpenCaseDialog } from "./case-dialogs";
import { casesQuery } from "./case-reads";
import { STATUS_FILTERS, type StatusFilter as Filter } from "./case-rules";
import { CaseStatusBadge } from "./case-status-badge";
import type { HrCase } from "./case-types";
import { CaseView } from "./case-view";
import { CASE_WORDS as W } from "./case-words";

interface DisciplineSearch {
  status?: Exclude<Filter, "all">;
  case?: string;
}

/** Names by employee id, leavers included: a case outlives the employment. */
function useNames(): (employeeId: string) => string {
  const people = useQuery(directoryQuery("all", "")).data ?? [];
  const names = new Map(people.map((person) => [person.id, person.name]));
  return (employeeId) => names.get(employeeId) ?? W.someone;
}

function CaseRow({ hrCase, name, onOpen }: { hrCase: HrCase; name: string; onOpen: () => void }) {
  const format = usePeopleFormat();
  return (
    <li data-slot="case-row" aria-label={name}>
      <button type="button" onClick={onOpen} className="flex w-full flex-col gap-1 py-3 text-left hover:bg-accent/40 sm:flex-row sm:items-center sm:justify-between sm:px-2">
        <span className="flex min-w-0 flex-col gap-1">
          <span className="font-medium">{name}</span>
          <span className="text-sm break-words text-muted-foreground">
            {hrCase.input.category} · {W.kinds[hrCase.input.kind]} · {W.openedOn(format.day(hrCase.input.openedOn))}
          </span>
        </span>
        <span className="flex flex-wrap items-center gap-2">
          {hrCase.outcome && <span className="text-sm">{W.outcomes[hrCase.outcome]}</span>}
          <CaseStatusBadge status={hrCase.status} />
        </span>
      </button>
    </li>
  );
}

export function DisciplinePage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as DisciplineSearch;
  const filter: Filter = search.status ?? "all";
  const cases = useQuery(casesQuery(filter));
  const name = useNames();
  const openGate = useWriteGate(["openHrCase"]);
  const [opening, setOpening] = useState(false);
  const setSearch = (next: DisciplineSearch) => void navigate({ to: "/people/discipline", search: next as never });
  const off = frame.modulesReady && !moduleOn(frame.gate, "discipline");

  const back = search.case ? (
    <Link to="/people/discipline" search={(search.status ? { status: search.status } : {}) as never} className="underline-offset-2 hover:underline">
      {W.allCases}
    </Link>
  ) : (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {W.backToPeople}
    </Link>
  );
  const openButton = openGate !== "hidden" && (
    <OfflineReason gate={openGate}>
      <Button disabled={openGate !== "ready"} onClick={() => setOpening(true)}>
        {W.openCase}
      </Button>
    </OfflineReason>
  );

  let body;
  if (off) body = <EmptyState bordered title={W.moduleOff} description={W.moduleOffHint} />;
  else if (search.case) body = <CaseView caseId={search.case} name={name} />;
  else
    body = (
      <FilteredRecords
        read={cases}
        loadFailed={W.loadFailed}
        none={{ title: W.none, description: W.noneHint, action: openButton || undefined }}
        filter={{ label: W.filterLabel, filters: STATUS_FILTERS, labels: W.filters, value: filter, all: "all", onChange: (next) => setSearch(next === "all" ? {} : { status: next }) }}
        noMatch={W.noMatch}
        listLabel={W.cases}
        count={W.caseCount}
        row={(hrCase) => <CaseRow key={hrCase.id} hrCase={hrCase} name={name(hrCase.input.employeeId)} onOpen={() => setSearch({ ...search, case: hrCase.id })} />}
      />
    );

  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={W.title} breadcrumb={back} description={off ? undefined : W.intro} actions={!off && !search.case && openButton} />
      {body}
      {opening && <OpenCaseDialog onClose={() => setOpening(false)} onOpened={(id) => setSearch({ case: id })} />}
    </section>
  );
}
