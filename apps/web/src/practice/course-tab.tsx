// The course tab: the partner course's six lessons, and the exam with its
// card, its sitting and its result, and the certificate once passed.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Skeleton } from "@/kit";
import { saveFile } from "@/files/save";
import { reportError } from "@/notify/notify";
import { certificateFileName, certificatePdf } from "./certificate";
import { ExamSitting } from "./exam";
import { SignInPrompt } from "./leads-tab";
import { LESSONS, boldRuns } from "./lessons";
import { partnerKey, partnerQuery } from "./partner-query";
import { longDay } from "@/clients/client-parts";
import { partnersApi, type Certificate, type ExamAttempt, type ExamResult, type ExamStanding } from "./partners-api";

function Lessons() {
  const [at, setAt] = useState(0);
  const lesson = LESSONS[at]!;
  return (
    <Card>
      <CardHeader>
        <CardDescription>{`Lesson ${at + 1} of ${LESSONS.length}`}</CardDescription>
        <CardTitle>{lesson.title}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {lesson.blocks.map((block, index) =>
          "p" in block ? (
            <p key={index}>
              {boldRuns(block.p).map((run, part) => (run.bold ? <strong key={part}>{run.text}</strong> : <span key={part}>{run.text}</span>))}
            </p>
          ) : (
            <ul key={index} className="list-disc pl-5">
              {block.ul.map((item) => (
                <li key={item}>{item}</li>
              ))}
            </ul>
          ),
        )}
        <div className="flex gap-2">
          <Button variant="outline" size="sm" disabled={at === 0} onClick={() => setAt(at - 1)}>
            Previous lesson
          </Button>
          <Button variant="outline" size="sm" disabled={at === LESSONS.length - 1} onClick={() => setAt(at + 1)}>
            Next lesson
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

export function resultText(result: ExamResult, passMark: number): string {
  if (result.late) return "This exam was handed in after its time, so it counts as not passed.";
  return result.passed ? `You passed with ${result.score}%.` : `You scored ${result.score}%. The pass mark is ${passMark}%.`;
}

function attemptsText(exam: ExamStanding): string {
  if (exam.attemptsLeft > 0) return `${exam.attemptsLeft} of ${exam.attempts} attempts left in ${exam.windowDays} days`;
  return `No attempts left. You can try again from ${exam.nextAttemptAt ? longDay(exam.nextAttemptAt) : "later"}.`;
}

async function downloadCertificate(certificate: Certificate): Promise<void> {
  try {
    await saveFile(new Blob([certificatePdf(certificate) as BlobPart], { type: "application/pdf" }), certificateFileName(certificate.holder), "pdf");
  } catch (error) {
    reportError(error, { source: "operation", operation: "export" });
  }
}

function ExamCard({ exam, partner, onStart, starting, result }: { exam: ExamStanding; partner: boolean; onStart: () => void; starting: boolean; result: ExamResult | null }) {
  const certificate = result?.certificate ?? exam.certificate;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Partner exam</CardTitle>
        <CardDescription>{`${exam.questions} questions · ${exam.minutes} minutes · pass mark ${exam.passMark}%`}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-2 text-sm">
        {result && (
          <p className="font-medium" role="status">
            {resultText(result, exam.passMark)}
          </p>
        )}
        <p>{exam.passedAt ? `Passed on ${longDay(exam.passedAt)}` : "Passing makes your firm eligible for Certified Partner."}</p>
        {exam.lastScore !== null && <p>{`Last score: ${exam.lastScore}%`}</p>}
        {partner && <p className="text-muted-foreground">{attemptsText(exam)}</p>}
        {certificate && <p>{`Certificate ${certificate.id}`}</p>}
        <div className="flex flex-wrap gap-2 pt-1">
          {partner ? (
            (exam.open || exam.attemptsLeft > 0) && (
              <Button onClick={onStart} disabled={starting}>
                {exam.open ? "Go back to the exam" : "Start the exam"}
              </Button>
            )
          ) : (
            <p className="text-muted-foreground">Join the partner programme to sit the exam.</p>
          )}
          {certificate && (
            <Button variant="outline" onClick={() => void downloadCertificate(certificate)}>
              Download certificate
            </Button>
          )}
        </div>
      </CardContent>
    </Card>
  );
}

export function CourseTab({ userId }: { userId: string | null }) {
  const queryClient = useQueryClient();
  const me = useQuery({ ...partnerQuery(userId ?? ""), enabled: userId !== null });
  const [attempt, setAttempt] = useState<ExamAttempt | null>(null);
  const [result, setResult] = useState<ExamResult | null>(null);
  const [starting, setStarting] = useState(false);

  const start = async () => {
    setStarting(true);
    try {
      setResult(null);
      setAttempt(await partnersApi.startExam());
    } catch (error) {
      reportError(error, { source: "operation", operation: "load" });
    } finally {
      setStarting(false);
    }
  };
  const done = (outcome: ExamResult) => {
    setAttempt(null);
    setResult(outcome);
    void queryClient.invalidateQueries({ queryKey: partnerKey(userId ?? "") });
  };

  let exam;
  if (userId === null) exam = <SignInPrompt text="Sign in to join the partner programme and receive leads." />;
  else if (me.isPending) exam = <Skeleton className="h-32 w-full" />;
  else if (me.isError)
    exam = (
      <Button variant="outline" onClick={() => void me.refetch()}>
        Try again
      </Button>
    );
  else if (me.data && attempt) exam = <ExamSitting attempt={attempt} onDone={done} />;
  else if (me.data) exam = <ExamCard exam={me.data.exam} partner={!!me.data.partner} onStart={() => void start()} starting={starting} result={result} />;

  return (
    <div className="grid gap-4 lg:grid-cols-2">
      <Lessons />
      <div>{exam}</div>
    </div>
  );
}
