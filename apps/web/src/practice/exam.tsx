// Sitting the partner exam: one question at a time against the deadline, the
// answers kept in this tab's session so a reload keeps them, and handed in by
// themselves when the time is up.
import { useCallback, useEffect, useRef, useState } from "react";
import { Button, cn, useConfirm } from "@/kit";
import { readStoredJson, removeStored, writeStoredJson } from "@/device/storage";
import { reportError, toast } from "@/notify/notify";
import { countdown, handInQuestion } from "./partner-rules";
import { partnersApi, type ExamAttempt, type ExamResult } from "./partners-api";

export const TIME_IS_UP = "Time is up. Your answers were handed in.";
const ONE_MINUTE_MS = 60_000;

export const examKey = (attemptId: string) => `tavoro.practice.exam:${attemptId}`;

/** The kept answers of an attempt: one per question, each null or a choice from 0 to 9. */
export function keptAnswers(attemptId: string, questions: number): (number | null)[] {
  const raw = readStoredJson("session", examKey(attemptId));
  const list = Array.isArray(raw) ? raw : [];
  return Array.from({ length: questions }, (_, index) => {
    const value: unknown = list[index];
    return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 9 ? value : null;
  });
}

export function ExamSitting({ attempt, onDone }: { attempt: ExamAttempt; onDone: (result: ExamResult) => void }) {
  const total = attempt.questions.length;
  const [answers, setAnswers] = useState(() => keptAnswers(attempt.attemptId, total));
  const [at, setAt] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const [handing, setHanding] = useState(false);
  const handedIn = useRef(false);
  const { ask, element } = useConfirm();
  const deadline = Date.parse(attempt.deadline);
  const left = deadline - now;

  const choose = (choice: number) => {
    const next = answers.map((answer, index) => (index === at ? choice : answer));
    setAnswers(next);
    writeStoredJson("session", examKey(attempt.attemptId), next);
  };

  const handIn = useCallback(
    async (byTime: boolean) => {
      if (handedIn.current) return;
      handedIn.current = true;
      setHanding(true);
      try {
        const result = await partnersApi.submitExam(attempt.attemptId, keptAnswers(attempt.attemptId, total));
        removeStored("session", examKey(attempt.attemptId));
        if (byTime) toast.info(TIME_IS_UP);
        onDone(result);
      } catch (error) {
        handedIn.current = false;
        setHanding(false);
        reportError(error, { source: "operation", operation: "save" });
      }
    },
    [attempt.attemptId, total, onDone],
  );

  // At the deadline the answers go by themselves, from the clock's own tick.
  const latestHandIn = useRef(handIn);
  const autoHandedIn = useRef(false);
  useEffect(() => {
    latestHandIn.current = handIn;
  }, [handIn]);
  useEffect(() => {
    const timer = window.setInterval(() => {
      const tick = Date.now();
      setNow(tick);
      // Once only: after a failed hand-in the button stays for the user to try again.
      if (tick >= deadline && !autoHandedIn.current) {
        autoHandedIn.current = true;
        void latestHandIn.current(true);
      }
    }, 1000);
    return () => window.clearInterval(timer);
  }, [deadline]);

  const question = attempt.questions[at]!;
  const answered = answers.filter((answer) => answer !== null).length;
  return (
    <div className="flex flex-col gap-4 rounded-lg border p-4" data-slot="exam">
      <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
        <span className="font-medium">{`Question ${at + 1} of ${total}`}</span>
        <span role="timer" className={cn("tabular-nums", left < ONE_MINUTE_MS ? "font-semibold text-red-700 dark:text-red-400" : "text-muted-foreground")}>
          {countdown(left)}
        </span>
      </div>
      <div role="progressbar" aria-label="Answered" aria-valuemin={0} aria-valuemax={total} aria-valuenow={answered} className="h-1.5 w-full overflow-hidden rounded-full bg-muted">
        <div className="h-full bg-primary" style={{ width: `${total ? (answered / total) * 100 : 0}%` }} />
      </div>
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 font-medium">{question.question}</legend>
        {question.choices.map((choice, index) => (
          <label key={index} className="flex items-center gap-2 rounded-md border px-3 py-2 text-sm has-[:checked]:border-primary">
            <input type="radio" name={`question-${at}`} checked={answers[at] === index} onChange={() => choose(index)} className="size-4 accent-primary" />
            {choice}
          </label>
        ))}
      </fieldset>
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" disabled={at === 0} onClick={() => setAt(at - 1)}>
          Previous
        </Button>
        <Button variant="outline" disabled={at === total - 1} onClick={() => setAt(at + 1)}>
          Next
        </Button>
        <Button
          className="ml-auto"
          disabled={handing}
          onClick={() => {
            void ask({ title: handInQuestion(answers), confirmLabel: "Hand in" }).then((yes) => {
              if (yes) void handIn(false);
            });
          }}
        >
          Hand in
        </Button>
      </div>
      {element}
    </div>
  );
}
