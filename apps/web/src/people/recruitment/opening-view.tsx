// One opening: its status, places, budget and closing day, the steps its status allows
// (edit, send for approval, close, add a candidate) and its pipeline board.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, GatedConfirmDialog, NoteDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { CandidateDialog } from "./candidate-dialog";
import { OpeningDialog } from "./opening-dialog";
import { openingFacts, OpeningStatusBadge } from "./opening-status";
import { PipelineBoard } from "./pipeline-board";
import { openingQuery } from "./recruitment-reads";
import { openingActions } from "./recruitment-rules";
import type { JobOpening } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

type Open = "edit" | "submit" | "close" | "candidate" | null;

export function OpeningView({ openingId, onCandidate }: { openingId: string; onCandidate: (id: string) => void }) {
  const format = usePeopleFormat();
  const read = useQuery(openingQuery(openingId));
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    edit: useMethodsAllowed("saveJobOpening"),
    submit: useMethodsAllowed("submitJobOpening"),
    close: useMethodsAllowed("closeJobOpening"),
    candidate: useMethodsAllowed("saveCandidate"),
  };
  if (read.isPending) return <Skeleton className="h-64" />;
  if (read.isError) return <RetryAlert title={W.loadFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const opening = read.data;
  const may = openingActions(opening);
  const close = () => setOpen(null);
  return (
    <>
      <Card data-slot="recruitment-opening" role="region" aria-label={opening.input.title}>
        <CardHeader>
          <CardTitle className="flex flex-wrap items-center gap-2">
            <span>{opening.input.title}</span>
            <OpeningStatusBadge status={opening.status} />
          </CardTitle>
          <CardDescription className="flex flex-col gap-1">
            <span>{openingFacts(opening, format)}</span>
            {opening.status === "closed" && opening.closeNote && <span>{W.closeNoteShown(opening.closeNote)}</span>}
          </CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3 text-sm">
          {opening.input.description && <p className="whitespace-pre-wrap">{opening.input.description}</p>}
          <div className="flex flex-wrap gap-2">
            {allowed.candidate && may.addCandidate && <Button onClick={() => setOpen("candidate")}>{W.addCandidate}</Button>}
            {allowed.submit && may.submit && <Button onClick={() => setOpen("submit")}>{W.submit}</Button>}
            {allowed.edit && may.edit && (
              <Button variant="outline" onClick={() => setOpen("edit")}>
                {W.editOpening}
              </Button>
            )}
            {allowed.close && may.close && (
              <Button variant="ghost" onClick={() => setOpen("close")}>
                {W.closeOpening}
              </Button>
            )}
          </div>
          {!may.addCandidate && opening.status !== "closed" && opening.status !== "filled" && <p className="text-muted-foreground">{W.addWhenOpen}</p>}
        </CardContent>
      </Card>
      <PipelineBoard opening={opening} onCandidate={onCandidate} />
      {open === "edit" && <OpeningDialog opening={opening} format={format} onClose={close} />}
      {open === "candidate" && <CandidateDialog openingId={opening.id} onClose={close} />}
      <SubmitDialog opening={opening} open={open === "submit"} onClose={close} />
      <NoteDialog
        open={open === "close"}
        onOpenChange={(next) => !next && close()}
        method="closeJobOpening"
        title={W.closeTitle(opening.input.title)}
        description={W.closeHint}
        confirmLabel={W.closeOpening}
        cancelLabel={W.keepOpen}
        label={W.closeNote}
        noteOptional
        destructive
        onConfirm={async (note) => {
          await attempt(() => db.closeJobOpening({ id: opening.id, note }));
          toast.success(W.closed);
          void invalidateBooks();
        }}
      />
    </>
  );
}

function SubmitDialog({ opening, open, onClose }: { opening: JobOpening; open: boolean; onClose: () => void }) {
  return (
    <GatedConfirmDialog
      open={open}
      onOpenChange={(next) => !next && onClose()}
      method="submitJobOpening"
      title={W.submitTitle(opening.input.title)}
      description={W.submitHint}
      confirmLabel={W.submit}
      onConfirm={async () => {
        const sent = (await attempt(() => db.submitJobOpening(opening.id))) as JobOpening;
        toast.success(sent.status === "open" ? W.opened : W.submitted);
        void invalidateBooks();
      }}
    />
  );
}
