// The assistant's recent changes: the team's for whoever manages it, else the
// person's own, newest first, with what became of each.
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { Badge, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, formatDayText, RetryAlert, Skeleton } from "@/kit";

interface ActivityRow {
  change: { id: string; status: string; createdAt: string; auto: boolean; request: { title: string } };
  userId: string;
}

interface ActivityPage {
  rows: ActivityRow[];
  members?: { userId: string; name: string }[];
}

const STATUS_WORDS: Record<string, string> = {
  proposed: "Waiting for a tap",
  applied: "Applied",
  rejected: "Turned down",
  stale: "Needs a new look",
  undone: "Undone",
  failed: "Failed",
};

const RECENT = 20;

export function ActivityCard({ team }: { team: boolean }) {
  const method = team ? "aiTeamActivity" : "aiActivity";
  const page = useQuery({
    queryKey: ["db", method, RECENT],
    queryFn: async () => (await (team ? db.aiTeamActivity({ limit: RECENT }) : db.aiActivity({ limit: RECENT }))) as ActivityPage,
    meta: { inlineError: true },
  });
  const names = new Map((page.data?.members ?? []).map((member) => [member.userId, member.name]));

  let body;
  if (page.isPending) body = <Skeleton className="h-24 w-full" />;
  else if (page.error) body = <RetryAlert title="The assistant's activity could not be read" onRetry={() => void page.refetch()} error={page.error} />;
  else if (page.data.rows.length === 0) body = <EmptyState title="The assistant has not proposed any changes yet." />;
  else
    body = (
      <ul className="flex flex-col divide-y">
        {page.data.rows.map(({ change, userId }) => (
          <li key={change.id} data-slot="assistant-activity" className="flex items-center justify-between gap-3 py-2.5 text-sm">
            <div className="flex min-w-0 flex-col">
              <span className="truncate font-medium">{change.request.title}</span>
              <span className="text-muted-foreground">
                {formatDayText(change.createdAt.slice(0, 10))}
                {team && ` · ${names.get(userId) ?? userId}`}
              </span>
            </div>
            <div className="flex shrink-0 gap-1.5">
              {change.auto && <Badge variant="outline">By itself</Badge>}
              <Badge variant={change.status === "applied" ? "default" : "secondary"}>{STATUS_WORDS[change.status] ?? change.status}</Badge>
            </div>
          </li>
        ))}
      </ul>
    );

  return (
    <Card>
      <CardHeader>
        <CardTitle>Recent assistant activity</CardTitle>
        <CardDescription>{team ? "What the assistant proposed and applied for everyone in these books." : "What the assistant proposed and applied for you."}</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
