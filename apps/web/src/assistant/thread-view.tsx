// One conversation: the person's questions, the assistant's answers and the
// questions it asks back (with their choices), a card for each change it
// proposed, what went wrong, and the box to ask the next thing or answer the
// question waiting. A conversation opened afresh is told again as the service
// kept it.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, cn, EmptyState, Spinner, Textarea } from "@/kit";
import type { AssistantSubject } from "@/page/entry-points";
import { ChangeCard } from "./change-card";
import { assistantService, bookContextFor, threadSource } from "./service";
import { answerQuestion, ask, openQuestion, restoreThread, stop, useThread, type ThreadItem } from "./threads";

const EXAMPLES = ["What did we spend on fuel this month?", "Who owes us money?", "Record 2,500 for fuel paid in cash today"];

interface ItemProps {
  threadId: string;
  item: ThreadItem;
  changes: ReturnType<typeof useThread>["changes"];
  onChoose: (questionId: string, choice: string) => void;
}

function Item({ threadId, item, changes, onChoose }: ItemProps) {
  switch (item.kind) {
    case "question":
      return (
        <div className="flex justify-end">
          <p data-slot="assistant-question" className="max-w-[85%] whitespace-pre-wrap rounded-lg bg-primary px-3 py-2 text-sm text-primary-foreground">
            {item.text}
          </p>
        </div>
      );
    case "answer":
      return (
        <p data-slot="assistant-answer" className="max-w-[85%] whitespace-pre-wrap rounded-lg bg-muted px-3 py-2 text-sm">
          {item.text}
        </p>
      );
    case "asked": {
      const waiting = item.state === "open" || item.state === "sending";
      return (
        <div data-slot="assistant-asked" role="group" aria-label={item.text} className="flex max-w-[85%] flex-col gap-2 rounded-lg border bg-muted px-3 py-2 text-sm">
          <p className="whitespace-pre-wrap font-medium">{item.text}</p>
          {waiting && item.choices.length > 0 && (
            <div className="flex flex-wrap gap-2">
              {item.choices.map((choice) => (
                <Button key={choice} size="xs" variant="outline" disabled={item.state === "sending"} onClick={() => onChoose(item.questionId, choice)}>
                  {choice}
                </Button>
              ))}
            </div>
          )}
          {waiting && <p className="text-xs text-muted-foreground">{item.choices.length > 0 ? "Choose one, or type your answer below." : "Type your answer below."}</p>}
        </div>
      );
    }
    case "change": {
      const change = changes[item.changeId];
      return change ? <ChangeCard threadId={threadId} change={change} /> : null;
    }
    case "error":
      return (
        <Alert variant="destructive">
          <AlertDescription>{item.text}</AlertDescription>
        </Alert>
      );
  }
}

/** The book's context for a turn, naming the record it is about when there is one. */
async function contextAbout(threadId: string, about: AssistantSubject | undefined): Promise<unknown> {
  const context = await bookContextFor(threadId);
  if (!about) return context;
  const base = context !== null && typeof context === "object" && !Array.isArray(context) ? context : {};
  return { ...base, about };
}

/** A conversation; a new `prompt` needs a new `key` to fill the box again, or to send it again. */
export function ThreadView({
  threadId,
  prompt,
  sendPrompt = false,
  about,
  className,
  focusBox = false,
}: {
  threadId: string;
  prompt?: string;
  /** The prompt is a question the person already asked: it is sent at once, not left in the box. */
  sendPrompt?: boolean;
  /** The record the screen asked about: each turn asked from here names it in its context. */
  about?: AssistantSubject;
  className?: string;
  /** Opened on purpose (the bar), so typing goes straight into the box. */
  focusBox?: boolean;
}) {
  const thread = useThread(threadId);
  const [text, setText] = useState(sendPrompt ? "" : (prompt ?? ""));
  const end = useRef<HTMLDivElement>(null);
  const asked = useRef(false);
  const service = assistantService();
  const contextOf = () => contextAbout(threadId, about);

  const waiting = openQuestion(thread);

  useEffect(() => {
    // A conversation that cannot be read back starts empty; asking still works.
    restoreThread(
      threadSource((method, args) => db[method]!(...args)),
      threadId,
    ).catch(() => {});
  }, [threadId]);
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [thread.items.length, thread.busy]);
  useEffect(() => {
    const question = prompt?.trim() ?? "";
    if (!sendPrompt || question === "" || asked.current) return;
    asked.current = true;
    void ask(assistantService(), threadId, question, () => contextAbout(threadId, about));
  }, [prompt, sendPrompt, threadId, about]);

  const answer = (questionId: string, reply: string) => void answerQuestion(service, threadId, questionId, reply);
  const send = () => {
    const typed = text.trim();
    if (typed === "") return;
    // While the assistant waits on a question, what the person types answers it.
    if (waiting) {
      if (waiting.state !== "open") return;
      setText("");
      answer(waiting.questionId, typed);
      return;
    }
    if (thread.busy) return;
    setText("");
    void ask(service, threadId, typed, contextOf);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      send();
    }
  };

  return (
    <div className={cn("flex min-h-0 flex-col gap-3", className)}>
      <div role="log" aria-label="Conversation" aria-live="polite" className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto">
        {thread.items.length === 0 ? (
          <EmptyState
            size="sm"
            title="Ask about your books"
            description="Ask a question, or ask Tavoro to record something. Nothing changes in your books until you apply it."
          >
            <div className="flex flex-wrap justify-center gap-2">
              {EXAMPLES.map((example) => (
                <Button key={example} size="xs" variant="outline" onClick={() => setText(example)}>
                  {example}
                </Button>
              ))}
            </div>
          </EmptyState>
        ) : (
          thread.items.map((item) => <Item key={item.key} threadId={threadId} item={item} changes={thread.changes} onChoose={answer} />)
        )}
        {thread.busy && !waiting && (
          <p className="flex items-center gap-2 text-sm text-muted-foreground" role="status">
            <Spinner decorative /> Working on it…
          </p>
        )}
        <div ref={end} />
      </div>
      <form
        className="flex items-end gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          send();
        }}
      >
        <Textarea
          aria-label="Your message"
          placeholder={waiting ? "Type your answer…" : "Ask Tavoro…"}
          rows={2}
          maxLength={8000}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          autoFocus={focusBox}
          className="min-h-0 flex-1 resize-none"
        />
        {thread.busy && (
          <Button type="button" variant="outline" onClick={() => stop(service, threadId)}>
            Stop
          </Button>
        )}
        {(!thread.busy || waiting) && (
          <Button type="submit" disabled={text.trim() === "" || waiting?.state === "sending"}>
            Send
          </Button>
        )}
      </form>
    </div>
  );
}
