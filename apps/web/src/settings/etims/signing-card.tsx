// The signing computer of a cloud book: which computer signs the book's fiscal
// documents, whether it is online, what waits for it, and linking this computer
// (in the desktop) or unlinking the one that signs.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { linkThisComputer, unlinkStation } from "@/etims/etims-services";
import { isDesktopHost, isMobileHost } from "@/host/desktop";
import { Alert, AlertDescription, Badge, Button, Card, CardContent, CardHeader, CardTitle, useConfirm, useWriteGate } from "@/kit";
import { Select } from "@/kit/pickers/select";
import { toast } from "@/notify/notify";
import { failureText } from "./device-parts";
import { offlineAfterLabel, offlineChoices, stationWarning, waitingText, type StationStatus } from "./signing-rules";
import { useMoment } from "@/page/book-today";

const STATION_POLL_MS = 60_000;
export const stationStatusQuery = {
  queryKey: ["db", "etimsStationStatus"],
  queryFn: async () => (await db.etimsStationStatus()) as StationStatus,
  refetchInterval: STATION_POLL_MS,
  meta: { inlineError: true },
};


export function SigningComputerCard() {
  const when = useMoment();
  const seenText = (at: string | null) => (at ? `last seen ${when(at)}` : "not seen yet");
  const queryClient = useQueryClient();
  const station = useQuery(stationStatusQuery);
  const confirm = useConfirm();
  const [busy, setBusy] = useState(false);
  const linkGate = useWriteGate(["etimsStationLink"]);
  const unlinkGate = useWriteGate(["etimsStationUnlink"]);
  const configureGate = useWriteGate(["etimsStationConfigure"]);
  const status = station.data;
  const link = status?.link ?? null;

  const act = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      queryClient.setQueryData(stationStatusQuery.queryKey, (await work()) as StationStatus);
    } catch (error) {
      toast.error(failureText(error));
    } finally {
      setBusy(false);
    }
  };
  const unlink = async () => {
    if (!(await confirm.ask({ title: "Unlink the signing computer?", description: "Invoices wait to be signed until a computer is linked again.", confirmLabel: "Unlink", destructive: true }))) return;
    await act(unlinkStation);
  };
  const warning = status ? stationWarning(status) : null;
  // A phone never runs the station pass, so only a computer's desktop app is offered the link.
  const canSignHere = isDesktopHost() && !isMobileHost();

  return (
    <Card data-slot="etims-signing-computer">
      <CardHeader>
        <CardTitle>Signing computer</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {!status && !station.error && <p className="text-sm text-muted-foreground">Checking…</p>}
        {station.error && !status && (
          <Alert variant="destructive">
            <AlertDescription>{failureText(station.error)}</AlertDescription>
          </Alert>
        )}
        {status && link && (
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <Badge variant={status.offline ? "warning" : "success"}>{status.offline ? "Offline" : "Online"}</Badge>
            <span>
              {link.station.name ?? ""} · {seenText(link.lastSeenAt)}
            </span>
          </div>
        )}
        {status && !link && <p className="text-sm">No computer linked. Invoices wait to be signed until one is.</p>}
        {warning && (
          <Alert variant="warning">
            <AlertDescription>{warning}</AlertDescription>
          </Alert>
        )}
        {status && link && status.waiting > 0 && <p className="text-sm text-muted-foreground">{waitingText(status.waiting)}</p>}
        {status && configureGate !== "hidden" && (
          <label className="flex flex-wrap items-center gap-2 text-sm">
            <span id="etims-offline-after">Warn when offline for</span>
            <Select
              aria-labelledby="etims-offline-after"
              className="w-40"
              disabled={configureGate !== "ready" || busy}
              items={offlineChoices(status.offlineAfterSeconds).map((n) => ({ value: String(n), label: offlineAfterLabel(n) }))}
              value={String(status.offlineAfterSeconds)}
              onValueChange={(value) => void act(() => db.etimsStationConfigure(Number(value)))}
            />
          </label>
        )}
        {status && (
          <div className="flex flex-wrap gap-2">
            {canSignHere && linkGate !== "hidden" && (
              <Button disabled={linkGate !== "ready" || busy} onClick={() => void act(linkThisComputer)}>
                {link ? "Sign on this computer" : "Link this computer"}
              </Button>
            )}
            {!canSignHere && !link && <p className="text-sm text-muted-foreground">Open the desktop app on the computer that should sign.</p>}
            {link && unlinkGate !== "hidden" && (
              <Button variant="outline" disabled={unlinkGate !== "ready" || busy} onClick={() => void unlink()}>
                Unlink
              </Button>
            )}
          </div>
        )}
        {confirm.element}
      </CardContent>
    </Card>
  );
}
