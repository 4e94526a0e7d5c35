// The main module's boot: the router and query cache, the pending screen, the core
// module and device identity loaded in parallel, then the routed application; the
// start-up report and the bundle verdict to the desktop shell; the failure screen
// with its retry; and, once ready, telemetry and the update checks.
import { StrictMode, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { RouterProvider, type RouterHistory } from "@tanstack/react-router";
import { startActivationMeasurement } from "@/app/activation";
import { PendingScreen } from "@/app/pending-screen";
import { createAppRouter, type AppRouter } from "@/app/router";
import {
  recordEvent,
  recordPageView,
  setKnownErrorCodes,
  setTelemetryContext,
  setTelemetryDesktop,
  startConsent,
  startTelemetry,
} from "@/base/telemetry";
import { PageErrorBoundary } from "@/boot/error-boundary";
import { StartupFailureScreen } from "@/boot/failure-screen";
import { loadFirstScreenCode, startFirstReads } from "@/boot/first-screen";
import { afterTwoFrames } from "@/boot/frames";
import { joinPageServices } from "@/boot/page-services";
import { StartupFailure } from "@/boot/startup-failure";
import { noteMainModuleRunning, reportStartup, timed, type StartupOutcome } from "@/boot/timings";
import { registerServiceWorker } from "@/boot/service-worker";
import { defaultUpdateDeps, UpdateChecks } from "@/boot/updates";
import { queryClient as pageQueryClient, STATUS_KEY } from "@/engine/query-client";
import { activeBusiness } from "@/device/businesses";
import { setTelemetrySink } from "@/engine/telemetry-events";
import { invoke, isDesktopHost, loadDeviceIdentity } from "@/host/desktop";
import { ERROR_CODES, originalCode } from "@/notify/errors";
import { installGlobalErrorListeners, reportError, setNavigate } from "@/notify/notify";
import { Toaster } from "@/notify/toaster";
import { loadCoreModule } from "@/wasm/core";
import { loadHelpers } from "@/wasm/helpers";

export interface BootDeps {
  desktop: boolean;
  invoke: (command: string, args?: unknown) => Promise<unknown>;
  // The engine client needs only the helpers module; every screen also needs the core module.
  loadHelpers: () => Promise<void>;
  loadCoreModule: () => Promise<void>;
  loadDeviceIdentity: () => Promise<unknown>;
  reload: () => void;
  queryClient: QueryClient;
  history?: RouterHistory;
  startUpdates: () => void;
  joinServices: (queryClient: QueryClient) => void;
  startServiceWorker: () => void;
  // True when this device has not seen the window's business set up (asked once
  // the helpers run).
  notSetUp: () => boolean;
}

export function defaultBootDeps(): BootDeps {
  return {
    desktop: isDesktopHost(),
    invoke,
    // The engine client reads business ids and storage names through the
    // helpers from its first call.
    loadHelpers,
    loadCoreModule,
    loadDeviceIdentity,
    reload: () => window.location.reload(),
    queryClient: pageQueryClient,
    startUpdates: () => void new UpdateChecks(defaultUpdateDeps()).start(),
    joinServices: joinPageServices,
    startServiceWorker: () =>
      void registerServiceWorker({
        mode: import.meta.env.MODE,
        desktop: isDesktopHost(),
        container: navigator.serviceWorker,
      }),
    notSetUp: () => {
      try {
        return activeBusiness().name === "";
      } catch {
        return false;
      }
    },
  };
}

// "blocked" when the books were not ready, "failed" when a matched route failed.
export function startupOutcome(client: QueryClient, router: AppRouter): StartupOutcome {
  const statusError = client.getQueryState(STATUS_KEY)?.error;
  if (statusError && originalCode(statusError) === "NOT_READY") return "blocked";
  if (router.state.matches.some((match) => match.status === "error")) return "failed";
  return "ready";
}

function deepestRouteId(router: AppRouter): string {
  const deepest = router.state.matches.at(-1)?.routeId;
  return deepest && deepest !== "__root__" ? deepest : "/";
}

export interface BootedApp {
  router: AppRouter;
  // Settles once the first routed screen has been reported to the shell.
  ready: Promise<void>;
  unmount: () => void;
}

// The desktop window opens the boot page by its file name; the application's home
// is "/", so the router never sees the file's address.
function homeForBootPage(): void {
  if (window.location.pathname !== "/index.html") return;
  const { search, hash } = window.location;
  window.history.replaceState(window.history.state, "", `/${search}${hash}`);
}

export function startApp(container: HTMLElement, deps: BootDeps = defaultBootDeps()): BootedApp {
  noteMainModuleRunning();
  if (!deps.history) homeForBootPage();
  setTelemetryDesktop(deps.desktop);
  const router = createAppRouter(deps.queryClient, deps.history);
  const removeListeners = installGlobalErrorListeners();
  let stopActivation: (() => void) | null = null;
  // A path with a search ("/invoices?tab=drafts") is a whole address, not a route path.
  setNavigate((to) => void router.navigate(to.includes("?") ? { href: to } : { to }));
  router.subscribe("onResolved", () => recordPageView(deepestRouteId(router)));
  setTelemetrySink({ record: recordEvent, context: setTelemetryContext });
  setKnownErrorCodes(ERROR_CODES);
  const root: Root = createRoot(container);
  const show = (content: ReactNode) =>
    root.render(
      <StrictMode>
        <QueryClientProvider client={deps.queryClient}>
          <PageErrorBoundary>{content}</PageErrorBoundary>
          <Toaster />
        </QueryClientProvider>
      </StrictMode>,
    );
  const app = <RouterProvider router={router} />;

  let markReady: () => void = () => {};
  const ready = new Promise<void>((resolve) => (markReady = resolve));

  // The shell keeps a bundle on trial only when it hears that it started well.
  const onFirstResolve = async () => {
    await afterTwoFrames();
    container.dataset.ready = "true";
    if (deps.desktop) {
      await reportStartup(startupOutcome(deps.queryClient, router), deps.invoke);
      const failed = router.state.matches.some((match) => match.status === "error");
      const verdict = failed ? "screens_failed" : "screens_ready";
      const reloadWanted = await deps.invoke(verdict).then(Boolean, () => false);
      if (reloadWanted) {
        markReady();
        deps.reload();
        return;
      }
    }
    startTelemetry({ desktop: deps.desktop });
    if (deps.desktop) deps.startUpdates();
    else deps.startServiceWorker();
    markReady();
  };

  const fail = async (failure: StartupFailure) => {
    reportError(failure, { source: "startup", retry: () => void boot() });
    show(<StartupFailureScreen stage={failure.stage} onRetry={() => void boot()} />);
    if (!deps.desktop) return;
    await reportStartup("failed", deps.invoke);
    if (failure.stage !== "engine") return;
    if (await deps.invoke("screens_failed").then(Boolean, () => false)) deps.reload();
  };

  let joined = false;
  const joinServices = () => {
    if (joined) return;
    joined = true;
    deps.joinServices(deps.queryClient);
  };

  const boot = async () => {
    delete container.dataset.ready;
    show(<PendingScreen />);
    loadFirstScreenCode(router);
    const helpers = deps.loadHelpers();
    const engine = timed("engineMs", () => Promise.all([helpers, deps.loadCoreModule()])).catch((cause: unknown) => {
      throw new StartupFailure("engine", cause);
    });
    const keychain = deps.desktop
      ? timed("keychainMs", deps.loadDeviceIdentity).catch((cause: unknown) => {
          throw new StartupFailure("desktop", cause);
        })
      : Promise.resolve();
    // The first screen's reads need the engine client only, not the core module,
    // which compiles for longest: they start as soon as the client can call.
    void Promise.all([helpers, keychain]).then(
      () => {
        joinServices();
        startFirstReads(deps.queryClient, router, deps.notSetUp, engine);
      },
      () => undefined,
    );
    try {
      await Promise.all([engine, keychain]);
    } catch (failure) {
      await fail(failure as StartupFailure);
      return;
    }
    joinServices();
    const stop = router.subscribe("onResolved", () => {
      stop();
      void onFirstResolve();
    });
    show(app);
    void afterTwoFrames().then(() => {
      startConsent();
      stopActivation ??= startActivationMeasurement(deps.queryClient);
    });
  };

  void boot();
  return {
    router,
    ready,
    unmount: () => {
      removeListeners();
      stopActivation?.();
      root.unmount();
    },
  };
}
