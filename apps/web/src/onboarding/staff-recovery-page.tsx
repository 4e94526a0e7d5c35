// The support staff's account recovery console. It trusts nothing on this
// side: the service checks the staff account, its two-step sign-in and a fresh
// proof on every call, which goes through the step-up guard.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { toast } from "@/notify/notify";
import { Button } from "@/kit/ui/button";
import { Spinner } from "@/kit/ui/loading";
import { RadioGroup } from "@/kit/ui/controls";
import { authClient, authCode, AuthError } from "@/signin/auth-client";
import { SignInMethods } from "@/signin/methods";
import { InputRow, Notice } from "@/signin/parts";
import { useSession } from "@/signin/session";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { guarded, isStepUpCancelled } from "@/signin/step-up";

const BASE = "/api/staff/recovery";
const TWO_STEP_TEXT = "Turn on two-step sign-in to use staff tools.";
const REFERENCE_MIN = 3;
const REFERENCE_MAX = 200;

type Json = Record<string, unknown>;

interface Member {
  id: string;
  name: string;
  email: string;
  role: string;
}

interface Team {
  id: string;
  name: string;
  role: string;
  members: Member[];
}

interface Account {
  id: string;
  name: string;
  email: string;
  twoFactorEnabled: boolean;
  teams: Team[];
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const isOwner = (role: string) => role.toLowerCase() === "owner";
/** Roles as the service names them ("owner"), shown with a capital. */
const roleLabel = (role: string) => role.charAt(0).toUpperCase() + role.slice(1);
const list = (v: unknown): Json[] => (Array.isArray(v) ? (v.filter((x) => typeof x === "object" && x !== null) as Json[]) : []);

export function readAccount(body: Json): Account | null {
  const a = body.account;
  if (typeof a !== "object" || a === null) return null;
  const r = a as Json;
  return {
    id: text(r.id),
    name: text(r.name),
    email: text(r.email),
    twoFactorEnabled: r.twoFactorEnabled === true,
    teams: list(r.teams).map((t) => ({
      id: text(t.bookId) || text(t.id),
      name: text(t.name),
      role: text(t.role),
      members: list(t.members).map((m) => ({
        id: text(m.userId) || text(m.id),
        name: text(m.name),
        email: text(m.email),
        role: text(m.role),
      })),
    })),
  };
}

export function staffMessage(error: unknown): string {
  const code = authCode(error);
  if (code === "NOT_FOUND") return "Not found";
  if (code === "SECOND_FACTOR_SETUP") return TWO_STEP_TEXT;
  if (code === "OFFLINE") return "Can't reach Tavoro. Check your connection.";
  return error instanceof AuthError && error.message !== code ? error.message : "Try again in a minute.";
}

const STATUS_LABELS: Record<string, string> = {
  approval: "Needs approval",
  pending: "Waiting",
  stopped: "Stopped",
  done: "Done",
  failed: "Didn't apply",
};

function call(path: string, body?: unknown): Promise<Json> {
  return guarded(() => authClient.call(`${BASE}${path}`, body));
}

export function StaffRecoveryPage() {
  const { session, loading } = useSession();
  return (
    <main className="mx-auto grid max-w-4xl gap-6 p-6">
      <h1 className="text-2xl font-semibold">Account recovery</h1>
      {loading ? (
        <Spinner />
      ) : !session ? (
        <div className="grid max-w-md gap-4">
          <p>Sign in with your staff account.</p>
          <SignInMethods callback="/staff/recovery" />
        </div>
      ) : !session.user.twoFactorEnabled ? (
        <Notice>{TWO_STEP_TEXT}</Notice>
      ) : (
        <>
          <FindAccount />
          <Requests />
        </>
      )}
      <StepUpDialog />
    </main>
  );
}

function FindAccount() {
  const queryClient = useQueryClient();
  const [email, setEmail] = useState("");
  const [account, setAccount] = useState<Account | null | undefined>(undefined);
  const [change, setChange] = useState<"twoStep" | "owner">("twoStep");
  const [team, setTeam] = useState("all");
  const [newOwner, setNewOwner] = useState("");
  const [reference, setReference] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      if (!isStepUpCancelled(failure)) setError(staffMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const find = () =>
    run(async () => {
      setResult(null);
      const found = readAccount(await call("/lookup", { email: email.trim() }));
      setAccount(found);
      setChange(found?.twoFactorEnabled ? "twoStep" : "owner");
      setTeam("all");
      setNewOwner("");
    });

  const owned = account?.teams.filter((t) => isOwner(t.role)) ?? [];
  const ownerTeam = owned.find((t) => t.id === team) ?? owned[0];
  const referenceOk = reference.trim().length >= REFERENCE_MIN && reference.trim().length <= REFERENCE_MAX;
  const changeOk = change === "twoStep" ? account?.twoFactorEnabled === true : Boolean(ownerTeam && newOwner);

  const start = () =>
    run(async () => {
      if (!account) return;
      const body =
        change === "twoStep"
          ? { userId: account.id, change: "two_factor_off", bookId: team === "all" ? null : team, reference: reference.trim() }
          : { userId: account.id, change: "owner", bookId: ownerTeam?.id, newOwnerId: newOwner, reference: reference.trim() };
      const answer = (await call("", body)).request as Json | undefined;
      const emailed = typeof answer?.total === "number" ? answer.total : 0;
      setResult(
        answer?.status === "approval"
          ? "Waiting for a second staff member to approve."
          : `Started. Emailing ${emailed} ${emailed === 1 ? "person" : "people"}.`,
      );
      await queryClient.invalidateQueries({ queryKey: ["staff", "recovery"] });
    });

  return (
    <section className="grid gap-4 rounded-xl border p-6">
      <h2 className="text-lg font-semibold">Find the account</h2>
      <div className="flex items-end gap-2">
        <InputRow className="flex-1" label="Account email" type="email" value={email} onChange={setEmail} onEnter={() => email.includes("@") && void find()} />
        <Button onClick={() => void find()} disabled={busy || !email.includes("@")}>
          Find the account
        </Button>
      </div>
      {account === null && <p>No account uses that email.</p>}
      {account && (
        <div className="grid gap-4">
          <div className="text-sm">
            <p className="font-medium">{account.name}</p>
            <p>{account.email}</p>
            <p>{account.twoFactorEnabled ? "Two-step on" : "Two-step off"}</p>
            <ul className="mt-2 list-disc pl-5">
              {account.teams.map((t) => (
                <li key={t.id}>
                  {t.name} · {roleLabel(t.role)}
                </li>
              ))}
            </ul>
          </div>
          <RadioGroup
            aria-label="Change"
            value={change}
            onValueChange={(value) => setChange(value as "twoStep" | "owner")}
            options={[
              ...(account.twoFactorEnabled ? [{ value: "twoStep", label: "Turn off two-step sign-in" }] : []),
              ...(owned.length > 0 ? [{ value: "owner", label: "Make another member the Owner" }] : []),
            ]}
          />
          {change === "twoStep" ? (
            <label className="grid gap-1 text-sm">
              Team
              <select className="h-9 rounded-md border px-2" value={team} onChange={(e) => setTeam(e.target.value)}>
                <option value="all">All their teams</option>
                {account.teams.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name}
                  </option>
                ))}
              </select>
            </label>
          ) : (
            <div className="grid gap-2 text-sm">
              <label className="grid gap-1">
                Team
                <select className="h-9 rounded-md border px-2" value={ownerTeam?.id ?? ""} onChange={(e) => setTeam(e.target.value)}>
                  {owned.map((t) => (
                    <option key={t.id} value={t.id}>
                      {t.name}
                    </option>
                  ))}
                </select>
              </label>
              <label className="grid gap-1">
                New Owner
                <select className="h-9 rounded-md border px-2" value={newOwner} onChange={(e) => setNewOwner(e.target.value)}>
                  <option value="">Choose…</option>
                  {(ownerTeam?.members ?? [])
                    .filter((m) => !isOwner(m.role))
                    .map((m) => (
                      <option key={m.id} value={m.id}>
                        {m.name} · {m.email} · {roleLabel(m.role)}
                      </option>
                    ))}
                </select>
              </label>
            </div>
          )}
          <InputRow
            label="Identity check reference"
            maxLength={REFERENCE_MAX}
            value={reference}
            onChange={setReference}
            hint="Where the identity check is written down, such as a ticket number."
          />
          <Button className="justify-self-start" onClick={() => void start()} disabled={busy || !referenceOk || !changeOk}>
            Start the 24-hour wait
          </Button>
        </div>
      )}
      {result && <Notice tone="info">{result}</Notice>}
      {error && <Notice>{error}</Notice>}
    </section>
  );
}

function Requests() {
  const queryClient = useQueryClient();
  const requests = useQuery({
    queryKey: ["staff", "recovery"],
    queryFn: async () => list((await call("")).requests),
    meta: { inlineError: true },
  });
  const [error, setError] = useState<string | null>(null);
  const act = async (path: "/approve" | "/cancel", id: string) => {
    setError(null);
    try {
      await call(path, { id });
      if (path === "/cancel") toast.success("Cancelled");
      await queryClient.invalidateQueries({ queryKey: ["staff", "recovery"] });
    } catch (failure) {
      if (!isStepUpCancelled(failure)) setError(staffMessage(failure));
    }
  };
  return (
    <section className="grid gap-3 rounded-xl border p-6">
      <h2 className="text-lg font-semibold">Requests</h2>
      {requests.isPending && <Spinner />}
      {requests.isError && !isStepUpCancelled(requests.error) && <Notice>{staffMessage(requests.error)}</Notice>}
      {error && <Notice>{error}</Notice>}
      <table className="w-full text-left text-sm">
        <tbody>
          {(requests.data ?? []).map((r) => {
            const status = text(r.status);
            const teams = Array.isArray(r.teamNames) ? r.teamNames.join(", ") : Array.isArray(r.bookIds) ? r.bookIds.join(", ") : "";
            const change =
              r.change === "owner"
                ? `${text(r.newOwnerName) || text(r.newOwnerId)} becomes Owner of ${teams}`
                : "Two-step sign-in off";
            const stoppedBy = r.stoppedBy === "person" ? "Stopped by the person" : r.stoppedBy === "owner" ? "Stopped by an Owner" : "";
            return (
              <tr key={text(r.id)} className="border-t align-top">
                <td className="py-2 pr-3">
                  {text(r.name) || text(r.email)}
                  <div className="text-xs text-muted-foreground">{text(r.reference)}</div>
                </td>
                <td className="py-2 pr-3">{change}</td>
                <td className="py-2 pr-3">
                  {STATUS_LABELS[status] ?? status}
                  {stoppedBy && <div className="text-xs">{stoppedBy}</div>}
                  {typeof r.sent === "number" && typeof r.total === "number" && (
                    <div className="text-xs">
                      Emailed {r.sent} of {r.total}
                    </div>
                  )}
                  {typeof r.error === "string" && <div className="text-xs text-destructive">{r.error}</div>}
                </td>
                <td className="py-2 pr-3">{text(r.appliesAt)}</td>
                <td className="flex gap-2 py-2">
                  {status === "approval" && (
                    <Button size="sm" onClick={() => void act("/approve", text(r.id))}>
                      Approve
                    </Button>
                  )}
                  {(status === "approval" || status === "pending") && (
                    <Button size="sm" variant="outline" onClick={() => void act("/cancel", text(r.id))}>
                      Cancel
                    </Button>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}

export default StaffRecoveryPage;
