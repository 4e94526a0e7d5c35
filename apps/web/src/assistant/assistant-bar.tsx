// The assistant bar over every screen of the open book: a dialog on medium
// screens and up, a bottom drawer on small ones, toggled by Ctrl+J or ⌘+J and
// by the header's launcher, which is offered only while the book's assistant is
// switched on. "Expand" carries the conversation to the assistant screen.
import { lazy, Suspense, useCallback, useEffect, useReducer, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useRouter, useRouterState } from "@tanstack/react-router";
import { db } from "@/engine/client";
import {
  BREAKPOINTS,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  Drawer,
  DrawerBody,
  DrawerContent,
  DrawerDescription,
  DrawerHeader,
  DrawerTitle,
  Skeleton,
  useMinWidth,
} from "@/kit";
import { registerEntryPoint, type AssistantSubject } from "@/page/entry-points";
import { useFrame } from "@/page/frame-context";
import { currentThreadId, newThreadId, setCurrentThread } from "./threads";

const ThreadView = lazy(() => import("./thread-view").then((module) => ({ default: module.ThreadView })));

export const aiEnabledQuery = { queryKey: ["db", "aiEnabled"], queryFn: async () => (await db.aiEnabled()) === true, meta: { inlineError: true } };

export function isAssistantKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "j";
}

const DESCRIPTION = "Ask about your books. Nothing changes until you apply it.";

// A question handed to the bar: waiting in the box, or asked at once. Each is its own,
// so the same question asked twice is asked twice.
interface BarPrompt {
  text: string;
  send: boolean;
  serial: number;
  about?: AssistantSubject;
}

function BarBody({ threadId, prompt, onExpand, onNew }: { threadId: string; prompt?: BarPrompt; onExpand: () => void; onNew: () => void }) {
  return (
    <div className="flex h-[min(70vh,36rem)] flex-col gap-3">
      <div className="flex justify-end gap-2">
        <Button size="xs" variant="ghost" onClick={onNew}>
          New conversation
        </Button>
        <Button size="xs" variant="outline" onClick={onExpand}>
          Expand
        </Button>
      </div>
      <Suspense fallback={<Skeleton className="h-full w-full" />}>
        <ThreadView
          key={`${threadId} ${prompt?.serial ?? ""}`}
          threadId={threadId}
          prompt={prompt?.text}
          sendPrompt={prompt?.send}
          about={prompt?.about}
          className="flex-1"
          focusBox
        />
      </Suspense>
    </div>
  );
}

export function AssistantBar() {
  const frame = useFrame();
  const navigate = useNavigate();
  const wide = useMinWidth(BREAKPOINTS.md);
  const on = !!frame.status?.company && frame.offers("aiEnabled");
  const enabled = useQuery({ ...aiEnabledQuery, enabled: on }).data === true && on;
  const router = useRouter();
  // The page the bar was opened on: a card that opens a screen (the draft it made) leaves the bar behind.
  const [openOn, setOpenOn] = useState<string | null>(null);
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const open = openOn === pathname;
  const setOpen = useCallback((next: boolean) => setOpenOn(next ? router.state.location.pathname : null), [router]);
  const [prompt, setPrompt] = useState<BarPrompt | undefined>(undefined);
  // The screen may have moved the conversation on; the bar follows it each time it draws.
  const threadId = currentThreadId();
  const [, redraw] = useReducer((count: number) => count + 1, 0);

  const toggle = useCallback((question?: string, send = false, about?: AssistantSubject) => {
    if (question) {
      setPrompt((was) => ({ text: question, send, serial: (was?.serial ?? 0) + 1, ...(about ? { about } : {}) }));
      setOpen(true);
    } else {
      const here = router.state.location.pathname;
      setOpenOn((was) => (was === here ? null : here));
    }
  }, [router, setOpen]);

  useEffect(() => {
    if (!enabled) return;
    const unplug = registerEntryPoint("askAssistant", toggle);
    const onKey = (event: KeyboardEvent) => {
      if (!isAssistantKey(event)) return;
      event.preventDefault();
      toggle();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      unplug();
      window.removeEventListener("keydown", onKey);
    };
  }, [enabled, toggle]);

  if (!enabled) return null;
  const expand = () => {
    setOpen(false);
    void navigate({ to: "/assistant", search: { thread: threadId } as never });
  };
  const startNew = () => {
    const id = newThreadId();
    setCurrentThread(id);
    setPrompt(undefined);
    redraw();
  };
  const body = <BarBody threadId={threadId} prompt={prompt} onExpand={expand} onNew={startNew} />;
  if (wide) {
    return (
      <Dialog open={open} onOpenChange={setOpen}>
        {open && (
          <DialogContent className="sm:max-w-xl">
            <DialogTitle>Ask Tavoro</DialogTitle>
            <DialogDescription>{DESCRIPTION}</DialogDescription>
            {body}
          </DialogContent>
        )}
      </Dialog>
    );
  }
  return (
    <Drawer open={open} onOpenChange={setOpen}>
      {open && (
        <DrawerContent>
          <DrawerHeader>
            <DrawerTitle>Ask Tavoro</DrawerTitle>
            <DrawerDescription>{DESCRIPTION}</DrawerDescription>
          </DrawerHeader>
          <DrawerBody>{body}</DrawerBody>
        </DrawerContent>
      )}
    </Drawer>
  );
}
