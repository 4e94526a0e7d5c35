// HR's exits: the list, latest last day first, filtered by standing, and one exit opened in
// its place with its tabs. Starting an exit leads straight to it.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { METHOD_POLICIES, PERMISSIONS } from "@/engine/catalogue";
import { methodServed } from "@/engine/client";
import { Button, EmptyState, OfflineReason, useMethodsGranted, useWriteGate } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { FilteredRecords } from "../filtered-records";
import { ExitDialog } from "./exit-dialog";
import { exitsQuery } from "./exit-reads";
import { STATUS_FILTERS, type StatusFilter as Filter } from "./exit-rules";
import { ExitStatusBadge } from "./exit-status-badge";
import type { Exit } from "./exit-types";
import { ExitView } from "./exit-view";
import { EXIT_WORDS as W, type ExitTab } from "./exit-words";

const EXIT_READS = ["exits", "getExit"] as const;
/** The right the exit reads need, as the team settings name it. */
const EXIT_RIGHT = (PERMISSIONS as Readonly<Record<string, string>>)[METHOD_POLICIES.exits?.permission ?? ""] ?? "";

export interface ExitsSearch {
  status?: Exclude<Filter, "all">;
  exit?: string;
  tab?: Exclude<ExitTab, "terms">;
  /** Someone's exit to start: a person's page leads here with it. */
  leaver?: string;
}

/** Names by employee id, leavers included: most of those listed here have left. */
function useNames(): (employeeId: string) => string {
  const people = useQuery(directoryQuery("all", "")).data ?? [];
  const names = new Map(people.map((person) => [person.id, person.name]));
  return (employeeId) => names.get(employeeId) ?? W.someone;
}

function ExitRow({ exit, name, onOpen }: { exit: Exit; name: string; onOpen: () => void }) {
  const format = usePeopleFormat();
  return (
    <li data-slot="exit-row" aria-label={name}>
      <button type="button" onClick={onOpen} className="flex w-full flex-col gap-1 py-3 text-left hover:bg-accent/40 sm:flex-row sm:items-center sm:justify-between sm:px-2">
        <span className="flex min-w-0 flex-col gap-1">
          <span className="font-medium">{name}</span>
          <span className="text-sm break-words text-muted-foreground">
            {W.reasons[exit.input.reason]} · {W.lastDayOn(format.day(exit.input.lastDay))}
          </span>
        </span>
        <ExitStatusBadge status={exit.status} />
      </button>
    </li>
  );
}

export function ExitsPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as ExitsSearch;
  const filter: Filter = search.status ?? "all";
  const served = useMethodsGranted(EXIT_READS);
  const exits = useQuery({ ...exitsQuery(filter), enabled: served });
  const name = useNames();
  const startGate = useWriteGate(["startExit"]);
  // With no one on the books there is no one to choose as the leaver.
  const active = useQuery(directoryQuery("active", ""));
  const noPeople = active.isSuccess && active.data.length === 0;
  const [starting, setStarting] = useState(false);
  const leaver = startGate === "ready" ? search.leaver : undefined;
  const setSearch = (next: ExitsSearch) => void navigate({ to: "/people/exits", search: next as never });
  const off = frame.modulesReady && !moduleOn(frame.gate, "hr");

  const back = search.exit ? (
    <Link to="/people/exits" search={(search.status ? { status: search.status } : {}) as never} className="underline-offset-2 hover:underline">
      {W.allExits}
    </Link>
  ) : (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {W.backToPeople}
    </Link>
  );
  const startButton = startGate !== "hidden" && (
    <OfflineReason gate={startGate}>
      <Button disabled={startGate !== "ready" || noPeople} onClick={() => setStarting(true)}>
        {W.startExit}
      </Button>
    </OfflineReason>
  );

  let body;
  if (off) body = <EmptyState bordered title={W.moduleOff} description={W.moduleOffHint} />;
  else if (!served) body = <EmptyState bordered title={EXIT_RIGHT && EXIT_READS.every(methodServed) ? W.noGrant(EXIT_RIGHT) : W.notServed} />;
  else if (search.exit) body = <ExitView exitId={search.exit} tab={search.tab ?? "terms"} onTab={(tab) => setSearch({ ...search, tab: tab === "terms" ? undefined : tab })} name={name} />;
  else
    body = (
      <FilteredRecords
        read={exits}
        loadFailed={W.loadFailed}
        none={{ title: W.none, description: noPeople ? W.noneNoPeople : W.noneHint, action: noPeople ? undefined : startButton || undefined }}
        filter={{ label: W.filterLabel, filters: STATUS_FILTERS, labels: W.filters, value: filter, all: "all", onChange: (next) => setSearch(next === "all" ? {} : { status: next }) }}
        noMatch={W.noMatch}
        listLabel={W.exits}
        count={W.exitCount}
        row={(exit) => <ExitRow key={exit.id} exit={exit} name={name(exit.input.employeeId)} onOpen={() => setSearch({ ...search, exit: exit.id })} />}
      />
    );

  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={W.title} breadcrumb={back} description={off ? undefined : W.intro} actions={!off && served && !search.exit && startButton} />
      {body}
      {(starting || leaver) && (
        <ExitDialog
          employeeId={leaver}
          onClose={() => {
            setStarting(false);
            // The address as it is then: a saved exit has already moved it on.
            if (leaver) void navigate({ to: "/people/exits", search: ((now: ExitsSearch) => ({ ...now, leaver: undefined })) as never });
          }}
          onSaved={(exit) => setSearch({ exit: exit.id })}
        />
      )}
    </section>
  );
}
