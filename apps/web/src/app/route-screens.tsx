// The route-level screens: the skeleton shown while a route loads, the screen of a
// route that failed (reported once, with a retry), and the not-found screen.
import { useEffect, useEffectEvent } from "react";
import { Link, useRouter, type ErrorComponentProps } from "@tanstack/react-router";
import { supportChatLink } from "@/page/support";
import { reportError } from "@/notify/notify";

const linkClass = "text-sm font-medium underline underline-offset-2";
const buttonClass =
  "rounded-md bg-stone-900 px-4 py-2 text-sm font-medium text-white hover:bg-stone-700 dark:bg-stone-100 dark:text-stone-900";

export function RoutePending() {
  return (
    <div aria-busy="true" className="mx-auto max-w-5xl animate-pulse space-y-4 p-6">
      <span className="sr-only">Opening your books…</span>
      <div className="h-8 w-1/3 rounded bg-stone-200 dark:bg-stone-700" />
      <div className="grid grid-cols-3 gap-4">
        <div className="h-24 rounded-lg bg-stone-200 dark:bg-stone-700" />
        <div className="h-24 rounded-lg bg-stone-200 dark:bg-stone-700" />
        <div className="h-24 rounded-lg bg-stone-200 dark:bg-stone-700" />
      </div>
      <div className="h-64 rounded-lg bg-stone-200 dark:bg-stone-700" />
    </div>
  );
}

export function RouteError({ error, reset }: ErrorComponentProps) {
  const router = useRouter();
  const retry = () => {
    reset();
    return router.invalidate();
  };
  // Reported when the error arrives, not on every render; the reporter also drops
  // an error object it has seen, so each failure is reported once.
  const report = useEffectEvent((failure: unknown) => {
    reportError(failure, { source: "route", operation: "load", retry });
  });
  useEffect(() => {
    report(error);
  }, [error]);
  const chat = supportChatLink("a page that didn't load");
  return (
    <section role="alert" className="mx-auto flex max-w-md flex-col items-start gap-4 p-6">
      <h1 className="text-xl font-semibold">This page didn't load</h1>
      <button type="button" className={buttonClass} onClick={() => void retry()}>
        Try again
      </button>
      <div className="flex flex-wrap gap-4">
        <Link to="/" className={linkClass}>
          Go to Home
        </Link>
        <Link to="/settings/backups" className={linkClass}>
          Restore from backup
        </Link>
        {chat ? (
          <a href={chat} className={linkClass}>
            Get help on WhatsApp
          </a>
        ) : null}
      </div>
    </section>
  );
}

export function NotFound() {
  return (
    <section className="mx-auto flex max-w-md flex-col items-start gap-4 p-6">
      <h1 className="text-xl font-semibold">Page not found</h1>
      <Link to="/" className={linkClass}>
        Go to Home
      </Link>
    </section>
  );
}
