// The staff requests: newest first, each with who it is for, what it comes to and
// where it stands, opening on its own page; "New request" starts one.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useMemo } from "react";
import { Badge, buttonClass, Card, CardContent, EmptyState, formatDay, localeForPack, makeMoney, RetryAlert, Skeleton } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { methodServed } from "@/engine/client";
import { KIND_WORDS, REQUEST_STATUS, unavailableReason } from "./request-records";
import { employeeNames, employeesQuery, requestsQuery } from "./request-reads";
import { REQUEST_WORDS } from "./requests-words";

export function RequestsPage() {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(frame.status?.company?.currency ?? null, locale), [frame.status?.company?.currency, locale]);
  const served = frame.offers("listRequests");
  const requests = useQuery({ ...requestsQuery, enabled: served });
  const employees = useQuery({ ...employeesQuery, enabled: frame.offers("employees") });
  const names = useMemo(() => employeeNames(employees.data), [employees.data]);
  const canAdd = frame.offers("saveRequest");
  const add = canAdd && (
    <Link to="/requests/new" className={buttonClass()}>
      {REQUEST_WORDS.newRequest}
    </Link>
  );

  let body;
  if (!served) body = <EmptyState bordered title={REQUEST_WORDS.unavailable[unavailableReason("listRequests", { served: methodServed, moduleOn: moduleOn(frame.gate, "requests") })]} />;
  else if (requests.isPending) body = <Skeleton className="h-40 w-full" />;
  else if (requests.error) body = <RetryAlert title={REQUEST_WORDS.listFailed} onRetry={() => void requests.refetch()} error={requests.error} />;
  else if ((requests.data ?? []).length === 0) body = <EmptyState bordered title={REQUEST_WORDS.emptyTitle} description={REQUEST_WORDS.emptyBody} action={add || undefined} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="flex flex-col divide-y" aria-label={REQUEST_WORDS.listTitle}>
            {(requests.data ?? []).map((request) => {
              const status = REQUEST_STATUS[request.status] ?? REQUEST_STATUS.draft;
              const employee = request.input.employeeId ? names.get(request.input.employeeId) ?? request.input.employeeId : null;
              const first = request.input.lines[0]?.description;
              return (
                <li key={request.id} data-slot="request-row">
                  <Link to="/requests/$id" params={{ id: request.id }} className="flex flex-wrap items-start justify-between gap-2 py-3 hover:bg-muted/50">
                    <div className="min-w-0">
                      <div className="font-medium">{KIND_WORDS[request.input.kind].title}</div>
                      <div className="text-sm text-muted-foreground">
                        {[employee && REQUEST_WORDS.forEmployee(employee), first, request.input.neededBy && REQUEST_WORDS.neededBy(formatDay(request.input.neededBy, frame.today, locale))].filter(Boolean).join(" · ")}
                      </div>
                    </div>
                    <div className="flex flex-col items-start gap-1 sm:items-end">
                      <span className="font-medium tabular-nums">{money(request.amount)}</span>
                      <Badge variant={status.variant}>{status.label}</Badge>
                    </div>
                  </Link>
                </li>
              );
            })}
          </ul>
        </CardContent>
      </Card>
    );

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <PageHeader title={REQUEST_WORDS.listTitle} description={REQUEST_WORDS.listDescription} actions={served && (requests.data ?? []).length > 0 ? add : undefined} />
      {body}
    </div>
  );
}
