// The employee's own training on /me: the sessions they are on, newest first, and the
// certificates they hold with where each stands. Left out while the engine does not serve it.
import { useQuery } from "@tanstack/react-query";
import { Badge, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsGranted } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { usePeopleFormat } from "../people-format";
import { CertificateLine } from "./certificates-tab";
import { sessionDays, STATUS_BADGE } from "./session-dialog";
import { myTrainingQuery } from "./training-reads";
import { TRAINING_WORDS as W } from "./training-words";

export function MyTrainingCard() {
  const frame = useFrame();
  // With its feature off there is nothing of it to show an employee.
  const served = useMethodsGranted("myTraining") && moduleOn(frame.gate, "training");
  return served ? <MyTraining /> : null;
}

function MyTraining() {
  const format = usePeopleFormat();
  const mine = useQuery(myTrainingQuery);
  let body;
  if (mine.isPending) body = <Skeleton className="h-20" />;
  else if (mine.isError) body = <RetryAlert title={W.myLoadFailed} onRetry={() => void mine.refetch()} error={mine.error} />;
  else if (mine.data.sessions.length === 0 && mine.data.certificates.length === 0) body = <EmptyState size="sm" title={W.myNothing} description={W.myNothingHint} />;
  else
    body = (
      <div className="flex flex-col gap-4 text-sm">
        {mine.data.certificates.length > 0 && (
          <section aria-label={W.myCertificates} className="flex flex-col gap-1">
            <h3 className="font-medium">{W.myCertificates}</h3>
            <ul className="flex flex-col divide-y">
              {mine.data.certificates.map((certificate) => (
                <li key={certificate.id} aria-label={certificate.title} className="flex flex-wrap items-center justify-between gap-2 py-2">
                  <CertificateLine certificate={certificate} format={format} />
                </li>
              ))}
            </ul>
          </section>
        )}
        {mine.data.sessions.length > 0 && (
          <section aria-label={W.mySessions} className="flex flex-col gap-1">
            <h3 className="font-medium">{W.mySessions}</h3>
            <ul className="flex flex-col divide-y">
              {mine.data.sessions.map((session) => (
                <li key={session.sessionId} aria-label={session.courseTitle} className="flex flex-wrap items-center justify-between gap-2 py-2">
                  <span className="flex min-w-0 flex-col">
                    <span className="font-medium">{session.courseTitle}</span>
                    <span className="text-muted-foreground">{sessionDays(session, format)}</span>
                  </span>
                  <Badge variant={session.sessionStatus === "cancelled" ? STATUS_BADGE.cancelled : session.attendance === "attended" ? "success" : "outline"}>
                    {session.sessionStatus === "cancelled" ? W.sessionStatus.cancelled : W.attendanceStatus[session.attendance]}
                  </Badge>
                </li>
              ))}
            </ul>
          </section>
        )}
      </div>
    );
  return (
    <Card size="sm" role="region" aria-label={W.mine}>
      <CardHeader>
        <CardTitle>{W.mine}</CardTitle>
        <CardDescription>{W.mineIntro}</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
