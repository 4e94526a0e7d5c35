// The page-wide error boundary: a render failure anywhere below it is reported and
// replaced by a screen that offers to try again or go home.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { PRODUCT_NAME, SUPPORT_EMAIL } from "@/base/constants";
import { reportError } from "@/notify/notify";

interface State {
  error: unknown;
  failed: boolean;
}

export class PageErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, _info: ErrorInfo): void {
    reportError(error, { source: "boundary", operation: "load" });
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <main role="alert" className="mx-auto flex max-w-md flex-col items-start gap-4 p-6">
        <h1 className="text-xl font-semibold">{PRODUCT_NAME} couldn't show this page</h1>
        <p>
          Try opening it again. If this keeps happening, contact{" "}
          <a className="underline" href={`mailto:${SUPPORT_EMAIL}`}>
            {SUPPORT_EMAIL}
          </a>
          .
        </p>
        <div className="flex items-center gap-4">
          <button
            type="button"
            className="rounded-md bg-stone-900 px-4 py-2 text-sm font-medium text-white dark:bg-stone-100 dark:text-stone-900"
            onClick={() => this.setState({ error: null, failed: false })}
          >
            Try again
          </button>
          <a className="text-sm font-medium underline" href="/">
            Go home
          </a>
        </div>
      </main>
    );
  }
}
