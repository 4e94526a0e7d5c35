// Support access: time-limited access for Tavoro's support staff, allowed and
// switched off by an Owner.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { Badge } from "@/kit/ui/badge";
import { Button } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { Checkbox, RadioGroup } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { InputRow } from "@/signin/parts";
import { dateTime } from "@/signin/devices";
import { teamKey, useTeamBooks, useTeamChange } from "./team-data";
import { EMAIL_MAX, expiresIn } from "./team-rules";
import { LoadFailed } from "./load-failed";


interface Support {
  active: boolean;
  expiresAt: number;
  mode: string;
  bookIds: string[] | null;
  staffEmail: string | null;
}

function readSupport(raw: Record<string, unknown>): Support {
  return {
    active: raw.active === true,
    expiresAt: Date.parse(String(raw.expiresAt ?? "")) || 0,
    mode: raw.mode === "write" ? "write" : "read",
    bookIds: Array.isArray(raw.bookIds) ? raw.bookIds.map(String) : null,
    staffEmail: typeof raw.staffEmail === "string" && raw.staffEmail !== "" ? raw.staffEmail : null,
  };
}

function AllowDialog({ bookId, onClose }: { bookId: string; onClose: () => void }) {
  const change = useTeamChange(bookId);
  const [duration, setDuration] = useState("24h");
  const [mode, setMode] = useState("read");
  const [staffEmail, setStaffEmail] = useState("");
  const books = useTeamBooks(bookId);
  const [some, setSome] = useState<string[] | null>(null);
  const allow = async () => {
    const staff = staffEmail.trim().toLowerCase();
    const scope = books.length > 1 && some !== null ? { bookIds: some } : {};
    const done = await change(
      () => cloudApi.grantSupport(bookId, { duration, mode, ...scope, ...(staff ? { staffEmail: staff } : {}) }),
      { success: (answer) => `Support can open these books until ${dateTime(readSupport(answer).expiresAt)}` },
    );
    if (done !== undefined) onClose();
  };
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title="Allow support access" footer={<Button disabled={some !== null && some.length === 0} onClick={() => void allow()}>Allow</Button>}>
      <div className="grid gap-4">
        <div className="grid gap-2">
          <p className="text-sm font-medium" id="support-for">For</p>
          <RadioGroup aria-labelledby="support-for" value={duration} onValueChange={setDuration} options={[{ value: "24h", label: "24 hours" }, { value: "7d", label: "7 days" }]} />
        </div>
        <div className="grid gap-2">
          <p className="text-sm font-medium" id="support-mode">What support can do</p>
          <RadioGroup aria-labelledby="support-mode" value={mode} onValueChange={setMode} options={[{ value: "read", label: "Look only" }, { value: "write", label: "Make changes" }]} />
        </div>
        {books.length > 1 && (
          <div className="grid gap-2">
            <p className="text-sm font-medium" id="support-books">Books</p>
            <RadioGroup
              aria-labelledby="support-books"
              value={some === null ? "all" : "some"}
              onValueChange={(value) => setSome(value === "all" ? null : [bookId])}
              options={[{ value: "all", label: "All books of this team" }, { value: "some", label: "Only these books" }]}
            />
            {some !== null &&
              books.map((book) => (
                <label key={book.bookId} className="flex items-center gap-2 pl-6 text-sm">
                  <Checkbox
                    checked={some.includes(book.bookId)}
                    onCheckedChange={(on) => setSome(on ? [...some, book.bookId] : some.filter((id) => id !== book.bookId))}
                  />
                  {book.name}
                </label>
              ))}
          </div>
        )}
        <InputRow label="Support person" optional type="email" maxLength={EMAIL_MAX} value={staffEmail} onChange={setStaffEmail} hint="Leave empty to let anyone in support help." />
      </div>
    </ResponsiveDialog>
  );
}

export function SupportTab({ bookId }: { bookId: string }) {
  const change = useTeamChange(bookId);
  const [allowing, setAllowing] = useState(false);
  const query = useQuery({
    queryKey: [...teamKey(bookId), "support"],
    queryFn: async () => readSupport(await cloudApi.support(bookId)),
    meta: { inlineError: true },
    retry: false,
  });
  const support = query.data;
  // What is left is read against when the state was fetched.
  const now = query.dataUpdatedAt;
  const active = support?.active === true && support.expiresAt > now;
  const books = support?.bookIds ? (support.bookIds.length === 1 ? "1 book" : `${support.bookIds.length} books`) : "all books";
  return (
    <Card>
      <CardHeader className="flex flex-row items-start justify-between gap-3">
        <div className="grid gap-1.5">
          <CardTitle>Support access</CardTitle>
          <CardDescription>Let Tavoro support open these books to help you. Their changes show as Tavoro support in the logs.</CardDescription>
        </div>
        {support && <Badge variant={active ? "warning" : "outline"}>{active ? `${expiresIn(support.expiresAt, now)} left` : "Off"}</Badge>}
      </CardHeader>
      <CardContent className="grid gap-3">
        {query.error ? (
          <LoadFailed error={query.error} onRetry={() => void query.refetch()} />
        ) : (
          support && (
            <>
              {active && (
                <p className="text-sm">
                  On until {dateTime(support.expiresAt)}
                  <br />
                  <span className="text-muted-foreground">
                    {support.mode === "write" ? "Can make changes" : "Look only"} · {books} · {support.staffEmail ?? "anyone in support"}
                  </span>
                </p>
              )}
              <div className="flex gap-2">
                <Button variant={active ? "outline" : "default"} onClick={() => setAllowing(true)}>
                  {active ? "Allow support access" : "Allow"}
                </Button>
                {active && (
                  <Button variant="ghost" onClick={() => void change(() => cloudApi.revokeSupport(bookId), { success: "Support access switched off" })}>
                    Switch off now
                  </Button>
                )}
              </div>
            </>
          )
        )}
      </CardContent>
      {allowing && <AllowDialog bookId={bookId} onClose={() => setAllowing(false)} />}
    </Card>
  );
}
