// "Join a team": after signing in with the address the invitation went to,
// the user's cloud books are looked up; one opens at once, several are offered,
// and with none a pasted invitation link is opened, when it is one of ours.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { WEB_SERVICE_ORIGIN } from "@/base/constants";
import { businessStore } from "@/device/businesses";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/kit/overlays/dialog";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { cloudApi } from "@/online/cloud-api";
import { readServiceOrigin } from "@/online/urls";
import { SignInMethods } from "@/signin/methods";
import { InputRow, Notice } from "@/signin/parts";
import { displayName, signOut, useSession } from "@/signin/session";
import { NOT_AN_INVITE, readInviteLink } from "./links";
import { cloudBusinessFor, openBusiness } from "./open-business";

interface TeamBook {
  bookId: string;
  name: string;
  serverUrl: string;
}

/** The active books the user may open, from the service's list. */
export function teamBooks(list: unknown[]): TeamBook[] {
  const out: TeamBook[] = [];
  for (const item of list) {
    if (typeof item !== "object" || item === null) continue;
    const b = item as Record<string, unknown>;
    const bookId = typeof b.bookId === "string" ? b.bookId : typeof b.id === "string" ? b.id : null;
    const active = b.status === undefined || b.status === "active";
    const accessible = b.access !== false && b.noAccess !== true;
    if (!bookId || !active || !accessible || typeof b.serverUrl !== "string") continue;
    out.push({ bookId, name: typeof b.name === "string" ? b.name : "", serverUrl: b.serverUrl });
  }
  return out;
}

/** The origins an invitation link may be on: this site and the sign-in service. */
export function inviteOrigins(): string[] {
  const service = readServiceOrigin(WEB_SERVICE_ORIGIN);
  return service ? [window.location.origin, service] : [window.location.origin];
}

async function openTeamBook(book: TeamBook): Promise<void> {
  const known = cloudBusinessFor(book.bookId);
  const record = known ?? businessStore.registerCloud({ bookId: book.bookId, serverUrl: book.serverUrl, name: book.name });
  await openBusiness(record.id);
}

/**
 * Opens the cloud book just joined, as "Join a team" does: this device's record
 * of it, else one made from the service's list. Answers false when the list
 * does not hold it (yet).
 */
export async function openJoinedBook(bookId: string): Promise<boolean> {
  const known = cloudBusinessFor(bookId);
  if (known) {
    await openBusiness(known.id);
    return true;
  }
  const book = teamBooks(await cloudApi.books()).find((each) => each.bookId === bookId);
  if (!book) return false;
  await openTeamBook(book);
  return true;
}

export function JoinTeamDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      {open && (
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Join a team</DialogTitle>
          </DialogHeader>
          <JoinTeamBody />
        </DialogContent>
      )}
    </Dialog>
  );
}

function JoinTeamBody() {
  const { session, loading } = useSession();
  if (loading) return <Spinner />;
  if (!session) {
    return (
      <div className="grid gap-4">
        <DialogDescription>Sign in with the email your invite went to.</DialogDescription>
        <SignInMethods callback="/setup?join=1" size="default" />
      </div>
    );
  }
  return <SignedInJoin email={displayName(session)} />;
}

function SignedInJoin({ email }: { email: string }) {
  const books = useQuery({
    queryKey: ["cloud", "books"],
    queryFn: async () => {
      const found = teamBooks(await cloudApi.books());
      if (found.length === 1) await openTeamBook(found[0] as TeamBook);
      return found;
    },
    meta: { inlineError: true },
    retry: false,
  });
  const [link, setLink] = useState("");
  const [linkError, setLinkError] = useState<string | null>(null);

  const openLink = () => {
    const target = readInviteLink(link, inviteOrigins());
    if (!target) {
      setLinkError(NOT_AN_INVITE);
      return;
    }
    window.location.assign(target);
  };

  const another = (
    <Button variant="link" className="justify-self-start px-0" onClick={() => void signOut()}>
      Use another account
    </Button>
  );
  if (books.isPending) {
    return (
      <p className="flex items-center gap-2 text-sm">
        <Spinner decorative /> Looking for your team…
      </p>
    );
  }
  if (books.isError) {
    return (
      <div className="grid gap-3">
        <Notice>Couldn't reach your team. Try again.</Notice>
        <Button onClick={() => void books.refetch()}>Try again</Button>
        {another}
      </div>
    );
  }
  const found = books.data ?? [];
  if (found.length > 0) {
    return (
      <div className="grid gap-3">
        <ul className="grid gap-2">
          {found.map((book) => (
            <li key={book.bookId} className="flex items-center justify-between gap-3 rounded-md border px-3 py-2">
              <span className="text-sm font-medium">{book.name || book.bookId}</span>
              <Button size="sm" onClick={() => void openTeamBook(book)}>
                Open
              </Button>
            </li>
          ))}
        </ul>
        {another}
      </div>
    );
  }
  return (
    <div className="grid gap-3">
      <p className="text-sm">No team for {email} yet.</p>
      <InputRow
        label="Invite link"
        placeholder="Paste the link from your email"
        value={link}
        onChange={(text) => {
          setLink(text);
          setLinkError(null);
        }}
        onEnter={openLink}
        error={linkError}
      />
      <Button onClick={openLink} disabled={link.trim() === ""}>
        Open
      </Button>
      {another}
    </div>
  );
}
