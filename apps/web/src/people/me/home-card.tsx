// The employee's summary at the top of /me: last net pay, requests still waiting and the
// policies not yet read. What is left of each leave type the leave cards of the same tab
// show in full.
import { Button, Card, CardContent, StatCard } from "@/kit";
import { usePeopleFormat } from "../people-format";
import type { MyHome } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

export function HomeSummary({ home, onRead }: { home: MyHome; onRead: () => void }) {
  const format = usePeopleFormat();
  const toRead = home.policiesToRead.length;
  return (
    <section className="flex flex-col gap-3" aria-label={WORDS.glance}>
      <div className="grid grid-cols-2 gap-3">
        <StatCard label={WORDS.lastNetPay} valueStyle="text-xl sm:text-2xl" value={home.lastNetPay === null ? <span className="text-base font-normal text-muted-foreground">{WORDS.noPayYet}</span> : format.money(home.lastNetPay)} />
        <StatCard label={WORDS.pendingRequests} valueStyle="text-xl sm:text-2xl" value={home.pendingRequests.toLocaleString("en")} />
      </div>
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
