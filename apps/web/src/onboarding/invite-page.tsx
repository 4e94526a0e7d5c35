// Accepting a team invitation. The token arrives in the address fragment; it
// leaves the address at once, waits in this tab's session storage only while
// the user signs in, and is dropped once the invitation was used or refused.
import { useMutation } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { cloudApi } from "@/online/cloud-api";
import { CentredPage } from "@/signin/parts";
import { SignInMethods } from "@/signin/methods";
import { displayName, signOut, useSession } from "@/signin/session";
import { openJoinedBook } from "./join-team";
import { inviteTokenOf, INVITE_PATH } from "./links";
import { cloudBusinessFor } from "./open-business";

export const INVITE_TOKEN_KEY = "tavoro.cloud.invite";

/** Moves a fragment token into session storage and out of the address; answers the token waiting. */
export function takeInviteToken(): string | null {
  const fromAddress = inviteTokenOf(window.location.hash);
  if (window.location.hash) {
    window.history.replaceState(window.history.state, "", `${window.location.pathname}${window.location.search}`);
  }
  if (fromAddress) sessionStorage.setItem(INVITE_TOKEN_KEY, fromAddress);
  const stored = sessionStorage.getItem(INVITE_TOKEN_KEY);
  return stored && inviteTokenOf(stored) ? stored : null;
}

function dropInviteToken(): void {
  sessionStorage.removeItem(INVITE_TOKEN_KEY);
}

type Outcome =
  | { kind: "joined"; bookId: string; role: string }
  | { kind: "unusable" }
  | { kind: "mismatch" }
  | { kind: "signin" }
  | { kind: "retry" };

function outcomeOf(code: string): Outcome {
  if (code === "UNAUTHORIZED") return { kind: "signin" };
  if (code === "INVITE_UNAVAILABLE" || code === "NOT_FOUND" || code === "INVALID") return { kind: "unusable" };
  if (code === "EMAIL_MISMATCH") return { kind: "mismatch" };
  return { kind: "retry" };
}

export function InvitePage() {
  const [token] = useState(takeInviteToken);
  const { session, loading } = useSession();
  const tried = useRef(false);
  const accept = useMutation({
    mutationFn: async (): Promise<Outcome> => {
      try {
        const answer = await cloudApi.acceptInvite(token as string);
        dropInviteToken();
        // The service names the books joined; an older answer names only the organisation.
        const bookId = typeof answer.bookId === "string" && answer.bookId !== "" ? answer.bookId : String(answer.orgId ?? "");
        return { kind: "joined", bookId, role: String(answer.role ?? "") };
      } catch (error) {
        const outcome = outcomeOf((error as { code?: string }).code ?? "");
        if (outcome.kind === "unusable") dropInviteToken();
        return outcome;
      }
    },
  });

  useEffect(() => {
    if (!token || !session || tried.current) return;
    tried.current = true;
    accept.mutate();
  }, [token, session, accept]);

  const page = (title: string, body: React.ReactNode) => (
    <CentredPage eyebrow="Team invitation" title={title}>
      {body}
    </CentredPage>
  );
  const goHome = () => window.location.assign("/");
  const myBooks = (
    <Button variant="outline" onClick={goHome}>
      Go to my books
    </Button>
  );
  // The books joined open, whether this device knew them or not; the start page
  // only when the service does not list them (yet).
  const openJoined = (bookId: string) => {
    openJoinedBook(bookId).then(
      (opened) => opened || goHome(),
      () => goHome(),
    );
  };

  if (!token) {
    return page("This invitation link is incomplete", <p>Open the link from the email again, or ask for a new invitation.</p>);
  }
  if (loading) return page("Join your team's books", <Spinner />);
  const outcome = accept.data;
  if (!session || outcome?.kind === "signin") {
    return page(
      "Join your team's books",
      <div className="grid gap-4">
        <p>Sign in with the email address the invitation was sent to.</p>
        <SignInMethods callback={INVITE_PATH} />
      </div>,
    );
  }
  if (!outcome) {
    return page(
      "Join your team's books",
      <p className="flex items-center gap-2">
        <Spinner decorative /> Joining…
      </p>,
    );
  }
  switch (outcome.kind) {
    case "joined": {
      const business = cloudBusinessFor(outcome.bookId);
      return page(
        "Join your team's books",
        <div className="grid gap-3">
          <p>You joined as {outcome.role.charAt(0).toUpperCase() + outcome.role.slice(1)}</p>
          <Button onClick={() => openJoined(outcome.bookId)}>{business ? "Open the books" : "Go to my books"}</Button>
        </div>,
      );
    }
    case "unusable":
      return page(
        "This invitation can't be used",
        <div className="grid gap-3">
          <p>It has expired, been used or been withdrawn. Ask the person who invited you for a new one.</p>
          {myBooks}
        </div>,
      );
    case "mismatch":
      return page(
        "This invitation is for another email",
        <div className="grid gap-3">
          <p>
            You're signed in as {displayName(session)}. Sign out, then sign in with the address the invitation was sent
            to.
          </p>
          <Button
            onClick={() => {
              tried.current = false;
              accept.reset();
              void signOut();
            }}
          >
            Sign out and switch account
          </Button>
        </div>,
      );
    default:
      return page(
        "Couldn't join just now",
        <div className="grid gap-3">
          <p>The cloud didn't respond. Try again in a moment.</p>
          <Button onClick={() => accept.mutate()}>Try again</Button>
        </div>,
      );
  }
}

export default InvitePage;
