// What the engine kept: the counts, the balance check, the overlap and the start date.
import { useState } from "react";
import { Link } from "@tanstack/react-router";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, buttonClass, Card, CardContent, CardDescription, CardHeader, CardTitle, useLinkShown } from "@/kit";
import { balanceCheck, beforeStartText, combineResults, importedText, moveStartLabel, nothingNew, overlapText, resultCounts, unreadableText, type ImportStatementResult, type StoredStatement } from "./result";
import { countText, skippedReasons, summarise } from "./summary";
import { BALANCES_MISSING, NOTHING_NEW, REVIEW_NOT_OPEN, START_MOVED_NOTE } from "./texts";
import { messageOf, Figure, unpostedFor, type Stage } from "./screen-parts";

const REVIEW_PATH = "/money/review";
const SKIPPED_SHOWN = 10;

export function ResultStep({
  stage,
  startDate,
  money,
  day,
  onAgain,
  onMoved,
}: {
  stage: Extract<Stage, { at: "result" }>;
  startDate: string | null;
  money: (minor: number) => string;
  day: (date: string) => string;
  onAgain: () => void;
  onMoved: (result: ImportStatementResult, unposted: number, added: number) => void;
}) {
  const { result, done, unposted } = stage;
  const summary = summarise(done.result);
  const [hidden, setHidden] = useState(false);
  const [moving, setMoving] = useState(false);
  const [moveError, setMoveError] = useState<string | null>(null);
  const counts = resultCounts(summary.found, summary.skipped, result);
  const beforeStart = hidden ? null : beforeStartText(result.beforeStart, startDate, result.from, day);
  const overlap = overlapText(result, day);
  const imported = importedText(result.added);
  const unreadable = unreadableText(summary.unreadable);
  const reviewOpen = useLinkShown()(REVIEW_PATH);
  const check = balanceCheck(result, unposted, money, reviewOpen);
  const skipped = skippedReasons(done.result);

  const moveStart = async () => {
    if (!result.from) return;
    setMoving(true);
    setMoveError(null);
    try {
      await db.updateCompany({ startDate: result.from });
      const stored = ((await db.listStatements(stage.accountId)) as StoredStatement[]).find((statement) => statement.id === result.statementId);
      if (!stored) throw new Error("Statement not found");
      const second = (await db.importStatement({
        lines: stage.args.lines,
        moneyAccountId: stage.accountId,
        sourceFileName: stored.sourceFileName,
        sourceHash: stored.sourceHash,
        periodStart: stored.periodStart,
        periodEnd: stored.periodEnd,
        openingBalance: stored.openingBalance,
        closingBalance: stored.closingBalance,
        balanceNote: START_MOVED_NOTE,
      })) as ImportStatementResult;
      const combined = combineResults(result, second);
      const nextUnposted = await unpostedFor(stage.accountId, combined.to).catch(() => unposted);
      onMoved(combined, nextUnposted, second.added);
    } catch (error) {
      setMoveError(messageOf(error));
    } finally {
      setMoving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{imported ?? (nothingNew(result) ? "Nothing new" : "Statement read")}</CardTitle>
        <CardDescription>{stage.file.name}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4" data-testid="import-result">
        {nothingNew(result) && (
          <Alert variant="info">
            <AlertDescription>{NOTHING_NEW}</AlertDescription>
          </Alert>
        )}
        <dl className="grid grid-cols-2 gap-3 text-sm sm:grid-cols-3">
          {counts.map((row) => (
            <Figure key={row.label} label={row.label} value={countText(row.count)} />
          ))}
        </dl>
        {skipped.length > 0 && (
          <ul className="list-disc pl-5 text-sm text-muted-foreground" data-testid="skipped-reasons">
            {skipped.slice(0, SKIPPED_SHOWN).map((reason, at) => (
              <li key={at}>{reason}</li>
            ))}
            {skipped.length > SKIPPED_SHOWN && <li>and {skipped.length - SKIPPED_SHOWN} more</li>}
          </ul>
        )}
        {unreadable && <p className="text-sm text-muted-foreground">{unreadable}</p>}
        {check.length > 0 && (
          <p className="text-sm" data-testid="balance-check">
            {check.join(" ")}
          </p>
        )}
        {result.continuityWarning && (
          <Alert variant="warning">
            <AlertDescription>{result.continuityWarning}</AlertDescription>
          </Alert>
        )}
        {overlap && <p className="text-sm text-muted-foreground">{overlap}</p>}
        {summary.balanceWarnings > 0 && (
          <Alert variant="warning">
            <AlertDescription>{BALANCES_MISSING}</AlertDescription>
          </Alert>
        )}
        {beforeStart && result.from && (
          <Alert variant="info">
            <AlertDescription className="flex flex-col gap-2">
              <span>{beforeStart}</span>
              <span className="flex flex-wrap gap-2">
                <Button type="button" size="sm" onClick={() => void moveStart()} disabled={moving}>
                  {moveStartLabel(result.from, day)}
                </Button>
                <Button type="button" size="sm" variant="outline" onClick={() => setHidden(true)} disabled={moving}>
                  Keep them out
                </Button>
              </span>
              {moveError && <span className="text-destructive">{moveError}</span>}
            </AlertDescription>
          </Alert>
        )}
        {!reviewOpen && result.added > 0 && (
          <Alert variant="info">
            <AlertDescription data-testid="review-not-open">{REVIEW_NOT_OPEN}</AlertDescription>
          </Alert>
        )}
        <div className="flex gap-2">
          {reviewOpen && (
            <Link to={REVIEW_PATH} className={buttonClass()}>
              To review
            </Link>
          )}
          <Button type="button" variant="outline" onClick={onAgain}>
            Import another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

