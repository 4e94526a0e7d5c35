// The fiscal device as it stands: who it signs for, what waits for KRA, who may
// issue offline and how close the offline limits are, with the buttons that push
// the queue, check with KRA and move the offline lease. The keys card stands in
// its place when the keychain no longer holds the device's keys.
import type { EtimsDeviceStatus } from "@/etims/agent-records";
import { etimsAgent } from "@/etims/client";
import { putDeviceStatus } from "@/etims/etims-services";
import { Alert, AlertDescription, Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, cn, useConfirm } from "@/kit";
import { issuesOffline, keysWaiting, lastSent, offlineGauge, receiptsWaiting, refusedByKra } from "./device-rules";
import { TestModeBadge, useDeviceAction } from "./device-parts";

function Fact({ label, children, tone }: { label: string; children: string; tone?: "warn" }) {
  return (
    <div className="flex flex-col gap-0.5">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className={cn("text-sm font-medium", tone === "warn" && "text-amber-700 dark:text-amber-300")}>{children}</dd>
    </div>
  );
}

const GAUGE_FILL = { ok: "bg-emerald-500", warn: "bg-amber-500", blocked: "bg-destructive" } as const;

export function DeviceCard({ device, now }: { device: EtimsDeviceStatus; now: number }) {
  const { busy, run } = useDeviceAction();
  const gauge = offlineGauge(device.offline);
  const till = device.role === "till";
  const disabled = busy !== null || !device.online;
  const queued = device.outbox.queued;
  return (
    <Card data-slot="etims-device">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          Fiscal device
          <Badge variant="secondary">{till ? "Till" : "Main device"}</Badge>
          <Badge variant={device.online ? "success" : "warning"}>{device.online ? "Online" : "Offline"}</Badge>
          <TestModeBadge environment={device.environment} />
        </CardTitle>
        <CardDescription className="flex flex-col gap-0.5">
          <span>{[device.taxpayerName || device.tin, device.tin, device.bhfId].filter(Boolean).join(" · ")}</span>
          {device.sdcId && <span className="tabular-nums">{device.sdcId}</span>}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <dl className="grid gap-3 sm:grid-cols-3">
          <Fact label="eTIMS receipt" tone={queued > 0 ? "warn" : undefined}>
            {queued > 0 ? receiptsWaiting(queued) : "Everything is with KRA"}
          </Fact>
          <Fact label="Issues offline">{issuesOffline(device.lease)}</Fact>
          <Fact label="Last sent">{lastSent(device.lastSyncAt, now)}</Fact>
        </dl>
        {device.outbox.failed > 0 && (
          <Alert variant="destructive">
            <AlertDescription>{refusedByKra(device.outbox.failed)}</AlertDescription>
          </Alert>
        )}
        <div className="flex flex-col gap-1.5" data-slot="etims-offline-gauge" data-level={gauge.level}>
          <div className="flex flex-wrap justify-between gap-2 text-sm">
            <span className="font-medium">Offline limit</span>
            <span className="text-muted-foreground tabular-nums">{gauge.text}</span>
          </div>
          <div className="h-2 w-full overflow-hidden rounded-full bg-muted" role="meter" aria-label="Offline limit" aria-valuenow={gauge.percent} aria-valuemin={0} aria-valuemax={100}>
            <div className={cn("h-full", GAUGE_FILL[gauge.level])} style={{ width: `${gauge.percent}%` }} />
          </div>
          {gauge.note && <p className={cn("text-sm", gauge.level === "blocked" ? "text-destructive" : "text-amber-700 dark:text-amber-300")}>{gauge.note}</p>}
        </div>
        {device.lastError && <p className="text-sm text-destructive">{device.lastError}</p>}
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" disabled={disabled} onClick={() => void run("retry", () => etimsAgent.retry(), "Sent to KRA.", putDeviceStatus)}>
            Send now
          </Button>
          <Button variant="outline" disabled={disabled} onClick={() => void run("reconcile", () => etimsAgent.reconcile(), "Checked with KRA.", putDeviceStatus)}>
            Check with KRA
          </Button>
          {till &&
            (device.lease.mine ? (
              <Button variant="outline" disabled={disabled} onClick={() => void run("lease", () => etimsAgent.lease(false), "Handed back.", putDeviceStatus)}>
                Hand back to the main device
              </Button>
            ) : (
              <Button variant="outline" disabled={disabled} onClick={() => void run("lease", () => etimsAgent.lease(true), "This computer can now issue offline.", putDeviceStatus)}>
                Issue offline on this computer
              </Button>
            ))}
        </div>
      </CardContent>
    </Card>
  );
}

export function KeysCard({ device }: { device: EtimsDeviceStatus }) {
  const { busy, run } = useDeviceAction();
  const confirm = useConfirm();
  const reset = async () => {
    if (!(await confirm.ask({ title: "Set eTIMS up again?", description: "This clears eTIMS on this computer.", confirmLabel: "Set up again", destructive: true }))) return;
    await run("reset", () => etimsAgent.reset(), "Cleared. Set eTIMS up again.", putDeviceStatus);
  };
  return (
    <Card data-slot="etims-keys">
      <CardHeader>
        <CardTitle>The eTIMS keys aren&apos;t on this computer</CardTitle>
        <CardDescription>Join as a till, or move the device here.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {device.outbox.queued > 0 && (
          <Alert variant="warning">
            <AlertDescription>{keysWaiting(device.outbox.queued)}</AlertDescription>
          </Alert>
        )}
        <Button variant="outline" className="w-fit" disabled={busy !== null} onClick={() => void reset()}>
          Set up again
        </Button>
        {confirm.element}
      </CardContent>
    </Card>
  );
}
