// The employee's summary at the top of /me: last net pay, requests still waiting, the days
// of leave left of each type and the policies not yet read.
import { Button, Card, CardContent, CardHeader, CardTitle, EmptyState, StatCard, useMethodsGranted } from "@/kit";
import { useQuery } from "@tanstack/react-query";
import { myLeaveQuery } from "../leave/leave-reads";
import { typeNamed } from "../leave/balances-tab";
import { usePeopleFormat } from "../people-format";
import { leftText } from "./me-rules";
import type { MyHome } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

export function HomeSummary({ home, onRead }: { home: MyHome; onRead: () => void }) {
  const format = usePeopleFormat();
  // The leave types name the balances; without them a balance reads by its type's id.
  const leave = useQuery({ ...myLeaveQuery, enabled: useMethodsGranted("myLeave") && home.leave.length > 0 });
  const types = leave.data?.types ?? [];
  const toRead = home.policiesToRead.length;
  return (
    <section className="flex flex-col gap-3" aria-label={WORDS.glance}>
      <div className="grid grid-cols-2 gap-3">
        <StatCard label={WORDS.lastNetPay} value={home.lastNetPay === null ? <span className="text-base font-normal text-muted-foreground">{WORDS.noPayYet}</span> : format.money(home.lastNetPay)} />
        <StatCard label={WORDS.pendingRequests} value={home.pendingRequests.toLocaleString("en")} />
      </div>
      <Card size="sm">
        <CardHeader>
          <CardTitle>{WORDS.myLeave}</CardTitle>
        </CardHeader>
        <CardContent>
          {home.leave.length === 0 ? (
            <EmptyState size="sm" title={WORDS.noLeave} />
          ) : (
            <ul className="grid gap-2 sm:grid-cols-2" aria-label={WORDS.myLeave} data-slot="my-leave-left">
              {home.leave.map((balance) => (
                <li key={balance.typeId} className="flex items-baseline justify-between gap-2 rounded-md border px-3 py-2 text-sm">
                  <span className="font-medium">{typeNamed(types, balance.typeId)?.name ?? balance.typeId}</span>
                  <span className="tabular-nums text-muted-foreground">{WORDS.left(leftText(balance.availableMilli, typeNamed(types, balance.typeId)?.unit))}</span>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      {toRead > 0 && (
        <Card size="sm" data-slot="policies-to-read">
          <CardContent className="flex flex-wrap items-center justify-between gap-2">
            <span className="text-sm">
              <span className="font-medium">{WORDS.toReadCount(toRead)}</span>
              <span className="text-muted-foreground"> · {home.policiesToRead.map((policy) => policy.input.title).join(", ")}</span>
            </span>
            <Button size="sm" variant="outline" onClick={onRead}>
              {WORDS.readThem}
            </Button>
          </CardContent>
        </Card>
      )}
    </section>
  );
}
