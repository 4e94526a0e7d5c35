// The notices the books wrote for people, to deliver: each to a phone or an e-mail address
// opens the person's own mail or messages app with the words filled in, then is marked
// sent; each to the members holding a permission is read here and marked read. The
// people screens list both; payroll lists the ones to its own people.
//
// The list is the notices waiting, under a `db` key: every write marks it stale, so a
// write that tells someone something shows its notice at once.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, buttonClass, Card, CardContent, CardDescription, CardHeader, CardTitle, formatLongDate, localeForPack, RetryAlert, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { PERMISSIONS } from "@/engine/catalogue.generated";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { formMessage } from "@/notify/errors";
import { NOTICE_WORDS as WORDS } from "./hr-notice-words";
import { useFrame } from "./frame-context";

export interface HrNotice {
  id: string;
  kind: string;
  employeeId: string | null;
  channel: "phone" | "email" | "members";
  recipient: string;
  text: string;
  createdAt: string;
  sentAt: string | null;
}

export const hrNoticesQuery = queryOptions({
  queryKey: ["db", "hr-notices"],
  queryFn: async () => ((await db.hrNotices()) ?? []) as HrNotice[],
  meta: { inlineError: true },
});

const grantName = (grant: string) => (PERMISSIONS as Record<string, string>)[grant] ?? grant;

/** Where the person's own app sends the words: their mail for an address, their messages for a phone. */
export function noticeLink(notice: HrNotice): string | null {
  if (notice.channel === "email") return `mailto:${encodeURIComponent(notice.recipient)}?subject=${encodeURIComponent(WORDS.subject)}&body=${encodeURIComponent(notice.text)}`;
  if (notice.channel === "phone") return `sms:${notice.recipient.replace(/[^\d+]/g, "")}?body=${encodeURIComponent(notice.text)}`;
  return null;
}

function NoticeRow({ notice }: { notice: HrNotice }) {
  const frame = useFrame();
  const canMark = useMethodsAllowed("markHrNoticeSent");
  const [busy, setBusy] = useState(false);
  const link = noticeLink(notice);
  const to = notice.channel === "email" ? WORDS.byEmail(notice.recipient) : notice.channel === "phone" ? WORDS.byText(notice.recipient) : WORDS.forHolders(grantName(notice.recipient));
  const mark = async () => {
    setBusy(true);
    try {
      await db.markHrNoticeSent(notice.id);
      toast.success(link ? WORDS.marked : WORDS.markedRead);
      void invalidateBooks();
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="hr-notice" aria-label={notice.text}>
      <span className="flex min-w-0 flex-col gap-0.5">
        <span className="font-medium break-words">{notice.text}</span>
        <span className="text-muted-foreground break-words">{[to, formatLongDate(notice.createdAt.slice(0, 10), localeForPack(frame.packId))].join(" · ")}</span>
      </span>
      <span className="flex shrink-0 flex-wrap gap-2">
        {link && (
          <a href={link} className={buttonClass("outline", "sm")}>
            {notice.channel === "email" ? WORDS.writeEmail : WORDS.writeText}
          </a>
        )}
        {canMark && (
          <Button size="sm" variant={link ? "default" : "outline"} disabled={busy} onClick={() => void mark()}>
            {link ? WORDS.markSent : WORDS.markRead}
          </Button>
        )}
      </span>
    </li>
  );
}

/** `only`: the permission whose members notices to list (payroll's own); every deliverable notice when left out. Nothing while none waits. */
export function NoticesCard({ only }: { only?: string }) {
  const granted = useMethodsGranted("hrNotices");
  const notices = useQuery({ ...hrNoticesQuery, enabled: granted });
  if (!granted || notices.isPending) return null;
  if (notices.isError) return <RetryAlert title={WORDS.failed} onRetry={() => void notices.refetch()} error={notices.error} />;
  const rows = only ? notices.data.filter((notice) => notice.channel === "members" && notice.recipient === only) : notices.data;
  if (rows.length === 0) return null;
  const toSend = rows.some((notice) => notice.channel !== "members");
  return (
    <Card size="sm" role="region" aria-label={toSend ? WORDS.title : WORDS.membersTitle}>
      <CardHeader>
        <CardTitle>{toSend ? WORDS.title : WORDS.membersTitle}</CardTitle>
        <CardDescription>{toSend ? WORDS.hint : WORDS.membersHint}</CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y text-sm">
          {rows.map((notice) => (
            <NoticeRow key={notice.id} notice={notice} />
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
