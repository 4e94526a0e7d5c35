// The toaster: shows the toast queue in a corner of the page, each toast with at
// most one action and a close button.
import { useEffect, useSyncExternalStore } from "react";
import {
  currentToasts,
  dismissToast,
  mountToaster,
  subscribeToasts,
  type Toast,
} from "./toasts";
import { LinkedText } from "./screen-links";

const KIND_STYLES: Record<Toast["kind"], string> = {
  success: "border-l-emerald-600",
  error: "border-l-red-600",
  info: "border-l-sky-600",
  warning: "border-l-amber-500",
  loading: "border-l-stone-400",
};

function ToastCard({ toast }: { toast: Toast }) {
  return (
    <li
      role={toast.kind === "error" ? "alert" : "status"}
      data-toast-id={toast.id}
      className={`pointer-events-auto flex w-80 max-w-full gap-3 rounded-lg border border-l-4 border-stone-200 bg-white p-3 text-sm text-stone-900 shadow-lg dark:border-stone-700 dark:bg-stone-800 dark:text-stone-50 ${KIND_STYLES[toast.kind]}`}
    >
      <div className="min-w-0 flex-1">
        <p className="font-medium">
          <LinkedText>{toast.title}</LinkedText>
        </p>
        {toast.description ? (
          <p className="mt-1 text-stone-600 dark:text-stone-300">
            <LinkedText>{toast.description}</LinkedText>
          </p>
        ) : null}
        {toast.action ? (
          <button
            type="button"
            className="mt-2 rounded-md bg-stone-900 px-3 py-1 text-xs font-medium text-white hover:bg-stone-700 dark:bg-stone-100 dark:text-stone-900"
            onClick={toast.action.onClick}
          >
            {toast.action.label}
          </button>
        ) : null}
      </div>
      <button
        type="button"
        aria-label="Close"
        className="h-6 w-6 shrink-0 rounded text-stone-500 hover:bg-stone-100 dark:hover:bg-stone-700"
        onClick={() => dismissToast(toast.id)}
      >
        ×
      </button>
    </li>
  );
}

export function Toaster() {
  const toasts = useSyncExternalStore(subscribeToasts, currentToasts, currentToasts);
  useEffect(() => mountToaster(), []);
  return (
    <section aria-label="Notifications" aria-live="polite" data-toaster="">
      <ol className="pointer-events-none fixed right-4 bottom-4 z-50 flex flex-col gap-2">
        {toasts.map((toast) => (
          <ToastCard key={toast.id} toast={toast} />
        ))}
      </ol>
    </section>
  );
}
