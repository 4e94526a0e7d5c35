// One endpoint: prove it answers or send it a test, rotate its signing secret,
// pause or switch it on, delete it, and its last 50 deliveries with a resend.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Badge, Button, SheetContent, SheetDescription, SheetTitle, Sheet, useConfirm } from "@/kit";
import { toast } from "@/notify/notify";
import { guarded } from "@/signin/step-up";
import { CHALLENGE_UNANSWERED, developerError } from "./developer-errors";
import type { ShownSecret } from "./secret-dialog";
import { deliveryLabel, endpointStatus, endpointTypes } from "./webhook-rules";
import type { Endpoint, WebhooksApi } from "@/developers/webhooks-api";
import { useBookClock } from "@/page/book-today";

export interface EndpointSheetProps {
  api: WebhooksApi;
  endpoint: Endpoint;
  onClose: () => void;
  onSecret: (shown: ShownSecret) => void;
}


export function EndpointSheet({ api, endpoint, onClose, onSecret }: EndpointSheetProps) {
  const when = useBookClock().moment;
  const queryClient = useQueryClient();
  const deliveries = useQuery({
    queryKey: ["developers", "deliveries", endpoint.id],
    queryFn: () => api.deliveries(endpoint.id),
  });
  const [busy, setBusy] = useState(false);
  const { ask, element } = useConfirm();
  const refresh = () => queryClient.invalidateQueries({ queryKey: ["developers"] });
  const active = endpoint.status === "active";

  // Only the endpoint's own "no" has words of its own; a server that was not
  // reached, an ended session or a closed step-up is told as everywhere else.
  const run = async <T,>(call: () => Promise<T>, after: (value: T) => void) => {
    setBusy(true);
    try {
      after(await guarded(call));
    } catch (error) {
      const text = developerError(error);
      if (text) toast.error(text);
    } finally {
      setBusy(false);
      void refresh();
    }
  };

  const challenge = () =>
    run(
      () => api.test(endpoint.id),
      (result) => (result.verified ? toast.success("Endpoint verified") : toast.error(CHALLENGE_UNANSWERED)),
    );
  const testEvent = () =>
    run(
      () => api.test(endpoint.id),
      (result) =>
        result.delivered ? toast.success(`Test event delivered in ${result.ms ?? 0} ms`) : toast.error("Test event not delivered"),
    );
  const rotate = () =>
    run(
      () => api.rotate(endpoint.id),
      (result) =>
        onSecret({
          title: "Copy the signing secret now",
          description: "This is the only time the secret is shown.",
          secret: result.secret,
          note: `The old secret works until ${when(result.previousValidUntil)}.`,
        }),
    );
  const remove = async () => {
    const yes = await ask({ title: "Delete this endpoint?", description: "Deliveries to it stop at once.", confirmLabel: "Delete", destructive: true });
    if (yes) await run(() => api.remove(endpoint.id), onClose);
  };

  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg">
        <SheetTitle className="break-all pr-8">{endpoint.url}</SheetTitle>
        <SheetDescription>
          {endpointTypes(endpoint.types)} · <Badge variant={active ? "success" : "secondary"}>{endpointStatus(endpoint)}</Badge>
        </SheetDescription>
        <div className="flex flex-wrap gap-2">
          {endpoint.status === "pending" && (
            <Button size="sm" disabled={busy} onClick={() => void challenge()}>
              Send challenge
            </Button>
          )}
          {active && (
            <Button size="sm" disabled={busy} onClick={() => void testEvent()}>
              Send test event
            </Button>
          )}
          <Button size="sm" variant="outline" disabled={busy} onClick={() => void rotate()}>
            Rotate secret
          </Button>
          {endpoint.disabledReason !== "key_revoked" &&
            (endpoint.status === "disabled" ? (
              <Button size="sm" variant="outline" disabled={busy} onClick={() => void run(() => api.setEnabled(endpoint.id, true), () => {})}>
                Switch on
              </Button>
            ) : (
              <Button size="sm" variant="outline" disabled={busy} onClick={() => void run(() => api.setEnabled(endpoint.id, false), () => {})}>
                Pause
              </Button>
            ))}
          <Button size="sm" variant="destructive" disabled={busy} onClick={() => void remove()}>
            Delete
          </Button>
        </div>
        <h3 className="mt-2 font-medium">Deliveries</h3>
        {deliveries.isError ? (
          <p className="text-sm text-destructive">{developerError(deliveries.error)}</p>
        ) : (deliveries.data ?? []).length === 0 ? (
          <p className="text-sm text-muted-foreground">{deliveries.isPending ? "…" : "No deliveries yet"}</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {deliveries.data!.map((delivery) => (
              <li key={`${delivery.eventId}-${delivery.attempt}`} className="flex flex-wrap items-center gap-2 rounded-md border p-2 text-sm">
                <code className="text-xs">{delivery.eventId}</code>
                <span>Attempt {delivery.attempt}</span>
                <span>{delivery.code ?? delivery.error}</span>
                <span className="text-muted-foreground">{when(delivery.updatedAt)}</span>
                <Badge variant={delivery.status === "delivered" ? "success" : delivery.status === "failed" ? "destructive" : "secondary"}>
                  {deliveryLabel(delivery.status)}
                </Badge>
                {active && (
                  <Button size="xs" variant="ghost" disabled={busy} onClick={() => void run(() => api.resend(endpoint.id, delivery.eventId), () => toast.success("Queued again"))}>
                    Resend
                  </Button>
                )}
              </li>
            ))}
          </ul>
        )}
        {element}
      </SheetContent>
    </Sheet>
  );
}
