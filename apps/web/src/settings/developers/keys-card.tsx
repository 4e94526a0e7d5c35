// "API keys": one row per key with its state, what it may do and when it ends,
// and the actions the user may take on it.
import { useState } from "react";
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
  Tooltip,
  useConfirm,
} from "@/kit";
import { toast } from "@/notify/notify";
import { guarded } from "@/signin/step-up";
import { CreateKeyDialog } from "./create-key-dialog";
import { developerApi, type ApiKey } from "@/developers/developer-api";
import { developerError } from "./developer-errors";
import { atKeyLimit, keyRowFacts } from "./key-rules";
import { maskedKey } from "./key-secret";
import { RotateKeyDialog } from "./rotate-key-dialog";
import { SecretDialog, keyShown, type ShownSecret } from "./secret-dialog";
import { useBookClock } from "@/page/book-today";

export const keysQueryKey = (bookId: string) => ["developers", "keys", bookId] as const;

export interface KeysCardProps {
  bookId: string;
  /** Whether the book is a practice book; null until known. */
  practice: boolean | null;
  /** Why the book's kind could not be learnt, when that failed. */
  practiceProblem?: string | null;
  isOwner: boolean;
  userId: string | null;
  grants: ReadonlySet<string>;
}

function fail(error: unknown) {
  const text = developerError(error);
  if (text) toast.error(text);
}

export function KeysCard({ bookId, practice, practiceProblem = null, isOwner, userId, grants }: KeysCardProps) {
  const queryClient = useQueryClient();
  const keys = useQuery({ queryKey: keysQueryKey(bookId), queryFn: () => developerApi.listKeys(bookId) });
  const [creating, setCreating] = useState(false);
  const [rotating, setRotating] = useState<ApiKey | null>(null);
  const [shown, setShown] = useState<ShownSecret | null>(null);
  const { ask, element } = useConfirm();
  const refresh = () => queryClient.invalidateQueries({ queryKey: ["developers"] });
  const list = keys.data ?? [];
  // Expiry is judged as of the list's reading, so a render never changes it.
  const nowMs = keys.dataUpdatedAt;
  const clock = useBookClock();

  const act = async (run: () => Promise<unknown>, done: string) => {
    try {
      await guarded(run);
      toast.success(done);
    } catch (error) {
      fail(error);
    }
    void refresh();
  };

  const revoke = async (key: ApiKey) => {
    const yes = await ask({
      title: `Revoke ${key.name}?`,
      description: "Calls with this key stop at once. This can't be undone.",
      confirmLabel: "Revoke",
      destructive: true,
    });
    if (yes) await act(() => developerApi.revokeKey(bookId, key.keyId), `${key.name} revoked`);
  };

  const showSecret = (name: string, secret: string) => {
    setCreating(false);
    setRotating(null);
    setShown(keyShown(name, secret));
    void refresh();
  };

  return (
    <Card data-card="api-keys">
      <CardHeader>
        <CardTitle>API keys</CardTitle>
        <CardDescription>One key per till or app. Each key works on this book only.</CardDescription>
        <CardAction>
          <Button disabled={keys.isPending || practice === null || atKeyLimit(list)} onClick={() => setCreating(true)}>
            Create key
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent>
        {practiceProblem && <p className="mb-2 text-sm text-destructive">{practiceProblem}</p>}
        {keys.isPending ? (
          <Skeleton className="h-16" />
        ) : keys.isError ? (
          <p className="text-sm text-destructive">{developerError(keys.error)}</p>
        ) : list.length === 0 ? (
          <EmptyState bordered size="sm" title="No API keys yet" description="Create a key for each till or app that calls the API." />
        ) : (
          <ItemGroup>
            {list.map((key) => {
              const live = key.status !== "revoked";
              const facts = keyRowFacts(key, nowMs, clock.moment);
              return (
                <Item key={key.keyId} variant="outline" size="sm" className="mb-2" data-key={key.name}>
                  <ItemContent>
                    <ItemTitle>
                      {key.name}
                      {facts.badge && <Badge variant={key.status === "pending" ? "warning" : "destructive"}>{facts.badge}</Badge>}
                      {facts.oldSecretValid && <Badge variant="info">Old secret still valid</Badge>}
                    </ItemTitle>
                    <ItemDescription className="flex flex-wrap gap-x-3">
                      <code>{maskedKey(key.prefix, key.last4)}</code>
                      <span>{facts.used}</span>
                      <span>{facts.operations}</span>
                      <span>{facts.expiry}</span>
                      {facts.addresses && (
                        <Tooltip content={key.ipAllow.join(", ")}>
                          <span tabIndex={0}>{facts.addresses}</span>
                        </Tooltip>
                      )}
                    </ItemDescription>
                  </ItemContent>
                  {live && (
                    <ItemActions>
                      {key.awaitingApproval && key.awaitingApproval.requestedBy !== userId && (
                        <Button size="sm" variant="outline" onClick={() => void act(() => developerApi.approveKey(bookId, key.keyId), `${key.name} approved`)}>
                          Approve
                        </Button>
                      )}
                      {isOwner && key.createdBy !== null && key.createdBy !== userId && (
                        <Button size="sm" variant="outline" onClick={() => void act(() => developerApi.adoptKey(bookId, key.keyId), `${key.name} is yours now`)}>
                          Adopt
                        </Button>
                      )}
                      <Button size="sm" variant="outline" onClick={() => setRotating(key)}>
                        {facts.expired ? "Make a new key" : "Rotate"}
                      </Button>
                      <Button size="sm" variant="outline" onClick={() => void revoke(key)}>
                        Revoke
                      </Button>
                    </ItemActions>
                  )}
                </Item>
              );
            })}
          </ItemGroup>
        )}
      </CardContent>
      {creating && (
        <CreateKeyDialog bookId={bookId} practice={practice === true} grants={grants} onClose={() => setCreating(false)} onCreated={showSecret} />
      )}
      {rotating && <RotateKeyDialog bookId={bookId} apiKey={rotating} onClose={() => setRotating(null)} onRotated={showSecret} />}
      <SecretDialog shown={shown} onDone={() => setShown(null)} />
      {element}
    </Card>
  );
}
