// "Your account": who is signed in, two-step sign-in, the signed-in devices,
// deleting the account, and signing out.
import { Link, useNavigate } from "@tanstack/react-router";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { AccountSecurity } from "./account-security";
import { SignInMethods } from "./methods";
import { CentredPage } from "./parts";
import { displayName, signOut, useSession } from "./session";
import { StepUpDialog } from "./step-up-dialog";

export function AccountPage() {
  const { session, loading } = useSession();
  const navigate = useNavigate();
  return (
    <CentredPage title="Your account">
      {loading ? (
        <Spinner />
      ) : session ? (
        <>
          <p className="text-sm">Signed in as {displayName(session)}</p>
          <Link to="/" className="text-sm underline-offset-2 hover:underline">
            Home
          </Link>
          <AccountSecurity currentSessionId={session.session.id} />
          <Button
            variant="outline"
            onClick={() => {
              void signOut().then(() => navigate({ to: "/signin" }));
            }}
          >
            Sign out
          </Button>
        </>
      ) : (
        <SignInMethods callback="/account" />
      )}
      <StepUpDialog />
    </CentredPage>
  );
}

export default AccountPage;
