// The end of the flow: what the import added, what waits for the user, and the way on.
import { Link } from "@tanstack/react-router";
import type { ImportStatementResult } from "@/bank/import/result";
import { Figure } from "@/bank/import/screen-parts";
import { Alert, AlertDescription, Button, buttonClass, Card, CardContent, CardHeader, CardTitle, cn } from "@/kit";
import { ANOTHER, DONE_TITLE, GO_TO_REVIEW, MONTHLY_DONE_TITLE, NOTHING_NEW, SEE_MONEY } from "./texts";

/** The rows added that neither the sheet's categories nor the rules placed. */
export const needYou = (result: ImportStatementResult) => Math.max(0, result.added - result.preCategorised - result.autoCategorised);

const count = (value: number) => value.toLocaleString("en");

export function DoneStep({ result, onAgain }: { result: ImportStatementResult; onAgain: () => void }) {
  const waiting = needYou(result);
  const figures: [string, number, boolean][] = [
    ["imported", result.added, false],
    ["with your categories", result.preCategorised, false],
    ["auto-categorised", result.autoCategorised, false],
    ["need you", waiting, waiting > 0],
    ["already imported", result.duplicates, false],
    ["before your books start", result.beforeStart, false],
  ];
  const link = waiting > 0 ? { to: "/money/review", label: `Review ${count(waiting)}` } : result.added > 0 ? { to: "/money/review", label: GO_TO_REVIEW } : { to: "/money", label: SEE_MONEY };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{DONE_TITLE}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {result.added === 0 && (
          <Alert variant="info">
            <AlertDescription>{NOTHING_NEW}</AlertDescription>
          </Alert>
        )}
        <dl className="grid grid-cols-2 gap-3 sm:grid-cols-3" data-slot="sheet-result">
          {figures.map(([label, value, marked]) => (
            <div key={label} className={cn(marked && "rounded-lg bg-amber-50 ring-2 ring-amber-300")}>
              <Figure label={label} value={count(value)} />
            </div>
          ))}
        </dl>
        <div className="flex flex-wrap gap-2">
          <Link to={link.to as never} className={buttonClass()}>
            {link.label}
          </Link>
          <Button type="button" variant="outline" onClick={onAgain}>
            {ANOTHER}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

export function MonthlyDoneStep({ added, already, onAgain }: { added: number; already: number; onAgain: () => void }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{MONTHLY_DONE_TITLE}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <dl className="grid grid-cols-2 gap-3" data-slot="sheet-result">
          <Figure label="months added" value={count(added)} />
          <Figure label="months already here" value={count(already)} />
        </dl>
        <div>
          <Button type="button" variant="outline" onClick={onAgain}>
            {ANOTHER}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
