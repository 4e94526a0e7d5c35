// The people directory: everyone on the books as of today, filtered by the engine on
// status and a search text (name, staff number, job; a phone or statutory number for
// those allowed to see them), or as the org chart of who reports to whom, with hiring and
// the CSV import where they are served, the messages the books wrote for people to send
// above, and below it the open HR tasks and the checklists they come from.
import { keepPreviousData, useInfiniteQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { Badge, Button, buttonClass, createGridColumnHelper, DataGrid, DataGridCard, EmptyState, Input, OfflineReason, RetryAlert, Skeleton, ToggleGroup, useDataGrid, useLinkShown, useMethodsAllowed, useMethodsGranted, useWriteGate } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { NoticesCard } from "@/page/hr-notices";
import { PageHeader } from "@/page/page-header";
import { PeopleChecklists } from "../checklists/people-checklists";
import { HireDialog } from "../hire/hire-dialog";
import { RemindersCard } from "../home/reminders-card";
import { ImportDialog } from "./import-dialog";
import { OrgChart } from "./org-chart";
import { directoryPagesQuery, type DirectoryStatus } from "../people-reads";
import type { DirectoryEmployee } from "../people-types";
import { WORDS } from "../people-words";
import { usePeopleFormat } from "../people-format";

const helper = createGridColumnHelper<DirectoryEmployee>();
const STATUSES: readonly DirectoryStatus[] = ["active", "exited", "all"];

type DirectoryView = "list" | "chart";

interface PeopleSearch {
  view?: "chart";
  status?: DirectoryStatus;
  q?: string;
  hire?: true;
}

function StatusBadge({ person }: { person: DirectoryEmployee }) {
  return person.active ? <Badge variant="success">{WORDS.current}</Badge> : <Badge variant="secondary">{WORDS.left}</Badge>;
}

export function DirectoryPage() {
  const frame = useFrame();
  const format = usePeopleFormat();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as PeopleSearch;
  const status: DirectoryStatus = search.status ?? "active";
  const [text, setText] = useState(search.q ?? "");
  const people = useInfiniteQuery({ ...directoryPagesQuery(status, text.trim()), placeholderData: keepPreviousData });
  const hireGate = useWriteGate(["hireEmployee"]);
  const importGate = useWriteGate(["importEmployeesCsv"]);
  const [importing, setImporting] = useState(false);
  const linkShown = useLinkShown();
  const remindersShown = useMethodsAllowed("hrReminders");
  // Training, safety, recruitment and exits are offered once the engine serves their first read.
  const trainingServed = useMethodsGranted("trainingCourses");
  const safetyServed = useMethodsGranted("safetyOverview");
  const recruitmentServed = useMethodsGranted("jobOpenings");
  const exitsServed = useMethodsGranted("exits");
  const chartServed = useMethodsGranted("orgChart");
  const view: DirectoryView = chartServed && search.view === "chart" ? "chart" : "list";
  const setSearch = (next: PeopleSearch) => void navigate({ to: "/people", search: next as never, replace: true });
  const open = (person: DirectoryEmployee) => void navigate({ to: "/people/$id", params: { id: person.id } });

  const columns = useMemo(
    () => [
      helper.accessor((row) => row.name, {
        id: "name",
        header: WORDS.name,
        cell: (info) => (
          <Link to="/people/$id" params={{ id: info.row.original.id }} className="font-medium underline-offset-2 hover:underline">
            {info.getValue()}
          </Link>
        ),
        meta: { truncate: true, mobile: "title" },
      }),
      helper.accessor((row) => row.jobTitle ?? "", { id: "job", header: WORDS.jobTitle, meta: { width: 200 } }),
      helper.accessor((row) => row.staffNumber ?? "", { id: "staff", header: WORDS.staffNumber, meta: { width: 130, hideBelow: "lg" } }),
      helper.accessor((row) => row.startDate, { id: "started", header: WORDS.started, cell: (info) => format.day(info.getValue()), meta: { width: 150, hideBelow: "lg" } }),
      helper.display({ id: "status", header: WORDS.status, cell: (info) => <StatusBadge person={info.row.original} />, meta: { width: 110 } }),
    ],
    [format],
  );
  const rows = useMemo(() => people.data?.pages.flatMap((page) => page.rows) ?? [], [people.data]);
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });

  if (frame.modulesReady && !moduleOn(frame.gate, "hr")) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} />
        <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} />
      </section>
    );
  }

  const hireButton = hireGate !== "hidden" && (
    <OfflineReason gate={hireGate}>
      <Button disabled={hireGate !== "ready"} onClick={() => setSearch({ ...search, hire: true })}>
        {WORDS.hire}
      </Button>
    </OfflineReason>
  );
  const actions = (
    <>
      {linkShown("/people/leave") && (
        <Link to="/people/leave" className={buttonClass("ghost")}>
          {WORDS.leave}
        </Link>
      )}
      {linkShown("/people/attendance") && (
        <Link to="/people/attendance" className={buttonClass("ghost")}>
          {WORDS.attendance}
        </Link>
      )}
      {linkShown("/people/shifts") && (
        <Link to="/people/shifts" className={buttonClass("ghost")}>
          {WORDS.shifts}
        </Link>
      )}
      {linkShown("/people/discipline") && (
        <Link to="/people/discipline" className={buttonClass("ghost")}>
          {WORDS.discipline}
        </Link>
      )}
      {linkShown("/people/exits") && exitsServed && (
        <Link to="/people/exits" className={buttonClass("ghost")}>
          {WORDS.exits}
        </Link>
      )}
      {linkShown("/people/performance") && (
        <Link to="/people/performance" className={buttonClass("ghost")}>
          {WORDS.performance}
        </Link>
      )}
      {linkShown("/people/training") && trainingServed && (
        <Link to="/people/training" className={buttonClass("ghost")}>
          {WORDS.training}
        </Link>
      )}
      {linkShown("/people/safety") && safetyServed && (
        <Link to="/people/safety" className={buttonClass("ghost")}>
          {WORDS.safety}
        </Link>
      )}
      {linkShown("/people/recruitment") && recruitmentServed && (
        <Link to="/people/recruitment" className={buttonClass("ghost")}>
          {WORDS.recruitment}
        </Link>
      )}
      {linkShown("/people/requests") && (
        <Link to="/people/requests" className={buttonClass("ghost")}>
          {WORDS.changeRequests}
        </Link>
      )}
      {linkShown("/people/policies") && (
        <Link to="/people/policies" className={buttonClass("ghost")}>
          {WORDS.policies}
        </Link>
      )}
      {linkShown("/people/settings") && (
        <Link to="/people/settings" className={buttonClass("ghost")}>
          {WORDS.settings}
        </Link>
      )}
      {importGate !== "hidden" && (
        <OfflineReason gate={importGate}>
          <Button variant="outline" disabled={importGate !== "ready"} onClick={() => setImporting(true)}>
            {WORDS.importPeople}
          </Button>
        </OfflineReason>
      )}
      {hireButton}
    </>
  );
  const filtering = status !== "active" || text.trim() !== "";

  const statusFilter = (
    <ToggleGroup
      aria-label={WORDS.statusFilter}
      variant="segmented"
      size="sm"
      value={[status]}
      items={STATUSES.map((value) => ({ value, label: WORDS.statuses[value] }))}
      onValueChange={([next]) => setSearch({ ...search, status: next === "active" ? undefined : (next as DirectoryStatus) })}
    />
  );
  const viewSwitch = chartServed && (rows.length > 0 || filtering || view === "chart") && (
    <div className="flex flex-wrap items-center gap-2">
      <ToggleGroup
        aria-label={WORDS.viewLabel}
        variant="segmented"
        size="sm"
        value={[view]}
        items={(["list", "chart"] as const).map((value) => ({ value, label: WORDS.views[value] }))}
        onValueChange={([next]) => setSearch({ ...search, view: next === "chart" ? "chart" : undefined })}
      />
      {view === "chart" && statusFilter}
    </div>
  );

  const toolbar = (
    <div className="flex w-full flex-col gap-2 sm:flex-row sm:items-center">
      <Input
        type="search"
        aria-label={WORDS.search}
        placeholder={WORDS.searchPlaceholder}
        value={text}
        maxLength={100}
        className="sm:w-72"
        onChange={(event) => setText(event.target.value)}
      />
      {statusFilter}
    </div>
  );

  let body;
  if (view === "chart") body = <OrgChart status={status} />;
  else if (people.isPending) body = <Skeleton className="h-64" />;
  else if (people.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void people.refetch()} error={people.error} />;
  else if (rows.length === 0 && !filtering) body = <EmptyState bordered title={WORDS.noPeople} description={WORDS.noPeopleHint} action={hireButton || undefined} />;
  else
    body = (
      <DataGrid
        table={table}
        label={WORDS.people}
        toolbar={toolbar}
        search={false}
        viewOptions={false}
        empty={<EmptyState size="sm" title={WORDS.noMatch} description={WORDS.noMatchHint} />}
        countLabel={(n) => (people.hasNextPage ? WORDS.peopleShown(n) : WORDS.peopleCount(n))}
        onRowActivate={(row) => open(row.original)}
        renderCard={(row) => (
          <DataGridCard
            title={row.original.name}
            meta={
              <>
                {row.original.jobTitle && <span>{row.original.jobTitle}</span>}
                {row.original.staffNumber && <span>{row.original.staffNumber}</span>}
                <StatusBadge person={row.original} />
              </>
            }
            onActivate={() => open(row.original)}
          />
        )}
      />
    );

  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader title={WORDS.title} actions={actions} />
      <NoticesCard />
      {remindersShown && <RemindersCard />}
      {viewSwitch}
      {body}
      {view === "list" && people.hasNextPage && (
        <Button variant="outline" className="self-center" onClick={() => void people.fetchNextPage()} disabled={people.isFetchingNextPage}>
          {WORDS.showMore}
        </Button>
      )}
      <PeopleChecklists format={format} />
      {search.hire && hireGate === "ready" && <HireDialog onClose={() => setSearch({ ...search, hire: undefined })} onHired={(id) => void navigate({ to: "/people/$id", params: { id } })} />}
      {importing && <ImportDialog onClose={() => setImporting(false)} />}
    </section>
  );
}
