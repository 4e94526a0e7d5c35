// The rules the recruitment screens follow before asking the engine: which steps an
// opening and a candidate offer in their state, the order of a stage's candidates, and
// the score shown from its tenths.
import type { Candidate, CandidateStage, JobOpening } from "./recruitment-types";

/** An average in tenths as shown: one decimal. */
export const scoreText = (tenths: number) => (tenths / 10).toFixed(1);

export function openingActions(opening: Pick<JobOpening, "status" | "hired" | "input">) {
  const changeable = opening.status === "draft" || opening.status === "rejected";
  return {
    edit: changeable,
    submit: changeable,
    close: opening.status !== "closed" && opening.status !== "filled",
    addCandidate: opening.status === "open",
    hire: opening.status === "open" && opening.hired < opening.input.headcount,
  };
}

/** The stages a candidate may be moved to by hand: never to offer or hired, nor where it stands. */
const HAND_STAGES: readonly CandidateStage[] = ["applied", "shortlisted", "interview", "rejected"];

export function candidateActions(candidate: Pick<Candidate, "stage" | "deletedOn" | "offer">) {
  const live = candidate.deletedOn === null;
  const hired = candidate.stage === "hired";
  const running = live && !hired && candidate.stage !== "rejected";
  const offer = candidate.offer?.status ?? null;
  return {
    moves: live && !hired ? HAND_STAGES.filter((stage) => stage !== candidate.stage) : [],
    edit: live,
    cv: live && !hired,
    score: running,
    writeOffer: running && offer !== "accepted",
    send: running && offer === "draft",
    answer: live && offer === "sent",
    hire: running && offer === "accepted",
    deleteData: live && !hired,
  };
}

/** The candidates of one stage, oldest stage change first so the longest waiting lead. */
export function inStage(candidates: readonly Candidate[], stage: CandidateStage): Candidate[] {
  return candidates.filter((candidate) => candidate.stage === stage).sort((a, b) => a.stageOn.localeCompare(b.stageOn) || a.input.name.localeCompare(b.input.name));
}
