// The sign-in page: the ways in, who is signed in, and the way on without an account.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { db } from "@/engine/client";
import { STATUS_KEY } from "@/engine/query-client";
import { Button } from "@/kit/ui/button";
import { SignInMethods } from "./methods";
import { CentredPage, Notice } from "./parts";
import { signinNotice, signinSearch, type SigninResult } from "./rules";
import { displayName, signOut, useSession } from "./session";

export function SignInPage() {
  const search: SigninResult = signinSearch(useSearch({ strict: false }) as Record<string, unknown>);
  const navigate = useNavigate();
  const { session, loading } = useSession();
  const status = useQuery({
    queryKey: STATUS_KEY,
    queryFn: () => db.status() as Promise<{ company?: unknown }>,
    meta: { inlineError: true },
  });
  const notice = signinNotice(search);
  const onward = status.data?.company ? "/" : "/setup";
  return (
    <CentredPage title="Welcome back.">
      {notice && <Notice>{notice}</Notice>}
      {loading ? null : session ? (
        <div className="grid gap-3">
          <p className="text-sm">Signed in as {displayName(session)}</p>
          <Button onClick={() => void navigate({ to: onward })}>Continue</Button>
          <Button variant="link" onClick={() => void signOut()}>
            Not you? Sign out
          </Button>
        </div>
      ) : (
        <SignInMethods callback="/signin" company go={(path) => void navigate({ href: path })} />
      )}
      {!loading && !session && (
        <Button variant="ghost" onClick={() => void navigate({ to: onward })}>
          Continue without an account
        </Button>
      )}
    </CentredPage>
  );
}

export default SignInPage;
