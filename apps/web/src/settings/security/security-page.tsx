// Security of the signed-in account: two-step sign-in, the devices signed in
// to it, and deleting it. All of it lives in the web service's accounts.
import { Card, CardContent, CardHeader, CardTitle } from "@/kit/ui/card";
import { Skeleton } from "@/kit/ui/loading";
import { AccountSecurity } from "@/signin/account-security";
import { SignInMethods } from "@/signin/methods";
import { useSession } from "@/signin/session";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { SettingsFrame } from "@/settings/frame/settings-frame";

export function SecurityPage() {
  const { session, loading } = useSession();
  return (
    <SettingsFrame title="Security" description="Two-step sign-in, signed-in devices, delete account">
      {loading ? (
        <Skeleton className="h-48 w-full" />
      ) : session ? (
        <AccountSecurity currentSessionId={session.session.id} />
      ) : (
        <Card>
          <CardHeader>
            <CardTitle>Sign in to see where you're signed in.</CardTitle>
          </CardHeader>
          <CardContent>
            <SignInMethods callback="/settings/security" />
          </CardContent>
        </Card>
      )}
      <StepUpDialog />
    </SettingsFrame>
  );
}

export default SecurityPage;
