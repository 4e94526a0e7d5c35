// The assistant's recent changes: the team's for whoever manages it (everyone's,
// or one person's), else the person's own, newest first, with what became of
// each, a page at a time.
import { useState } from "react";
import { keepPreviousData, useInfiniteQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, formatDayText, RetryAlert, Select, Skeleton } from "@/kit";

interface ActivityRow {
  change: { id: string; status: string; createdAt: string; auto: boolean; request: { title: string } };
  userId: string;
  /** Who the apply was written down for, as the audit log has it. */
  attribution: string | null;
}

interface ActivityCursor {
  createdAt: string;
  id: string;
}

interface ActivityPage {
  rows: ActivityRow[];
  next: ActivityCursor | null;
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

export const ACTIVITY_PAGE = 20;
// No user id is a star: the choice of everyone.
const EVERYONE = "*";

export function ActivityCard({ team }: { team: boolean }) {
  const method = team ? "aiTeamActivity" : "aiActivity";
  const [userId, setUserId] = useState(EVERYONE);
  const pages = useInfiniteQuery({
    queryKey: ["db", method, ACTIVITY_PAGE, userId],
    queryFn: async ({ pageParam }) => {
      const query = { limit: ACTIVITY_PAGE, ...(pageParam ? { before: pageParam } : {}) };
      return (await (team ? db.aiTeamActivity(userId === EVERYONE ? query : { ...query, userId }) : db.aiActivity(query))) as ActivityPage;
    },
    initialPageParam: null as ActivityCursor | null,
    getNextPageParam: (page) => page.next ?? undefined,
    // The list of the person chosen before stays until the next one's arrives.
    placeholderData: keepPreviousData,
    meta: { inlineError: true },
  });
  // Every team page lists everyone with changes, whoever is chosen.
  const members = pages.data?.pages[0]?.members ?? [];
  const names = new Map(members.map((member) => [member.userId, member.name]));
  const rows = (pages.data?.pages ?? []).flatMap((page) => page.rows);

  let body;
  if (pages.isPending) body = <Skeleton className="h-24 w-full" />;
  else if (pages.error && rows.length === 0) body = <RetryAlert title="The assistant's activity could not be read" onRetry={() => void pages.refetch()} error={pages.error} />;
  else if (rows.length === 0) body = <EmptyState title={userId === EVERYONE ? "The assistant has not proposed any changes yet." : "The assistant has not proposed any changes for this person."} />;
  else
    body = (
      <ul className="flex flex-col divide-y">
        {rows.map(({ change, userId, attribution }) => (
          <li key={change.id} data-slot="assistant-activity" className="flex items-center justify-between gap-3 py-2.5 text-sm">
            <div className="flex min-w-0 flex-col">
              <span className="truncate font-medium">{change.request.title}</span>
              <span className="text-muted-foreground">
                {formatDayText(change.createdAt.slice(0, 10))}
                {team && ` · ${names.get(userId) ?? userId}`}
                {attribution && ` · ${attribution}`}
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

  const chosen = members.find((member) => member.userId === userId);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Recent assistant activity</CardTitle>
        <CardDescription>
          {!team
            ? "What the assistant proposed and applied for you."
            : chosen
              ? `What the assistant proposed and applied for ${chosen.name}.`
              : "What the assistant proposed and applied for everyone in these books."}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {team && members.length > 1 && (
          <label className="flex flex-col gap-1.5 text-sm font-medium sm:max-w-xs">
            Whose changes
            <Select
              aria-label="Whose changes"
              items={[{ value: EVERYONE, label: "Everyone" }, ...members.map((member) => ({ value: member.userId, label: member.name }))]}
              value={userId}
              onValueChange={setUserId}
            />
          </label>
        )}
        {body}
        {pages.hasNextPage && (
          <Button variant="outline" size="sm" className="self-start" disabled={pages.isFetchingNextPage} onClick={() => void pages.fetchNextPage()}>
            {pages.isFetchingNextPage ? "Loading…" : "Show more"}
          </Button>
        )}
        {pages.error && rows.length > 0 && <RetryAlert title="The next changes could not be read" onRetry={() => void pages.fetchNextPage()} error={pages.error} />}
      </CardContent>
    </Card>
  );
}
