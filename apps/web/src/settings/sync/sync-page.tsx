// "Your other devices": switching sharing on, the sharing status, adding a
// device with a one-time code, joining books shared from another device, the
// devices of the space and stopping sharing here; what sync undid, skipped or
// refused on this device.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { methodServed } from "@/engine/client";
import {
  Alert, AlertDescription, Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, useConfirm,
} from "@/kit";
import { SettingsFrame } from "../frame/settings-frame";
import { JoinDialog } from "./join-dialog";
import { PairingDialog } from "./pairing-dialog";
import { ConflictsCard, RejectsCard } from "./sync-lists";
import { WORDS, failureText } from "./strings";
import type { SyncInfo } from "./sync-runner";
import { pageSetupDeps, startSync, stopSync, syncEngine } from "./sync-runtime";
import { removeSyncDevice, syncMembers, turnOffSync, turnOnSync } from "./sync-setup";
import { CHIP, syncStatus, useSyncStatus } from "@/page/sync-status";
import { useMoment } from "@/page/book-today";

export const SYNC_INFO_KEY = ["sync", "info"] as const;
const MEMBERS_KEY = ["sync", "members"] as const;
const READ_EVERY_MS = 5_000;


function StatusCard({ info, onAdd, onStop, busy }: { info: SyncInfo; onAdd: () => void; onStop: () => void; busy: boolean }) {
  const status = useSyncStatus();
  const when = useMoment();
  const chip = status.phase === "off" ? null : CHIP[status.phase];
  // While the runner sends, its count is the newer one; stopped or paused, the page's own read is.
  const running = status.phase === "synced" || status.phase === "syncing";
  const pending = running ? status.pending : info.pending;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          {WORDS.statusTitle}
          {chip && (
            <Badge variant={status.phase === "synced" ? "success" : status.phase === "error" ? "destructive" : status.phase === "syncing" ? "info" : "warning"} help={chip.hint}>
              {chip.label}
            </Badge>
          )}
        </CardTitle>
        <CardDescription>{pending > 0 ? WORDS.waiting(pending) : WORDS.upToDate}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {status.message && status.phase !== "synced" && (
          <Alert variant={status.phase === "error" ? "destructive" : status.phase === "syncing" ? "info" : "warning"}>
            <AlertDescription>{status.message}</AlertDescription>
          </Alert>
        )}
        <p className="text-sm text-muted-foreground">
          {WORDS.lastUpdated} {when(status.lastSyncedAt)}
        </p>
        <div className="flex flex-wrap gap-2">
          <Button onClick={onAdd}>{WORDS.addDevice}</Button>
          <Button variant="outline" onClick={onStop} disabled={busy}>
            {WORDS.stopSharing}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function DevicesCard() {
  const when = useMoment();
  const queryClient = useQueryClient();
  const { ask, element } = useConfirm();
  const [problem, setProblem] = useState<string | null>(null);
  const members = useQuery({ queryKey: MEMBERS_KEY, queryFn: () => syncMembers(pageSetupDeps()), refetchInterval: READ_EVERY_MS, meta: { inlineError: true } });
  const remove = async (device: string) => {
    const confirmed = await ask({ title: WORDS.removeAsk, description: WORDS.removeBody, confirmLabel: WORDS.remove, destructive: true });
    if (!confirmed) return;
    setProblem(null);
    try {
      await removeSyncDevice(pageSetupDeps(), device);
      await queryClient.invalidateQueries({ queryKey: MEMBERS_KEY });
    } catch (error) {
      setProblem(failureText(error));
    }
  };
  const failure = problem ?? (members.isError ? failureText(members.error) : null);
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.devicesTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {failure && (
          <Alert variant="destructive">
            <AlertDescription>{failure}</AlertDescription>
          </Alert>
        )}
        <ul className="flex flex-col divide-y">
          {/* A device the space refuses no longer sees who shares it. */}
          {(members.isError ? [] : (members.data ?? [])).map((member) => (
            <li key={member.device} className="flex flex-wrap items-center justify-between gap-2 py-3">
              <div className="min-w-0">
                <p className="flex flex-wrap items-center gap-2 font-medium">
                  {member.label || member.device}
                  {member.current && <Badge variant="secondary">{WORDS.thisDevice}</Badge>}
                </p>
                <p className="text-sm text-muted-foreground">{WORDS.numbering(member.series)}</p>
                <p className="text-sm text-muted-foreground">
                  {WORDS.lastSeen} {when(member.lastSeenAt)}
                </p>
              </div>
              {!member.current && (
                <Button variant="outline" size="sm" onClick={() => void remove(member.device)}>
                  {WORDS.remove}
                </Button>
              )}
            </li>
          ))}
        </ul>
      </CardContent>
      {element}
    </Card>
  );
}

export function SyncPage() {
  const queryClient = useQueryClient();
  const served = methodServed("syncInfo") && methodServed("syncTurnOn");
  const info = useQuery({ queryKey: SYNC_INFO_KEY, queryFn: () => syncEngine.syncInfo(), refetchInterval: READ_EVERY_MS, enabled: served, meta: { inlineError: true } });
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [pairing, setPairing] = useState(false);
  const [joining, setJoining] = useState(false);
  const { ask, element } = useConfirm();

  const refreshInfo = () => queryClient.invalidateQueries({ queryKey: ["sync"] });
  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    setProblem(null);
    try {
      await work();
    } catch (error) {
      setProblem(failureText(error));
    } finally {
      setBusy(false);
      await refreshInfo();
    }
  };
  const switchOn = () =>
    act(async () => {
      await turnOnSync(pageSetupDeps());
      await refreshInfo();
      await startSync();
    });
  const stop = async () => {
    const confirmed = await ask({ title: WORDS.stopAsk, description: WORDS.stopBody, confirmLabel: WORDS.stopSharing, destructive: true });
    if (!confirmed) return;
    await act(async () => {
      stopSync();
      const { leaveError } = await turnOffSync(pageSetupDeps());
      syncStatus.set({ phase: "off", message: null, pending: 0, reason: null, conflicts: 0 });
      if (leaveError) setProblem(`${WORDS.leaveFailed} ${failureText(leaveError)}`);
    });
  };

  const state = info.data?.state ?? null;
  // The chip counts the open conflicts the page last read, also while the runner is stopped.
  const conflicts = info.data?.conflicts;
  useEffect(() => {
    if (typeof conflicts === "number") syncStatus.set({ conflicts });
  }, [conflicts]);
  return (
    <SettingsFrame title={WORDS.title} description={WORDS.description}>
      <div className="flex flex-col gap-4">
        {!served && (
          <Alert variant="info">
            <AlertDescription>{WORDS.unavailable}</AlertDescription>
          </Alert>
        )}
        {problem && (
          <Alert variant="destructive">
            <AlertDescription>{problem}</AlertDescription>
          </Alert>
        )}
        {info.isError && (
          <Alert variant="destructive">
            <AlertDescription>{failureText(info.error)}</AlertDescription>
          </Alert>
        )}
        {served && info.isSuccess && !state && (
          <>
            <Card>
              <CardHeader>
                <CardTitle>{WORDS.offTitle}</CardTitle>
                <CardDescription>{WORDS.offBody}</CardDescription>
                <CardAction>
                  <Button onClick={() => void switchOn()} disabled={busy}>
                    {WORDS.switchOn}
                  </Button>
                </CardAction>
              </CardHeader>
            </Card>
            <Card>
              <CardHeader>
                <CardTitle>{WORDS.joinTitle}</CardTitle>
                <CardDescription>{WORDS.joinBody}</CardDescription>
                <CardAction>
                  <Button variant="outline" onClick={() => setJoining(true)} disabled={busy}>
                    {WORDS.join}
                  </Button>
                </CardAction>
              </CardHeader>
            </Card>
          </>
        )}
        {state && info.data && (
          <>
            <StatusCard info={info.data} busy={busy} onAdd={() => setPairing(true)} onStop={() => void stop()} />
            <ConflictsCard />
            <RejectsCard />
            <DevicesCard />
          </>
        )}
      </div>
      {pairing && <PairingDialog onClose={() => setPairing(false)} />}
      {joining && (
        <JoinDialog
          onClose={() => {
            setJoining(false);
            void refreshInfo();
          }}
        />
      )}
      {element}
    </SettingsFrame>
  );
}
