// The web build's service worker (it serves the browser engine's cache), registered
// once the interface has started. The desktop program serves its own files and
// registers none, nor does a page of the desktop build opened some other way.
import { WEB_BUILD_MODE } from "@/base/build-mode";

export interface ServiceWorkerDeps {
  /** The build mode, `web` for the build a plain web server serves. */
  mode: string;
  desktop: boolean;
  container: Pick<ServiceWorkerContainer, "register"> | undefined;
}

export const SERVICE_WORKER_PATH = "/sw.js";

/** Registers the service worker where it belongs; answers whether it asked. */
export function registerServiceWorker(deps: ServiceWorkerDeps): boolean {
  if (deps.mode !== WEB_BUILD_MODE || deps.desktop || !deps.container) return false;
  // Without it the engine loads from the network each time: nothing to tell the user.
  deps.container.register(SERVICE_WORKER_PATH, { scope: "/" }).catch(() => {});
  return true;
}
