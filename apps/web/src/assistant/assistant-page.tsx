// The assistant screen: one conversation at full size, named in the address so
// the bar's "Expand" lands on the same one.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect } from "react";
import { Button, buttonClass, EmptyState, Skeleton } from "@/kit";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { aiEnabledQuery } from "./assistant-bar";
import { currentThreadId, isThreadId, newThreadId, setCurrentThread } from "./threads";
import { ThreadView } from "./thread-view";

export function AssistantPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { thread?: string };
  const threadId = isThreadId(search.thread) ? search.thread : currentThreadId();
  const enabled = useQuery({ ...aiEnabledQuery, enabled: frame.offers("aiEnabled") });

  const named = isThreadId(search.thread);
  // The address names the conversation, so a reload or a shared link opens the same one.
  useEffect(() => {
    setCurrentThread(threadId);
    if (!named) void navigate({ to: "/assistant", search: { thread: threadId } as never, replace: true });
  }, [threadId, named, navigate]);

  const startNew = () => void navigate({ to: "/assistant", search: { thread: newThreadId() } as never });
  let body;
  if (enabled.isPending) body = <Skeleton className="h-64 w-full" />;
  else if (enabled.data !== true) {
    body = (
      <EmptyState
        bordered
        title="The assistant is switched off."
        description="Whoever manages the settings can switch it on for this book."
        action={
          <Link to="/settings/assistant" className={buttonClass("outline", "sm")}>
            Assistant settings
          </Link>
        }
      />
    );
  } else body = <ThreadView key={threadId} threadId={threadId} className="h-[calc(100dvh-19rem)] min-h-72 md:h-[calc(100dvh-14rem)]" />;

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col">
      <PageHeader
        title="Assistant"
        description="Ask about your books, or ask Tavoro to record something for you to check and apply."
        actions={
          enabled.data === true && (
            <Button variant="outline" size="sm" onClick={startNew}>
              New conversation
            </Button>
          )
        }
      />
      {body}
    </div>
  );
}
