// The main device's tills: the computers paired with it, removing one, and adding
// one through a pairing code that lapses after a few minutes.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import type { PairCode } from "@/etims/agent-records";
import { etimsAgent } from "@/etims/client";
import { LOCAL_ETIMS_KEY } from "@/etims/etims-services";
import { Alert, AlertDescription, Button, Card, CardAction, CardContent, CardHeader, CardTitle, ResponsiveDialog, Skeleton, useConfirm } from "@/kit";
import { toast } from "@/notify/notify";
import { countdown, groupCode, seenAgo } from "./device-rules";
import { failureText } from "./device-parts";

export const tillsQuery = { queryKey: [...LOCAL_ETIMS_KEY, "tills"], queryFn: () => etimsAgent.tills(), meta: { inlineError: true } };

function useNow(everyMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

function PairingDialog({ onClose }: { onClose: () => void }) {
  // One code per opening of the dialog; "New code" asks for the next.
  const pairing = useQuery({ queryKey: [...LOCAL_ETIMS_KEY, "pairing"], queryFn: () => etimsAgent.pairStart(), staleTime: Infinity, gcTime: 0, meta: { inlineError: true } });
  const now = useNow(1000);
  const code: PairCode | undefined = pairing.data;
  const failure = pairing.error ? failureText(pairing.error) : null;
  const asking = pairing.isFetching;
  const ask = () => pairing.refetch();
  const left = code ? countdown(code.expiresAt, now) : null;
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title="Add a till" description="On the other computer or phone, open eTIMS invoices, choose Join as a till and type this code.">
      <div className="flex flex-col gap-3" data-slot="etims-pairing">
        {failure && (
          <Alert variant="destructive">
            <AlertDescription>{failure}</AlertDescription>
          </Alert>
        )}
        {!code && !failure && <Skeleton className="h-10 w-full" />}
        {code && left && (
          <>
            <p className="font-mono text-lg tracking-wide break-words tabular-nums" data-slot="etims-pairing-code" aria-label="Pairing code">
              {groupCode(code.code)}
            </p>
            <Button variant="outline" size="sm" className="w-fit" onClick={() => void copyCode(code.code)}>
              Copy
            </Button>
            <p className="text-sm text-muted-foreground tabular-nums">Expires in {left}</p>
          </>
        )}
        {code && !left && (
          <>
            <p className="text-sm">This code has expired. Make a new one.</p>
            <Button className="w-fit" disabled={asking} onClick={() => void ask()}>
              New code
            </Button>
          </>
        )}
      </div>
    </ResponsiveDialog>
  );
}

// Copied without the spaces, as the other computer's form takes it either way.
async function copyCode(code: string) {
  try {
    await navigator.clipboard.writeText(code);
    toast.success("Code copied");
  } catch {
    toast.error("Couldn't copy. Select the code and copy it yourself.");
  }
}

export function TillsCard() {
  const queryClient = useQueryClient();
  const tills = useQuery(tillsQuery);
  const confirm = useConfirm();
  const [adding, setAdding] = useState(false);
  const now = useNow(60_000);
  const shown = (tills.data ?? []).filter((till) => till.role === "till" && !till.revoked);
  const remove = async (installId: string, name: string) => {
    if (!(await confirm.ask({ title: `Remove ${name}?`, description: "It stops issuing receipts at once. You can add it again later.", confirmLabel: "Remove", destructive: true }))) return;
    try {
      queryClient.setQueryData(tillsQuery.queryKey, await etimsAgent.revokeTill(installId));
      toast.success("Removed");
    } catch (error) {
      toast.error(failureText(error));
    }
  };
  return (
    <Card data-slot="etims-tills">
      <CardHeader>
        <CardTitle>Tills</CardTitle>
        <CardAction>
          <Button variant="outline" size="sm" onClick={() => setAdding(true)}>
            Add a till
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent>
        {tills.isPending ? (
          <Skeleton className="h-12 w-full" />
        ) : tills.error ? (
          <p className="text-sm text-destructive">{failureText(tills.error)}</p>
        ) : shown.length === 0 ? (
          <p className="text-sm text-muted-foreground">No tills yet.</p>
        ) : (
          <ul className="flex flex-col">
            {shown.map((till) => (
              <li key={till.installId} className="flex items-center gap-3 border-b py-2 last:border-b-0">
                <div className="min-w-0 flex-1">
                  <p className="font-medium break-words">{till.name}</p>
                  <p className="text-sm text-muted-foreground">{seenAgo(till.seenAt, now)}</p>
                </div>
                <Button variant="outline" size="sm" onClick={() => void remove(till.installId, till.name)} aria-label={`Remove ${till.name}`}>
                  Remove
                </Button>
              </li>
            ))}
          </ul>
        )}
        {confirm.element}
      </CardContent>
      {adding && <PairingDialog onClose={() => setAdding(false)} />}
    </Card>
  );
}
