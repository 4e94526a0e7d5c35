// The candidate's interview scorecards, in the order the interviews happened: who scored,
// when, the verdict, each criterion's score and the card's own average, under the average
// of every score together. Scoring an interview, or changing a card, while the candidate
// is still in the running.
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, useMethodsAllowed } from "@/kit";
import type { PeopleFormat } from "../people-format";
import { candidateActions, scoreText } from "./recruitment-rules";
import type { Candidate, Recommendation, Scorecard } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";
import { ScorecardDialog } from "./scorecard-dialog";

const VERDICT_BADGE = { strong_yes: "success", yes: "success", no: "warning", strong_no: "destructive" } as const satisfies Record<Recommendation, string>;

export function ScorecardsCard({ candidate, format }: { candidate: Candidate; format: PeopleFormat }) {
  const canScore = useMethodsAllowed("saveScorecard") && candidateActions(candidate).score;
  const [editing, setEditing] = useState<Scorecard | "new" | null>(null);
  return (
    <Card size="sm" role="region" aria-label={W.scorecards}>
      <CardHeader>
        <CardTitle>{W.scorecards}</CardTitle>
        {candidate.averageTenths !== null && (
          <CardDescription>
            {W.averageScore} <span data-slot="candidate-average" className="font-medium tabular-nums text-foreground">{scoreText(candidate.averageTenths)}</span>
          </CardDescription>
        )}
        {canScore && (
          <CardAction>
            <Button size="sm" variant="outline" onClick={() => setEditing("new")}>
              {W.addScorecard}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent>
        {candidate.scorecards.length === 0 ? (
          <EmptyState size="sm" title={W.noScorecards} description={W.noScorecardsHint} />
        ) : (
          <ul className="flex flex-col divide-y text-sm">
            {candidate.scorecards.map((card) => {
              const title = W.scorecardTitle(card.input.interviewer, format.day(card.input.interviewOn));
              return (
                <li key={card.id} aria-label={title} className="flex flex-col gap-1 py-2">
                  <span className="flex flex-wrap items-center justify-between gap-2">
                    <span className="font-medium">{title}</span>
                    <span className="flex items-center gap-2">
                      <span className="tabular-nums">{scoreText(card.averageTenths)}</span>
                      <Badge variant={VERDICT_BADGE[card.input.recommendation]}>{W.recommendations[card.input.recommendation]}</Badge>
                      {canScore && (
                        <Button size="xs" variant="ghost" aria-label={`${W.edit} ${title}`} onClick={() => setEditing(card)}>
                          {W.edit}
                        </Button>
                      )}
                    </span>
                  </span>
                  <span className="text-muted-foreground">{card.input.scores.map((s) => W.scoreLine(s.criterion, s.score)).join(" · ")}</span>
                  {card.input.notes && <span className="whitespace-pre-wrap">{card.input.notes}</span>}
                </li>
              );
            })}
          </ul>
        )}
      </CardContent>
      {editing && <ScorecardDialog candidateId={candidate.id} scorecard={editing === "new" ? undefined : editing} format={format} onClose={() => setEditing(null)} />}
    </Card>
  );
}
