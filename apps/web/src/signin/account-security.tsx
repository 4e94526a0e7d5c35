// What the signed-in account keeps on the service: the devices signed in to it
// and deleting it, with two-step sign-in as one card set. The account page and
// the Security settings both show it.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { toast } from "@/notify/notify";
import { useConfirm } from "@/kit/overlays/confirm";
import { Alert, AlertDescription, AlertTitle } from "@/kit/ui/alert";
import { Badge } from "@/kit/ui/badge";
import { Button, buttonClass } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { Skeleton } from "@/kit/ui/loading";
import { authClient, authCode } from "./auth-client";
import { dateTime, deviceLabel, orderSessions, readSession } from "./devices";
import { signOut } from "./session";
import { guarded, isStepUpCancelled } from "./step-up";
import { TwoStepCard } from "./two-step";

const FAILED = "That didn't work. Try again.";
const SESSIONS_KEY = ["auth", "sessions"] as const;

export function SignedInDevices({ currentId }: { currentId: string }) {
  const client = useQueryClient();
  const query = useQuery({
    queryKey: SESSIONS_KEY,
    queryFn: async () => {
      const body = await authClient.call("/api/auth/list-sessions");
      return (Array.isArray(body.list) ? body.list : []).map(readSession);
    },
    meta: { inlineError: true },
    retry: false,
  });
  const signOutOf = async (call: () => Promise<unknown>, success: string) => {
    try {
      await guarded(call);
      toast.success(success);
    } catch (error) {
      if (!isStepUpCancelled(error)) toast.error(FAILED);
    } finally {
      await client.invalidateQueries({ queryKey: SESSIONS_KEY });
    }
  };
  const sessions = orderSessions(query.data ?? [], currentId);
  const others = sessions.filter((session) => session.id !== currentId);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Signed-in devices</CardTitle>
        <CardDescription>Signing out a device takes effect within 5 minutes.</CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3">
        {query.isPending ? (
          <Skeleton className="h-16 w-full" />
        ) : query.error ? (
          <div className="flex items-center gap-3 text-sm">
            <span>Couldn't load your devices. Try again.</span>
            <Button size="sm" variant="outline" onClick={() => void query.refetch()}>
              Try again
            </Button>
          </div>
        ) : (
          <>
            <ul className="divide-y">
              {sessions.map((session) => {
                const device = deviceLabel(session.userAgent);
                return (
                  <li key={session.id} className="flex flex-wrap items-center gap-3 py-3" data-session={session.id}>
                    <div className="flex min-w-0 flex-1 flex-col">
                      <span className="flex items-center gap-2 text-sm font-medium">
                        {device}
                        {session.id === currentId && <Badge variant="secondary">This device</Badge>}
                      </span>
                      <span className="text-xs text-muted-foreground">
                        <span title={`Signed in ${dateTime(session.createdAt)}`}>Last active {dateTime(session.lastActive || session.createdAt)}</span>
                        {session.ipAddress ? ` · ${session.ipAddress}` : ""}
                      </span>
                    </div>
                    {session.id !== currentId && (
                      <Button
                        size="sm"
                        variant="outline"
                        aria-label={`Sign out ${device}`}
                        onClick={() => void signOutOf(() => authClient.call("/api/account/sessions/revoke", { id: session.id }), "Signed out")}
                      >
                        Sign out
                      </Button>
                    )}
                  </li>
                );
              })}
            </ul>
            {others.length > 0 ? (
              <div>
                <Button
                  variant="outline"
                  onClick={() => void signOutOf(() => authClient.call("/api/auth/revoke-other-sessions", {}), "Signed out everywhere else")}
                >
                  Sign out everywhere else
                </Button>
              </div>
            ) : (
              <p className="text-sm text-muted-foreground">Only this device is signed in.</p>
            )}
          </>
        )}
      </CardContent>
    </Card>
  );
}

export function DeleteAccountCard() {
  const navigate = useNavigate();
  const confirm = useConfirm();
  const [owner, setOwner] = useState<string | null>(null);
  const remove = async () => {
    const sure = await confirm.ask({
      title: "Delete your account?",
      description: "You'll be signed out everywhere. This can't be undone.",
      confirmLabel: "Delete my account",
      destructive: true,
    });
    if (!sure) return;
    try {
      await guarded(() => authClient.call("/api/auth/delete-user", {}));
      toast.success("Account deleted");
      await signOut();
      await navigate({ to: "/signin" });
    } catch (error) {
      if (isStepUpCancelled(error)) return;
      if (authCode(error) === "OWNER_ACCOUNT") setOwner(error instanceof Error ? error.message : "");
      else toast.error(FAILED);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Delete account</CardTitle>
        <CardDescription>
          Deleting your account removes your sign-in and your place in every team. The books on your devices stay.
        </CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3">
        {owner !== null && (
          <Alert variant="warning">
            <AlertTitle>You own a team</AlertTitle>
            <AlertDescription>{owner}</AlertDescription>
            <div>
              <Link to="/settings/team" className={buttonClass("outline", "sm")}>
                Open Team
              </Link>
            </div>
          </Alert>
        )}
        <div>
          <Button variant="destructive" onClick={() => void remove()}>
            Delete account
          </Button>
        </div>
      </CardContent>
      {confirm.element}
    </Card>
  );
}

/** Two-step sign-in, the signed-in devices and deleting the account. */
export function AccountSecurity({ currentSessionId }: { currentSessionId: string }) {
  return (
    <>
      <TwoStepCard />
      <SignedInDevices currentId={currentSessionId} />
      <DeleteAccountCard />
    </>
  );
}
