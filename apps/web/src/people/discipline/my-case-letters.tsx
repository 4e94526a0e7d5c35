// The employee's case letters on /me: the steps HR shared with them, one letter per case,
// each with its PDF. Notes and witness statements never come this far. Someone with no
// case sees nothing of it.
import { useQuery } from "@tanstack/react-query";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, RetryAlert, Skeleton, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { saveQuietly } from "../me/me-files";
import { usePeopleFormat } from "../people-format";
import { myCaseLettersQuery } from "./case-reads";
import { lettersOf } from "./case-rules";
import { CASE_WORDS as W } from "./case-words";
import { StepBody } from "./step-body";

function Letters({ letters }: { letters: ReturnType<typeof lettersOf> }) {
  const format = usePeopleFormat();
  const canOpen = useMethodsAllowed("myCaseLetterPdf");
  return (
    <ul className="flex flex-col divide-y" aria-label={W.myLetters}>
      {letters.map(({ caseId, steps }) => {
        const matter = W.matterOf(format.day(steps[0]!.onDate));
        return (
          <li key={caseId} className="flex flex-col gap-2 py-3 sm:flex-row sm:items-start sm:justify-between" data-slot="my-case-letter" aria-label={matter}>
            <div className="flex min-w-0 flex-col gap-2">
              <h3 className="text-sm font-medium text-muted-foreground">{matter}</h3>
              <ol className="flex flex-col gap-2">
                {steps.map((step, index) => (
                  <li key={index} className="flex flex-col gap-0.5 text-sm">
                    <span>
                      <span className="font-medium">{W.steps[step.kind]}</span> <span className="text-muted-foreground">{format.day(step.onDate)}</span>
                    </span>
                    <StepBody data={step.data} />
                  </li>
                ))}
              </ol>
            </div>
            {canOpen && (
              <Button size="sm" variant="outline" className="self-start" aria-label={W.myLetterPdf(matter)} onClick={saveQuietly(() => db.myCaseLetterPdf(caseId))}>
                {W.pdf}
              </Button>
            )}
          </li>
        );
      })}
    </ul>
  );
}

function LettersRead() {
  const read = useQuery(myCaseLettersQuery);
  if (read.isPending) return <Skeleton className="h-20" />;
  const letters = lettersOf(read.data ?? []);
  if (read.isSuccess && letters.length === 0) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{W.myLetters}</CardTitle>
        <CardDescription>{W.myLettersHint}</CardDescription>
      </CardHeader>
      <CardContent>{read.isError ? <RetryAlert title={W.myLettersFailed} onRetry={() => void read.refetch()} error={read.error} /> : <Letters letters={letters} />}</CardContent>
    </Card>
  );
}

/** Shown only where the engine serves the employee's case letters. */
export function MyCaseLettersCard() {
  return useMethodsGranted("myCaseLetters") ? <LettersRead /> : null;
}
