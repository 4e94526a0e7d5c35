// Every corrective action of the workplace, open first; actions of no particular source
// are added here, the others from their incident, inspection or meeting.
import { useQuery } from "@tanstack/react-query";
import { Card, CardContent, CardHeader, CardTitle, RetryAlert, Skeleton } from "@/kit";
import { ActionList } from "./action-list";
import { actionsQuery } from "./safety-reads";
import { SAFETY_WORDS as W } from "./safety-words";

export function ActionsTab() {
  const actions = useQuery(actionsQuery);
  let body;
  if (actions.isPending) body = <Skeleton className="h-24" />;
  else if (actions.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void actions.refetch()} error={actions.error} />;
  else body = <ActionList actions={actions.data} source={{ kind: "other", id: null }} />;
  return (
    <Card size="sm" role="region" aria-label={W.actions}>
      <CardHeader>
        <CardTitle>{W.actions}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
