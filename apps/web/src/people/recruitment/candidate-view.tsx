// One candidate: who they are and where they stand, their CV, the interview scorecards
// with their average, the offer and the stage history, with the steps their stage allows
// (edit, move, attach a CV, delete their personal details now). A hired candidate leads
// to the employee they became; an erased one keeps only its stage and dates.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, buttonClass, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, GatedConfirmDialog, RetryAlert, Skeleton, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { CandidateDialog } from "./candidate-dialog";
import { MoveMenu } from "./move-menu";
import { OfferCard } from "./offer-card";
import { candidateQuery, openingQuery } from "./recruitment-reads";
import { attachCv, saveFileOf } from "./recruitment-files";
import { candidateActions } from "./recruitment-rules";
import type { Candidate, CandidateStage } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";
import { ScorecardsCard } from "./scorecards-card";

const STAGE_BADGE = { applied: "outline", shortlisted: "info", interview: "info", offer: "warning", hired: "success", rejected: "secondary" } as const satisfies Record<CandidateStage, string>;

export function StageBadge({ stage }: { stage: CandidateStage }) {
  return <Badge variant={STAGE_BADGE[stage]}>{W.stages[stage]}</Badge>;
}

export function CandidateView({ candidateId, openingId }: { candidateId: string; openingId: string }) {
  const format = usePeopleFormat();
  const read = useQuery(candidateQuery(candidateId));
  const opening = useQuery(openingQuery(openingId));
  if (read.isPending) return <Skeleton className="h-64" />;
  if (read.isError) return <RetryAlert title={W.loadFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const candidate = read.data;
  return (
    <div className="grid grid-cols-1 gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
      <div className="flex min-w-0 flex-col gap-4">
        <DetailsCard candidate={candidate} format={format} />
        {candidate.deletedOn === null && <ScorecardsCard candidate={candidate} format={format} />}
        {candidate.deletedOn === null && <OfferCard candidate={candidate} opening={opening.data} format={format} />}
      </div>
      <HistoryCard candidate={candidate} format={format} />
    </div>
  );
}

function DetailsCard({ candidate, format }: { candidate: Candidate; format: PeopleFormat }) {
  const [open, setOpen] = useState<"edit" | "delete" | null>(null);
  const allowed = {
    edit: useMethodsAllowed("saveCandidate"),
    cv: useMethodsAllowed("attachCandidateCv"),
    viewCv: useMethodsGranted("candidateCv"),
    delete: useMethodsAllowed("deleteCandidateData"),
  };
  const may = candidateActions(candidate);
  const { input } = candidate;
  const contacts = (
    [
      [W.email, input.email],
      [W.phone, input.phone],
      [W.source, input.source],
    ] as const
  ).filter((row): row is readonly [string, string] => !!row[1]);
  const standing = [
    W.applied(format.day(candidate.createdAt.slice(0, 10))),
    candidate.stage !== "applied" && W.stageSince(W.stages[candidate.stage], format.day(candidate.stageOn)),
  ].filter(Boolean);
  return (
    <Card data-slot="recruitment-candidate-details" role="region" aria-label={W.details}>
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          <span>{input.name}</span>
          <StageBadge stage={candidate.stage} />
        </CardTitle>
        <CardDescription>{standing.join(" · ")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {contacts.length > 0 && (
          <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
            {contacts.map(([label, value]) => (
              <div key={label} className="contents">
                <dt className="text-muted-foreground">{label}</dt>
                <dd className="break-words">{value}</dd>
              </div>
            ))}
          </dl>
        )}
        {input.notes && <p className="whitespace-pre-wrap">{input.notes}</p>}
        {candidate.rejectedOn && candidate.rejectionReason && <p>{W.rejected(format.day(candidate.rejectedOn), candidate.rejectionReason)}</p>}
        {candidate.retainUntil && candidate.deletedOn === null && <p className="text-muted-foreground">{W.keptUntil(format.day(candidate.retainUntil))}</p>}
        {candidate.deletedOn && <p className="text-muted-foreground">{W.deletedOn(format.day(candidate.deletedOn))}</p>}
        {candidate.employeeId && (
          <p className="flex flex-wrap items-center gap-2">
            <span>{W.becameEmployee}</span>
            <Link to="/people/$id" params={{ id: candidate.employeeId }} className={buttonClass("outline", "sm")}>
              {W.openEmployee}
            </Link>
          </p>
        )}
        {candidate.deletedOn === null && (
          <div className="flex flex-wrap items-center gap-2 text-muted-foreground">
            <span className="font-medium text-foreground">{W.cv}</span>
            {candidate.cvName ? (
              allowed.viewCv ? (
                <Button size="sm" variant="link" className="h-auto px-0" aria-label={W.viewCv(candidate.cvName)} onClick={saveFileOf(() => db.candidateCv(candidate.id))}>
                  {candidate.cvName}
                </Button>
              ) : (
                <span>{candidate.cvName}</span>
              )
            ) : (
              <span>{W.noCv}</span>
            )}
            {allowed.cv && may.cv && (
              <Button size="sm" variant="outline" onClick={() => void attachCv(candidate.id).catch(() => undefined)}>
                {candidate.cvName ? W.replaceCv : W.attachCv}
              </Button>
            )}
          </div>
        )}
        <div className="flex flex-wrap gap-2 border-t pt-3">
          <MoveMenu candidate={candidate} size="sm" />
          {allowed.edit && may.edit && candidate.stage !== "hired" && (
            <Button size="sm" variant="outline" onClick={() => setOpen("edit")}>
              {W.editCandidate}
            </Button>
          )}
          {allowed.delete && may.deleteData && (
            <Button size="sm" variant="ghost" onClick={() => setOpen("delete")}>
              {W.deleteData}
            </Button>
          )}
        </div>
      </CardContent>
      {open === "edit" && <CandidateDialog openingId={input.openingId} candidate={candidate} onClose={() => setOpen(null)} />}
      <GatedConfirmDialog
        open={open === "delete"}
        onOpenChange={(next) => !next && setOpen(null)}
        method="deleteCandidateData"
        title={W.deleteTitle(input.name)}
        description={W.deleteHint}
        confirmLabel={W.deleteData}
        cancelLabel={W.keepData}
        destructive
        onConfirm={async () => {
          await attempt(() => db.deleteCandidateData(candidate.id));
          toast.success(W.deleted);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}

function HistoryCard({ candidate, format }: { candidate: Candidate; format: PeopleFormat }) {
  return (
    <Card size="sm" role="region" aria-label={W.history} className="self-start">
      <CardHeader>
        <CardTitle>{W.history}</CardTitle>
      </CardHeader>
      <CardContent>
        <ol className="flex flex-col gap-2 text-sm">
          {candidate.history.map((move, index) => (
            <li key={index} className="flex flex-col">
              <span className="font-medium">{W.stages[move.stage]}</span>
              <span className="text-muted-foreground">{[format.day(move.onDate), move.actorName].filter(Boolean).join(" · ")}</span>
            </li>
          ))}
        </ol>
      </CardContent>
    </Card>
  );
}
