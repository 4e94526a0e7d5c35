// Single sign-on for the Owner of cloud books: the organisation's e-mail
// domains proved by DNS, its identity provider, a test sign-in, and who must
// use it. Every change runs in the step-up guard and reads the overview again.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { toast } from "@/notify/notify";
import { openLink, isDesktopHost } from "@/host/desktop";
import { useReadDefault } from "@/kit/form/read-default";
import { useConfirm } from "@/kit/overlays/confirm";
import { Select } from "@/kit/pickers/select";
import { Alert, AlertDescription, AlertTitle } from "@/kit/ui/alert";
import { Badge } from "@/kit/ui/badge";
import { Button, buttonClass } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { Checkbox, FieldLabel } from "@/kit/ui/controls";
import { CopyField } from "@/kit/ui/copy-field";
import { Skeleton } from "@/kit/ui/loading";
import { authClient, authCode } from "@/signin/auth-client";
import { InputRow } from "@/signin/parts";
import { useSession } from "@/signin/session";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { guarded, isStepUpCancelled } from "@/signin/step-up";
import { SettingsFrame } from "@/settings/frame/settings-frame";
import { dateTime } from "@/signin/devices";
import { cloudBooksQuery, openCloudBookId } from "@/settings/team/team-data";
import {
  DOMAIN_ERROR,
  DOMAIN_MAX,
  enforceBlocked,
  isHttpsUrl,
  isTested,
  normaliseDomain,
  readOverview,
  signedOutLine,
  ssoMessage,
  type Overview,
} from "./security-rules";
import { ProviderCard } from "./sso-provider";

const TITLE = "Sign-in";
const DESCRIPTION = "Single sign-on with your company accounts";
const CALLBACK = "/settings/sign-in";

type Json = Record<string, unknown>;

function ssoPath(orgId: string, rest = "") {
  return `/api/sso/orgs/${encodeURIComponent(orgId)}${rest}`;
}

function OverviewError({ error, retry }: { error: unknown; retry: () => void }) {
  const code = authCode(error);
  if (code === "SECOND_FACTOR_SETUP" || code === "SECOND_FACTOR_REQUIRED") {
    return (
      <Alert variant="warning">
        <AlertTitle>{code === "SECOND_FACTOR_SETUP" ? "Two-step sign-in needed" : "Sign in again"}</AlertTitle>
        <AlertDescription>
          {code === "SECOND_FACTOR_SETUP"
            ? "Switch on two-step sign-in for your account to change sign-in settings."
            : "Sign out, then sign in again and enter the code from your authenticator app."}
        </AlertDescription>
        <div>
          <Link to="/signin" className={buttonClass("outline", "sm")}>
            Open your account
          </Link>
        </div>
      </Alert>
    );
  }
  return (
    <div className="flex items-center gap-3 text-sm">
      <span>{ssoMessage(code)}</span>
      {code !== "FORBIDDEN" && (
        <Button size="sm" variant="outline" onClick={retry}>
          Try again
        </Button>
      )}
    </div>
  );
}

function Steps({ overview }: { overview: Overview }) {
  const steps: [string, boolean][] = [
    ["Verify your domain", overview.state.verifiedDomain],
    ["Connect your identity provider", overview.state.provider],
    ["Test sign-in", isTested(overview.state)],
    ["Choose who must use it", overview.enforce],
  ];
  return (
    <ol className="grid gap-1 text-sm sm:grid-cols-4">
      {steps.map(([text, done], at) => (
        <li key={text} className={done ? "font-medium text-success" : "text-muted-foreground"} data-done={done}>
          {at + 1}. {text}
        </li>
      ))}
    </ol>
  );
}

function Domains({ overview, change }: { overview: Overview; change: Change }) {
  const confirm = useConfirm();
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  const add = async () => {
    const domain = normaliseDomain(typed);
    if (!domain) {
      setError(DOMAIN_ERROR);
      return;
    }
    if (await change("/domains", { domain }, "Domain added. Add the TXT record, then check.")) setTyped("");
  };
  const remove = async (domain: string) => {
    const sure = await confirm.ask({
      title: `Remove ${domain}?`,
      description:
        "People with emails on this domain can no longer sign in with your identity provider. If it was your last verified domain, everyone can use their usual sign-in again.",
      confirmLabel: "Remove",
      destructive: true,
    });
    if (sure) await change("/domains/remove", { domain });
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Your email domains</CardTitle>
        <CardDescription>
          Prove your company owns the domain in its email addresses. Only emails on verified domains can sign in with your
          identity provider.
        </CardDescription>
      </CardHeader>
      <CardContent className="grid gap-4">
        <ul className="divide-y">
          {overview.domains.map((d) => (
            <li key={d.domain} className="grid gap-2 py-3" data-domain={d.domain}>
              <div className="flex flex-wrap items-center gap-2">
                <span className="text-sm font-medium">{d.domain}</span>
                <Badge variant={d.verified ? "success" : "warning"}>{d.verified ? "Verified" : "Waiting for DNS record"}</Badge>
                <span className="flex-1" />
                {!d.verified && (
                  <Button size="sm" variant="outline" onClick={() => void change("/domains/verify", { domain: d.domain }, `${d.domain} is verified`)}>
                    Check now
                  </Button>
                )}
                <Button size="sm" variant="ghost" onClick={() => void remove(d.domain)}>
                  Remove
                </Button>
              </div>
              {!d.verified && (
                <div className="grid gap-2 rounded-md border p-3">
                  <p className="text-sm font-medium">Add this TXT record to {d.domain}</p>
                  <p className="text-xs text-muted-foreground">
                    In your domain's DNS settings, add a TXT record. Leave the name as @ (or the domain itself) and paste this value.
                  </p>
                  <CopyField label="Name" value="@" />
                  <CopyField label="Value" value={d.record} />
                </div>
              )}
            </li>
          ))}
        </ul>
        <div className="flex flex-wrap items-end gap-2">
          <InputRow
            className="min-w-64 flex-1"
            label="Domain"
            placeholder="yourcompany.co.ke"
            maxLength={DOMAIN_MAX}
            value={typed}
            error={error}
            onChange={(value) => {
              setTyped(value);
              setError(null);
            }}
            onEnter={() => void add()}
          />
          <Button onClick={() => void add()}>Add domain</Button>
        </div>
      </CardContent>
      {confirm.element}
    </Card>
  );
}

function TestSignIn({ overview }: { overview: Overview }) {
  const { session } = useSession();
  // The user's own e-mail until something else is typed; the session may arrive after the page.
  const [email, setEmail, holdEmail] = useReadDefault(session?.user.email, "");
  const [error, setError] = useState<string | null>(null);
  const ready = overview.state.provider && overview.state.verifiedDomain;
  const tested = isTested(overview.state);
  const start = async () => {
    try {
      const url = await guarded(() => authClient.ssoStart(email.trim().toLowerCase(), CALLBACK));
      // Only an https address the service answered is followed.
      if (!url || !isHttpsUrl(url)) {
        setError(ssoMessage("FAILED"));
        return;
      }
      if (isDesktopHost()) await openLink(url);
      else window.location.assign(url);
    } catch (failure) {
      if (!isStepUpCancelled(failure)) setError(ssoMessage(authCode(failure)));
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Test sign-in</CardTitle>
        <CardDescription>
          {tested && overview.state.testedAt
            ? `Worked ${dateTime(overview.state.testedAt)} for ${overview.testedBy}`
            : "Sign in once with a company account to check the setup. You come back here afterwards."}
        </CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3">
        {!tested && <p className="text-sm text-muted-foreground">Not tested since the last change.</p>}
        <InputRow label="Company email to test with" type="email" maxLength={254} value={email} error={error} onChange={setEmail} onFocus={holdEmail} />
        <div>
          <Button disabled={!ready} onClick={() => void start()}>
            Test sign-in
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function WhoMustUseIt({ overview, save }: { overview: Overview; save: (body: Json) => Promise<Json | null> }) {
  const [enforce, setEnforce] = useState(overview.enforce);
  const [role, setRole] = useState(overview.defaultRole);
  const blocked = enforceBlocked(overview.state);
  const changed = enforce !== overview.enforce || role !== overview.defaultRole;
  const submit = async () => {
    const answer = await save({ enforce, defaultRole: role });
    if (!answer) return;
    const signedOut = typeof answer.signedOut === "number" ? answer.signedOut : 0;
    toast.success("Saved", signedOut > 0 ? { description: signedOutLine(signedOut) } : undefined);
  };
  const roles = overview.roles.includes(role) ? overview.roles : [role, ...overview.roles];
  return (
    <Card>
      <CardHeader>
        <CardTitle>Who must use it</CardTitle>
      </CardHeader>
      <CardContent className="grid gap-4">
        <label className="flex items-start gap-2 text-sm">
          <Checkbox checked={enforce} disabled={!overview.enforce && blocked !== null} onCheckedChange={setEnforce} />
          <span className="grid gap-0.5">
            <span className="font-medium">Everyone on these domains signs in with single sign-on</span>
            <span className="text-xs text-muted-foreground">
              Google and Facebook sign-in stop working for these emails, and people signed in that way are signed out. Owners
              keep their usual sign-in with two-step sign-in, in case your identity provider is down.
            </span>
            {!overview.enforce && blocked && <span className="text-xs text-warning">{blocked}</span>}
          </span>
        </label>
        <div className="grid gap-1.5">
          <FieldLabel id="sso-role">Role for new people</FieldLabel>
          <p className="text-xs text-muted-foreground">
            People who sign in with their company account for the first time join your team with this role.
          </p>
          <Select aria-labelledby="sso-role" className="w-56" items={roles.map((r) => ({ value: r, label: r }))} value={role} onValueChange={setRole} />
        </div>
        <div>
          <Button disabled={!changed} onClick={() => void submit()}>
            Save
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

type Change = (rest: string, body: Json, success?: string) => Promise<Json | null>;

function SingleSignOn({ orgId }: { orgId: string }) {
  const client = useQueryClient();
  const key = ["sso", orgId] as const;
  const query = useQuery({
    queryKey: key,
    queryFn: async () => readOverview(await authClient.call(ssoPath(orgId), undefined, "RATE_LIMITED")),
    meta: { inlineError: true },
    retry: false,
  });
  const change: Change = async (rest, body, success) => {
    try {
      const answer = await guarded(() => authClient.call(ssoPath(orgId, rest), body, "RATE_LIMITED"));
      if (success) toast.success(success);
      return answer;
    } catch (error) {
      if (!isStepUpCancelled(error)) toast.error(ssoMessage(authCode(error)));
      return null;
    } finally {
      await client.invalidateQueries({ queryKey: key });
    }
  };
  if (query.isPending) return <Skeleton className="h-48 w-full" />;
  if (query.error) return <OverviewError error={query.error} retry={() => void query.refetch()} />;
  const overview = query.data;
  return (
    <>
      <Steps overview={overview} />
      <Domains overview={overview} change={change} />
      <ProviderCard
        key={`${overview.provider.kind}-${overview.state.configuredAt}`}
        overview={overview.provider}
        save={async (record, success) => (await change("/provider", record, success)) !== null}
        remove={async () => void (await change("/provider/remove", {}, "Identity provider removed"))}
      />
      <TestSignIn overview={overview} />
      <WhoMustUseIt key={`${overview.enforce}-${overview.defaultRole}`} overview={overview} save={(body) => change("/settings", body)} />
    </>
  );
}

function CloudSignIn({ bookId }: { bookId: string }) {
  const books = useQuery(cloudBooksQuery);
  if (books.isPending) return <Skeleton className="h-48 w-full" />;
  const orgId = books.data?.find((each) => each.bookId === bookId)?.orgId;
  if (books.error || !orgId) return <OverviewError error={books.error ?? { code: "FAILED" }} retry={() => void books.refetch()} />;
  return <SingleSignOn orgId={orgId} />;
}

export function SignInRulesPage() {
  const bookId = openCloudBookId();
  return (
    <SettingsFrame title={TITLE} description={DESCRIPTION}>
      {bookId ? (
        <CloudSignIn bookId={bookId} />
      ) : (
        <p className="text-sm text-muted-foreground">
          Sign-in settings are for cloud books. Move these books to the cloud to use single sign-on.
        </p>
      )}
      <StepUpDialog />
    </SettingsFrame>
  );
}

export default SignInRulesPage;
