// The pipeline of one opening: a column per stage in their fixed order with the stage's
// count, and in it the candidates, longest waiting first, each with its latest move, score
// and offer, opened from its name and moved from its menu. The columns stack on a phone.
import { useQuery } from "@tanstack/react-query";
import { Badge, Card, CardContent, CardHeader, CardTitle, RetryAlert, Skeleton } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { MoveMenu } from "./move-menu";
import { candidatesQuery } from "./recruitment-reads";
import { inStage, scoreText } from "./recruitment-rules";
import { STAGES, type Candidate, type CandidateStage, type JobOpening } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

function CandidateCard({ candidate, onOpen }: { candidate: Candidate; onOpen: () => void }) {
  const format = usePeopleFormat();
  const facts = [W.since(format.day(candidate.stageOn)), candidate.averageTenths !== null && W.averageOf(scoreText(candidate.averageTenths))].filter(Boolean).join(" · ");
  return (
    <li aria-label={candidate.input.name} data-slot="recruitment-candidate" className="flex flex-col gap-1 rounded-md border bg-background p-2">
      <button type="button" onClick={onOpen} className="text-left font-medium underline-offset-2 hover:underline">
        {candidate.input.name}
      </button>
      <span className="text-xs text-muted-foreground">{facts}</span>
      <span className="flex flex-wrap items-center justify-between gap-1">
        {candidate.offer ? <Badge variant={candidate.offer.status === "accepted" ? "success" : "outline"}>{W.offerState(W.offerStatus[candidate.offer.status])}</Badge> : <span />}
        <MoveMenu candidate={candidate} />
      </span>
    </li>
  );
}

function StageColumn({ stage, count, candidates, onCandidate }: { stage: CandidateStage; count: number; candidates: Candidate[]; onCandidate: (id: string) => void }) {
  return (
    <section aria-label={W.stages[stage]} className="flex min-w-0 flex-col gap-2 rounded-lg bg-muted/50 p-2">
      <h3 className="flex items-center justify-between px-1 text-sm font-medium">
        <span>{W.stages[stage]}</span>
        <span className="tabular-nums text-muted-foreground" data-slot="stage-count">
          {count}
        </span>
      </h3>
      {candidates.length === 0 ? (
        <p className="px-1 pb-1 text-xs text-muted-foreground">{W.noCandidates}</p>
      ) : (
        <ul className="flex flex-col gap-2 text-sm">
          {candidates.map((candidate) => (
            <CandidateCard key={candidate.id} candidate={candidate} onOpen={() => onCandidate(candidate.id)} />
          ))}
        </ul>
      )}
    </section>
  );
}

export function PipelineBoard({ opening, onCandidate }: { opening: JobOpening; onCandidate: (id: string) => void }) {
  const candidates = useQuery(candidatesQuery(opening.id));
  let body;
  if (candidates.isPending) body = <Skeleton className="h-40" />;
  else if (candidates.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void candidates.refetch()} error={candidates.error} />;
  else
    body = (
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-6">
        {STAGES.map((stage) => (
          <StageColumn
            key={stage}
            stage={stage}
            count={opening.pipeline.find((entry) => entry.stage === stage)?.count ?? 0}
            candidates={inStage(candidates.data, stage)}
            onCandidate={onCandidate}
          />
        ))}
      </div>
    );
  return (
    <Card size="sm" role="region" aria-label={W.pipeline}>
      <CardHeader>
        <CardTitle>{W.pipeline}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
