// "Add a device": a one-time code for the other device as a QR code of the
// set-up link and as text to copy, with the minutes it still works.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { Alert, AlertDescription, Button, CopyField, ResponsiveDialog } from "@/kit";
import { QrCode } from "@/kit/ui/qr-code";
import { WORDS, failureText } from "./strings";
import { pageSetupDeps } from "./sync-runtime";
import { createPairingCode, type PairingCode } from "./sync-setup";

const TICK_MS = 15_000;

/** The minutes left, rounded up; null once the time is up. */
export function minutesLeft(expiresAt: number, now: number): number | null {
  const left = expiresAt - now;
  return left > 0 ? Math.ceil(left / 60_000) : null;
}

export function PairingDialog({ onClose, make = () => createPairingCode(pageSetupDeps()) }: { onClose: () => void; make?: () => Promise<PairingCode> }) {
  const [round, setRound] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  // Each round is one code; "New code" asks for the next. Never retried: a code is made once.
  const made = useQuery({ queryKey: ["syncPairing", round], queryFn: make, staleTime: Infinity, gcTime: 0, retry: false });
  const pairing = made.data ?? null;
  const problem = made.isError ? failureText(made.error) : null;
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, []);
  const fresh = () => {
    setNow(Date.now());
    setRound((n) => n + 1);
  };
  const minutes = pairing ? minutesLeft(pairing.expiresAt, now) : null;
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={WORDS.pairTitle}
      description={WORDS.pairBody}
      footer={
        <Button variant="outline" onClick={fresh}>
          {WORDS.newCode}
        </Button>
      }
    >
      {problem && (
        <Alert variant="destructive">
          <AlertDescription>{problem}</AlertDescription>
        </Alert>
      )}
      {pairing && minutes !== null && (
        <div className="flex flex-col items-center gap-4">
          <QrCode value={pairing.url} label="QR code for adding a device" className="w-48 bg-white" />
          <CopyField value={pairing.code} label={WORDS.code} className="w-full" />
          <p className="text-sm text-muted-foreground">{WORDS.worksOnce(minutes)}</p>
        </div>
      )}
      {pairing && minutes === null && <p className="text-sm">{WORDS.expired}</p>}
    </ResponsiveDialog>
  );
}
