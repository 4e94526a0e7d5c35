// Sign-in rules for everyone on the team; each change saves at once.
import { Select } from "@/kit/pickers/select";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { Switch } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { useTeamChange, useTeamSettings } from "./team-data";
import { IDLE_MINUTES, SESSION_HOURS, hoursLabel, minutesLabel, withCurrent } from "./team-rules";
import { LoadFailed } from "./load-failed";

function Rule({ id, title, hint, children }: { id: string; title: string; hint: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 border-b py-3 last:border-0">
      <div className="grid gap-0.5">
        <span id={id} className="text-sm font-medium">
          {title}
        </span>
        <span className="text-xs text-muted-foreground">{hint}</span>
      </div>
      {children}
    </div>
  );
}

export function SignInRulesTab({ bookId }: { bookId: string }) {
  const query = useTeamSettings(bookId, true);
  const change = useTeamChange(bookId);
  const security = (query.data?.security ?? {}) as { requireTwoStep?: unknown; sessionMaxHours?: unknown; idleMinutes?: unknown };
  const hours = typeof security.sessionMaxHours === "number" ? security.sessionMaxHours : undefined;
  const idle = typeof security.idleMinutes === "number" ? security.idleMinutes : undefined;
  const save = (rule: Record<string, unknown>) => void change(() => cloudApi.setSecurity(bookId, rule), { success: "Sign-in rules saved" });

  return (
    <Card>
      <CardHeader>
        <CardTitle>Sign-in rules</CardTitle>
        <CardDescription>For everyone on this team.</CardDescription>
      </CardHeader>
      <CardContent>
        {query.error ? (
          <LoadFailed error={query.error} onRetry={() => void query.refetch()} />
        ) : (
          query.data && (
            <>
              <Rule id="rule-two-step" title="Two-step sign-in for everyone" hint="Everyone enters a code from an authenticator app after signing in. Owners and Admins always do.">
                <Switch aria-labelledby="rule-two-step" checked={security.requireTwoStep === true} onCheckedChange={(on) => save({ requireTwoStep: on })} />
              </Rule>
              <Rule id="rule-session" title="Sign in again after" hint="However active they are.">
                <Select
                  aria-labelledby="rule-session"
                  className="w-40"
                  items={withCurrent(SESSION_HOURS, hours).map((n) => ({ value: String(n), label: hoursLabel(n) }))}
                  value={hours === undefined ? "" : String(hours)}
                  onValueChange={(value) => save({ sessionMaxHours: Number(value) })}
                />
              </Rule>
              <Rule id="rule-idle" title="Lock after no use" hint="On shared computers, signs out after this long without a click or key press.">
                <Select
                  aria-labelledby="rule-idle"
                  className="w-40"
                  items={withCurrent(IDLE_MINUTES, idle).map((n) => ({ value: String(n), label: minutesLabel(n) }))}
                  value={idle === undefined ? "" : String(idle)}
                  onValueChange={(value) => save({ idleMinutes: Number(value) })}
                />
              </Rule>
            </>
          )
        )}
      </CardContent>
    </Card>
  );
}
