// The head figures of health and safety, each opening the tab it counts: open incidents
// and the notices to the safety and health officer that are due, open and overdue
// actions, checklists due for inspection and the committee's next meeting.
import { useQuery } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { Alert, AlertDescription, RetryAlert, Skeleton, StatCard } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { overviewQuery } from "./safety-reads";
import { SAFETY_WORDS as W, type SafetyTab } from "./safety-words";

export function OverviewTab({ onTab }: { onTab: (tab: SafetyTab) => void }) {
  const format = usePeopleFormat();
  const overview = useQuery(overviewQuery);
  if (overview.isPending) return <Skeleton className="h-32" />;
  if (overview.isError) return <RetryAlert title={W.loadFailed} onRetry={() => void overview.refetch()} error={overview.error} />;
  const figures = overview.data;
  const tile = (tab: SafetyTab, label: string, value: ReactNode, description?: string) => (
    <button type="button" className="rounded-xl text-left focus-visible:ring-2 focus-visible:ring-ring" aria-label={`${label}: ${value}`} onClick={() => onTab(tab)}>
      <StatCard label={label} value={value} description={description} className="h-full" />
    </button>
  );
  return (
    <div className="flex flex-col gap-4" role="region" aria-label={W.tabs.overview}>
      {figures.committeeNeeded && (
        <Alert variant="warning">
          <AlertDescription>{W.committeeNeeded}</AlertDescription>
        </Alert>
      )}
      <div className="grid grid-cols-2 gap-3 md:grid-cols-3">
        {tile("incidents", W.openIncidents, figures.openIncidents)}
        {tile("incidents", W.noticesDue, figures.noticesDue, W.noticesDueHint)}
        {tile("actions", W.openActions, figures.openActions, figures.overdueActions > 0 ? W.overdue(figures.overdueActions) : undefined)}
        {tile("inspections", W.inspectionsDue, figures.inspectionsDue)}
        {tile("committee", W.nextMeeting, figures.nextMeetingDue ? format.day(figures.nextMeetingDue) : W.noMeetingDue)}
      </div>
    </div>
  );
}
