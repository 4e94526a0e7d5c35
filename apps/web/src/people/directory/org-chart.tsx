// Who reports to whom, as the engine lays the chart out for the directory's status: each
// manager with the people under them, indented, every name opening the person's profile.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { Card, CardContent, EmptyState, RetryAlert, Skeleton } from "@/kit";
import { orgChartQuery, type DirectoryStatus } from "../people-reads";
import { WORDS } from "../people-words";
import { chartRows } from "./org-chart-rules";

export function OrgChart({ status }: { status: DirectoryStatus }) {
  const chart = useQuery(orgChartQuery(status));
  if (chart.isPending) return <Skeleton className="h-64" />;
  if (chart.isError) return <RetryAlert title={WORDS.chartFailed} onRetry={() => void chart.refetch()} error={chart.error} />;
  if (chart.data.length === 0) return <EmptyState bordered title={WORDS.noPeople} description={WORDS.noPeopleHint} />;
  return (
    <Card size="sm">
      <CardContent>
        <ul className="flex flex-col text-sm" aria-label={WORDS.orgChart}>
          {chartRows(chart.data).map(({ person, depth, reports }) => (
            <li
              key={person.id}
              data-slot="chart-person"
              aria-label={person.name}
              className="flex flex-wrap items-baseline gap-x-2 border-l py-1.5 pl-3"
              // One step in per level, capped so a deep chart still fits a phone.
              style={{ marginLeft: `${Math.min(depth, 6) * 1.25}rem`, borderColor: depth === 0 ? "transparent" : undefined }}
            >
              <Link to="/people/$id" params={{ id: person.id }} className="font-medium underline-offset-2 hover:underline">
                {person.name}
              </Link>
              {person.jobTitle && <span className="text-muted-foreground">{person.jobTitle}</span>}
              {reports > 0 && <span className="text-muted-foreground">· {WORDS.reportsCount(reports)}</span>}
              {!person.active && <span className="text-muted-foreground">· {WORDS.left}</span>}
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
