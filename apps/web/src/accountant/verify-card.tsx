// Asks the engine to walk the journal's fingerprint chain and says whether any saved
// entry was changed or removed. The result lasts while the screen is shown.
import { useState } from "react";
import { PRODUCT_NAME } from "@/base/constants";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, cn, Spinner } from "@/kit";
import { ShieldIcon } from "@/kit/icons";
import { reportError } from "@/notify/notify";

export interface ChainCheck {
  ok: boolean;
  brokenAtSeq?: number;
  reason?: string;
}

export const VERIFY_DESCRIPTION = `${PRODUCT_NAME} links every entry to the one before it with a fingerprint. If anything was changed or removed outside the app, the chain breaks.`;

export function chainMessage(check: ChainCheck): string {
  return check.ok
    ? "All entries check out."
    : `The chain breaks at entry #${check.brokenAtSeq ?? "?"}: ${check.reason ?? ""}. Restore your latest backup and contact support.`;
}

export function VerifyCard({ className }: { className?: string }) {
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<ChainCheck | null>(null);
  const verify = async () => {
    setRunning(true);
    setResult(null);
    try {
      setResult((await db.verifyChain()) as ChainCheck);
    } catch (error) {
      reportError(error, { source: "operation" });
    } finally {
      setRunning(false);
    }
  };
  return (
    <Card className={cn(className)} data-slot="verify-card">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <ShieldIcon />
          Verify books
        </CardTitle>
        <CardDescription>{VERIFY_DESCRIPTION}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col items-start gap-3">
        <Button onClick={() => void verify()} disabled={running}>
          {running && <Spinner decorative />}
          {running ? "Checking every entry…" : "Verify my books"}
        </Button>
        <div aria-live="polite" className="w-full">
          {result && (
            <Alert variant={result.ok ? "success" : "destructive"}>
              <AlertDescription>{chainMessage(result)}</AlertDescription>
            </Alert>
          )}
        </div>
      </CardContent>
    </Card>
  );
}
