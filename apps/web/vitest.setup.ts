import "@testing-library/jest-dom/vitest";

// Each test starts on a clean page. A frame a test's page asked for and never saw would
// otherwise run in the next test's page and act on whatever holds focus there: the overlay
// library's "focus the tabbable after the one focused now", asked for as Tab leaves a
// floating list, took the next test's input from under its keys. The files a worker runs
// share one window, so the frames are followed once for it, and dropped after each test.
const FRAMES = Symbol.for("tavoro.test.pendingFrames");

interface FollowedFrames {
  pending: Set<number>;
  cancel: (id: number) => void;
}

if (typeof window !== "undefined" && typeof window.requestAnimationFrame === "function") {
  const { cleanup } = await import("@testing-library/react");
  const followed = window as Window & { [FRAMES]?: FollowedFrames };
  const frames = (followed[FRAMES] ??= followFrames());
  afterEach(() => {
    // Unmounted first, so what unmounting asks for is dropped too.
    cleanup();
    for (const id of frames.pending) frames.cancel(id);
    frames.pending.clear();
    clearPage();
  });
}

function followFrames(): FollowedFrames {
  const pending = new Set<number>();
  const request = window.requestAnimationFrame.bind(window);
  const cancel = window.cancelAnimationFrame.bind(window);
  window.requestAnimationFrame = (frame) => {
    const id = request((time) => {
      pending.delete(id);
      frame(time);
    });
    pending.add(id);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    pending.delete(id);
    cancel(id);
  };
  return { pending, cancel };
}

// What the overlay library leaves on the page beyond the tree it rendered: the
// blocked scroll's style and padding, the hidden markers of an outside it kept
// from the pointer, a portal of a dialog closed as the test ended; and what a
// test stored, which the window the files share would hand the next file.
function clearPage(): void {
  for (const element of [document.documentElement, document.body]) {
    for (const name of element.getAttributeNames()) element.removeAttribute(name);
  }
  document.body.replaceChildren();
  localStorage.clear();
  sessionStorage.clear();
}
