// Moving a candidate by hand along the pipeline: to applied, shortlisted or interview at
// once, or rejected with the reason asked first. The offer and hired stages are reached
// by sending the offer and by the hire, never from here.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, NoteDialog, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { attempt } from "../people-write";
import { settingsQuery } from "./recruitment-reads";
import { candidateActions } from "./recruitment-rules";
import type { Candidate, CandidateStage } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

export function MoveMenu({ candidate, size = "xs" }: { candidate: Candidate; size?: "xs" | "sm" }) {
  const allowed = useMethodsAllowed("moveCandidate");
  const [rejecting, setRejecting] = useState(false);
  const readsSettings = useMethodsGranted("recruitmentSettings");
  const retention = useQuery({ ...settingsQuery, enabled: rejecting && readsSettings });
  const moves = candidateActions(candidate).moves;
  if (!allowed || moves.length === 0) return null;
  const name = candidate.input.name;
  const move = async (stage: CandidateStage, note = "") => {
    await attempt(() => db.moveCandidate({ id: candidate.id, stage, note }));
    toast.success(W.moved(name, W.stages[stage]));
    void invalidateBooks();
  };
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger>
          <Button size={size} variant="outline" aria-label={W.moveMenu(name)}>
            {W.moveTo}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent aria-label={W.moveMenu(name)}>
          {moves.map((stage) => (
            <DropdownMenuItem key={stage} destructive={stage === "rejected"} onSelect={() => (stage === "rejected" ? setRejecting(true) : void move(stage).catch(() => undefined))}>
              {W.stages[stage]}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <NoteDialog
        open={rejecting}
        onOpenChange={setRejecting}
        method="moveCandidate"
        title={W.rejectTitle(name)}
        description={retention.data ? W.rejectHint(retention.data.retentionMonths) : undefined}
        label={W.rejectReason}
        needNote={W.needReason}
        destructive
        confirmLabel={W.reject}
        onConfirm={(note) => move("rejected", note)}
      />
    </>
  );
}
