// HR's review cycles: the list, newest period first, each with its progress; a cycle
// opened in its place with its reviews; and a review opened from its cycle. A new cycle
// leads straight to itself.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, Card, CardContent, EmptyState, OfflineReason, RetryAlert, Skeleton, useWriteGate } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat } from "../people-format";
import { CycleFacts } from "./cycle-facts";
import { CycleView } from "./cycle-view";
import { CycleDialog } from "./perf-dialogs";
import { cycleQuery, cyclesQuery } from "./perf-reads";
import type { PerfCycle } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";
import { ReviewView } from "./review-view";

interface PerformanceSearch {
  cycle?: string;
  review?: string;
}

function CycleRow({ cycle, onOpen }: { cycle: PerfCycle; onOpen: () => void }) {
  const format = usePeopleFormat();
  return (
    <li data-slot="perf-cycle-row" aria-label={cycle.name}>
      <button type="button" onClick={onOpen} className="flex w-full flex-col gap-2 py-3 text-left hover:bg-accent/40 sm:px-2">
        <span className="flex flex-wrap items-center justify-between gap-2">
          <span className="font-medium">{cycle.name}</span>
          <Badge variant={cycle.status === "open" ? "success" : cycle.status === "draft" ? "outline" : "secondary"}>{W.cycleStatuses[cycle.status]}</Badge>
        </span>
        <span className="text-sm text-muted-foreground">{W.period(format.day(cycle.periodStart), format.day(cycle.periodEnd))}</span>
        <CycleFacts progress={cycle.progress} />
      </button>
    </li>
  );
}

function Breadcrumb({ search }: { search: PerformanceSearch }) {
  const cycle = useQuery({ ...cycleQuery(search.cycle ?? ""), enabled: !!search.cycle && !!search.review });
  const link = "underline-offset-2 hover:underline";
  if (search.review && search.cycle)
    return (
      <Link to="/people/performance" search={{ cycle: search.cycle } as never} className={link}>
        {W.backToCycle(cycle.data?.name ?? W.cycleTitle)}
      </Link>
    );
  if (search.cycle)
    return (
      <Link to="/people/performance" className={link}>
        {W.allCycles}
      </Link>
    );
  return (
    <Link to="/people" className={link}>
      {W.backToPeople}
    </Link>
  );
}

export function PerformancePage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as PerformanceSearch;
  const cycles = useQuery(cyclesQuery);
  const newGate = useWriteGate(["savePerfCycle"]);
  const [creating, setCreating] = useState(false);
  const setSearch = (next: PerformanceSearch) => void navigate({ to: "/people/performance", search: next as never });
  const off = frame.modulesReady && !moduleOn(frame.gate, "performance");

  const newButton = newGate !== "hidden" && (
    <OfflineReason gate={newGate}>
      <Button disabled={newGate !== "ready"} onClick={() => setCreating(true)}>
        {W.newCycle}
      </Button>
    </OfflineReason>
  );

  let body;
  if (off) body = <EmptyState bordered title={W.moduleOff} description={W.moduleOffHint} />;
  else if (search.review) body = <ReviewView reviewId={search.review} />;
  else if (search.cycle) body = <CycleView cycleId={search.cycle} onReview={(review) => setSearch({ ...search, review })} />;
  else if (cycles.isPending) body = <Skeleton className="h-48" />;
  else if (cycles.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void cycles.refetch()} error={cycles.error} />;
  else if (cycles.data.length === 0) body = <EmptyState bordered title={W.none} description={W.noneHint} action={newButton || undefined} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="flex flex-col divide-y" aria-label={W.cycles}>
            {cycles.data.map((cycle) => (
              <CycleRow key={cycle.id} cycle={cycle} onOpen={() => setSearch({ cycle: cycle.id })} />
            ))}
          </ul>
        </CardContent>
      </Card>
    );

  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={W.title} breadcrumb={<Breadcrumb search={search} />} description={off ? undefined : W.intro} actions={!off && !search.cycle && !search.review && newButton} />
      {body}
      {creating && <CycleDialog cycle={null} onClose={() => setCreating(false)} onSaved={(id) => setSearch({ cycle: id })} />}
    </section>
  );
}
