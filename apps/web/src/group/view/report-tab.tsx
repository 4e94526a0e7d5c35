// The reports tab: the period, what each sister company's books gave, the
// consolidated report of the chosen view, and locking or unlocking the period.
import type { ReactNode } from "react";
import { Alert, AlertDescription, AlertTitle, Badge, Button, Card, CardContent, formatDayText, makeMoney, Spinner, ToggleGroup, type PeriodValue } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { useGather } from "../gather/use-gather";
import { businessListNow, groupSentence, useBusinessList } from "../group-reads";
import type { GroupView } from "../group-types";
import { GROUP_WORDS } from "../group-words";
import { LockBar } from "../lock/lock-bar";
import { lockAction, lockBadge } from "../lock/lock-rules";
import { REPORT_VIEWS, type ReportView } from "./report-rules";
import { ReportTables } from "./report-tables";

export interface ReportTabProps {
  view: GroupView;
  period: PeriodValue;
  shown: ReportView;
  onShow: (view: ReportView) => void;
  onMatch: () => void;
  picker: ReactNode;
  locale: string;
}

export function ReportTab({ view, period, shown, onShow, onMatch, picker, locale }: ReportTabProps) {
  const frame = useFrame();
  const businesses = useBusinessList();
  const gathered = useGather(view, businesses, period.from, period.to);
  const money = makeMoney(view.currency, locale);
  const report = gathered.report;
  const locked = report?.locked ?? gathered.locked;
  const sistersBusy = gathered.sisters.some((sister) => sister.reading);
  const sistersProblem = gathered.sisters.some((sister) => sister.problem !== null);
  const action = lockAction({ mayLock: frame.offers("lockGroupPeriod"), locked: !!gathered.locked, hasResult: !!report, sistersBusy, sistersProblem });
  const unmapped = report?.consolidation.unmapped.length ?? 0;

  return (
    <div className="flex flex-col gap-4" data-slot="group-reports">
      <div className="flex flex-col gap-3 md:flex-row md:items-center md:justify-between">
        {picker}
        <div className="flex flex-wrap items-center gap-2">
          {locked && (
            <Badge variant="info" data-slot="lock-badge">
              {lockBadge(locked, (day) => formatDayText(day, locale))}
            </Badge>
          )}
          <LockBar
            action={action}
            from={period.from}
            to={period.to}
            businesses={businessListNow}
          />
        </div>
      </div>

      {gathered.sisters.map((sister) =>
        sister.reading ? (
          <p key={sister.entity.id} className="flex items-center gap-2 text-sm text-muted-foreground" data-slot="sister-reading">
            <Spinner decorative /> {GROUP_WORDS.reading(sister.entity.name)}
          </p>
        ) : sister.problem ? (
          <Alert key={sister.entity.id} variant="warning" data-slot="sister-problem">
            <AlertDescription className="flex flex-wrap items-center justify-between gap-2">
              <span>{sister.problem}</span>
              {sister.retry && (
                <Button size="sm" variant="outline" onClick={sister.retry}>
                  {GROUP_WORDS.tryAgain}
                </Button>
              )}
            </AlertDescription>
          </Alert>
        ) : null,
      )}

      {gathered.combining && (
        <p className="flex items-center gap-2 text-sm text-muted-foreground" data-slot="combining">
          <Spinner decorative /> {GROUP_WORDS.combining}
        </p>
      )}
      {gathered.failure !== null && (
        <Alert variant="destructive" data-slot="group-refusal">
          <AlertDescription>{groupSentence(gathered.failure)}</AlertDescription>
        </Alert>
      )}
      {report && unmapped > 0 && (
        <Alert variant="warning" data-slot="unmapped">
          <AlertTitle>{GROUP_WORDS.unmappedCount(unmapped)}</AlertTitle>
          <AlertDescription className="flex flex-wrap items-center justify-between gap-2">
            <span>{GROUP_WORDS.unmappedHelp}</span>
            <Button size="sm" variant="outline" onClick={onMatch}>
              {GROUP_WORDS.matchAccounts}
            </Button>
          </AlertDescription>
        </Alert>
      )}

      {report && (
        <>
          <div className="-mx-1 overflow-x-auto px-1">
            <ToggleGroup
              aria-label="Report"
              variant="segmented"
              size="sm"
              items={REPORT_VIEWS.map((value) => ({ value, label: GROUP_WORDS.views[value] }))}
              value={[shown]}
              onValueChange={(next) => next[0] && onShow(next[0] as ReportView)}
            />
          </div>
          <Card>
            <CardContent>
              <ReportTables consolidation={report.consolidation} shown={shown} money={money} />
            </CardContent>
          </Card>
        </>
      )}
    </div>
  );
}
