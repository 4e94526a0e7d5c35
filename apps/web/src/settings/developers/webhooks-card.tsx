// "Webhooks": the book's endpoints on its cloud server, a badge when any needs
// attention, and the add dialog once an active key exists.
import { useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import {
  Badge,
  Button,
  Card,
  CardAction,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  EmptyState,
  Item,
  ItemActions,
  ItemContent,
  ItemDescription,
  ItemGroup,
  ItemTitle,
  Skeleton,
} from "@/kit";
import { AddEndpointDialog } from "./add-endpoint-dialog";
import { developerApi } from "@/developers/developer-api";
import { developerError } from "./developer-errors";
import { EndpointSheet } from "./endpoint-sheet";
import { keysQueryKey } from "./keys-card";
import { SecretDialog, type ShownSecret } from "./secret-dialog";
import { MAX_ENDPOINTS, disabledBadge, endpointStatus, endpointTypes } from "./webhook-rules";
import { createWebhooksApi } from "@/developers/webhooks-api";

export function WebhooksCard({ bookId, serverUrl }: { bookId: string; serverUrl: string }) {
  const queryClient = useQueryClient();
  const api = useMemo(() => createWebhooksApi({ bookId, serverUrl }), [bookId, serverUrl]);
  const keys = useQuery({ queryKey: keysQueryKey(bookId), queryFn: () => developerApi.listKeys(bookId) });
  const endpoints = useQuery({ queryKey: ["developers", "webhooks", bookId], queryFn: () => api.list() });
  const [adding, setAdding] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);
  const [shown, setShown] = useState<ShownSecret | null>(null);
  const activeKeys = (keys.data ?? []).filter((key) => key.status === "active");
  const list = endpoints.data?.data ?? [];
  const keyName = new Map((keys.data ?? []).map((key) => [key.keyId, key.name]));
  // The server says which endpoints need the user: one they paused does not.
  const badge = disabledBadge(endpoints.data?.attention ?? 0);
  const open = list.find((endpoint) => endpoint.id === openId);

  return (
    <Card data-card="webhooks">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          Webhooks
          {badge && <Badge variant="destructive">{badge}</Badge>}
        </CardTitle>
        <CardDescription>Signed POSTs to your HTTPS endpoint, with a catch-up feed.</CardDescription>
        <CardAction>
          <Button disabled={activeKeys.length === 0 || list.length >= MAX_ENDPOINTS || endpoints.isPending} onClick={() => setAdding(true)}>
            Add endpoint
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent>
        {endpoints.isPending ? (
          <Skeleton className="h-16" />
        ) : endpoints.isError ? (
          <p className="text-sm text-destructive">{developerError(endpoints.error)}</p>
        ) : list.length === 0 ? (
          <EmptyState
            bordered
            size="sm"
            title="No webhook endpoints yet"
            description={activeKeys.length === 0 ? "Create an API key first." : "Add an HTTPS endpoint to receive events."}
          />
        ) : (
          <ItemGroup>
            {list.map((endpoint) => (
              <Item key={endpoint.id} variant="outline" size="sm" className="mb-2" data-endpoint={endpoint.url}>
                <ItemContent>
                  <ItemTitle className="break-all">{endpoint.url}</ItemTitle>
                  <ItemDescription>
                    {endpointTypes(endpoint.types)} · {keyName.get(endpoint.keyId) ?? endpoint.keyId}
                  </ItemDescription>
                </ItemContent>
                <ItemActions>
                  <Badge variant={endpoint.status === "active" ? "success" : endpoint.status === "pending" ? "warning" : "destructive"}>
                    {endpointStatus(endpoint)}
                  </Badge>
                  <Button size="sm" variant="outline" onClick={() => setOpenId(endpoint.id)}>
                    Open
                  </Button>
                </ItemActions>
              </Item>
            ))}
          </ItemGroup>
        )}
      </CardContent>
      {adding && (
        <AddEndpointDialog
          api={api}
          keys={activeKeys}
          onClose={() => setAdding(false)}
          onAdded={(secret) => {
            setAdding(false);
            setShown({ title: "Copy the signing secret now", description: "This is the only time the secret is shown.", secret });
            void queryClient.invalidateQueries({ queryKey: ["developers"] });
          }}
        />
      )}
      {open && <EndpointSheet api={api} endpoint={open} onClose={() => setOpenId(null)} onSecret={(secret) => {
            setOpenId(null);
            setShown(secret);
          }} />}
      <SecretDialog shown={shown} onDone={() => setShown(null)} />
    </Card>
  );
}
