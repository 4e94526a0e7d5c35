import { registerServiceWorker, SERVICE_WORKER_PATH } from "./service-worker";

describe("the service worker", () => {
  it.each([
    { mode: "web", desktop: false, registers: true },
    { mode: "web", desktop: true, registers: false },
    { mode: "production", desktop: false, registers: false },
    { mode: "production", desktop: true, registers: false },
  ])("in the $mode build, desktop $desktop: registers $registers", ({ mode, desktop, registers }) => {
    const register = vi.fn(() => Promise.resolve({} as ServiceWorkerRegistration));
    expect(registerServiceWorker({ mode, desktop, container: { register } })).toBe(registers);
    expect(register.mock.calls).toEqual(registers ? [[SERVICE_WORKER_PATH, { scope: "/" }]] : []);
  });

  it("leaves a browser without service workers, and a refused registration, quiet", async () => {
    expect(registerServiceWorker({ mode: "web", desktop: false, container: undefined })).toBe(false);
    const register = vi.fn(() => Promise.reject(new Error("refused")));
    expect(registerServiceWorker({ mode: "web", desktop: false, container: { register } })).toBe(true);
    await Promise.resolve();
  });
});
