// The keyboard scanner with keys at controlled times, and the camera dialog over a
// stubbed detector and camera.
import { act, render, renderHook, screen } from "@testing-library/react";
import "@/kit/test/setup";
import { useBarcodeScanner } from "./barcode-scanner";
import { CAMERA_FORMATS, CameraScanButton, CameraScanDialog, cameraScanAvailable, DETECT_EVERY_MS } from "./camera-scan-dialog";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.body.innerHTML = "";
});

describe("the keyboard scanner", () => {
  let now = 1_000_000;
  const press = (key: string, at: number, target: EventTarget = document.body, extra: KeyboardEventInit = {}) => {
    now = at;
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...extra });
    target.dispatchEvent(event);
    return event;
  };
  const type = (text: string, from: number, step: number, target?: EventTarget) => {
    [...text].forEach((key, at) => press(key, from + at * step, target));
    return from + (text.length - 1) * step;
  };

  beforeEach(() => {
    vi.spyOn(Date, "now").mockImplementation(() => now);
  });

  function listen(enabled = true) {
    const codes: string[] = [];
    const hook = renderHook(({ on }) => useBarcodeScanner((code) => codes.push(code), on), { initialProps: { on: enabled } });
    return { codes, hook };
  }

  it("reads a fast burst ending in Enter as a code, and the Enter never reaches the focused field", () => {
    const { codes } = listen();
    const search = document.body.appendChild(document.createElement("input"));
    search.setAttribute("data-scan-target", "");
    const seen = vi.fn();
    search.addEventListener("keydown", seen);
    const end = type("6161234", 5_000, 10, search);
    const enter = press("Enter", end + 50, search);
    expect(codes).toEqual(["6161234"]);
    expect(enter.defaultPrevented).toBe(true);
    expect(seen.mock.calls.map(([event]) => (event as KeyboardEvent).key)).not.toContain("Enter");
  });

  it.each([
    ["keys typed by hand", "12345", 51, 10],
    ["a three-character burst", "123", 10, 10],
    ["an Enter that comes late", "12345", 10, 51],
  ])("does not take %s as a code", (_, text, step, enterAfter) => {
    const { codes } = listen();
    const end = type(text, 10_000, step);
    const enter = press("Enter", end + enterAfter);
    expect(codes).toEqual([]);
    expect(enter.defaultPrevented).toBe(false);
  });

  it("starts a new code after a pause, ignores modified keys and empties itself on other keys", () => {
    const { codes } = listen();
    type("99", 20_000, 10);
    let end = type("4006", 20_200, 10);
    press("v", end + 5, document.body, { ctrlKey: true });
    press("Enter", end + 10);
    expect(codes).toEqual(["4006"]);
    end = type("7001", 30_000, 10);
    press("Shift", end + 5);
    press("Enter", end + 10);
    expect(codes).toEqual(["4006"]);
  });

  it("leaves keys typed into other fields alone, and listens only while on", () => {
    const { codes, hook } = listen();
    const note = document.body.appendChild(document.createElement("textarea"));
    const end = type("123456", 40_000, 5, note);
    expect(press("Enter", end + 5, note).defaultPrevented).toBe(false);
    hook.rerender({ on: false });
    press("Enter", type("123456", 50_000, 5) + 5);
    expect(codes).toEqual([]);
  });
});

describe("the camera scan", () => {
  function stubCamera({ refuse = false, answers = [] as (string[] | Error)[] } = {}) {
    const track = { stop: vi.fn() };
    const stream = { getTracks: () => [track] };
    const getUserMedia = vi.fn(async () => {
      if (refuse) throw new DOMException("denied", "NotAllowedError");
      return stream;
    });
    const formats: unknown[] = [];
    const detect = vi.fn(async () => {
      const next = answers.shift() ?? [];
      if (next instanceof Error) throw next;
      return next.map((rawValue) => ({ rawValue }));
    });
    vi.stubGlobal(
      "BarcodeDetector",
      class {
        constructor(options: { formats: string[] }) {
          formats.push(options.formats);
        }
        detect = detect;
      },
    );
    vi.stubGlobal("navigator", { ...navigator, mediaDevices: { getUserMedia } });
    vi.spyOn(HTMLMediaElement.prototype, "play").mockResolvedValue();
    return { track, getUserMedia, detect, formats };
  }

  it("is offered only where both the detector and the camera exist", () => {
    expect(cameraScanAvailable()).toBe(false);
    const none = render(<CameraScanButton onClick={() => {}} />);
    expect(none.container).toBeEmptyDOMElement();
    none.unmount();
    vi.stubGlobal("BarcodeDetector", class {});
    expect(cameraScanAvailable()).toBe(false);
    stubCamera();
    expect(cameraScanAvailable()).toBe(true);
    render(<CameraScanButton onClick={() => {}} />);
    expect(screen.getByRole("button", { name: "Scan with the camera" })).toBeInTheDocument();
  });

  it("asks for the rear camera without sound, looks every 200 ms past failures, and closes on the first code", async () => {
    vi.useFakeTimers();
    const camera = stubCamera({ answers: [new Error("blurred"), [""], ["5012345678900", "other"]] });
    const onCode = vi.fn();
    const onOpenChange = vi.fn();
    render(<CameraScanDialog open onOpenChange={onOpenChange} onCode={onCode} />);
    expect(screen.getByText("Hold the barcode inside the frame.")).toBeInTheDocument();
    await act(async () => {});
    expect(camera.getUserMedia).toHaveBeenCalledWith({ video: { facingMode: "environment" }, audio: false });
    expect(camera.formats).toEqual([CAMERA_FORMATS]);
    const picture = document.querySelector("video")!;
    expect(picture.muted).toBe(true);
    expect(picture.hasAttribute("playsinline")).toBe(true);
    for (let tick = 0; tick < 3; tick += 1) await act(async () => vi.advanceTimersByTimeAsync(DETECT_EVERY_MS));
    expect(onCode).toHaveBeenCalledWith("5012345678900");
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(camera.track.stop).toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(DETECT_EVERY_MS * 5));
    expect(camera.detect).toHaveBeenCalledTimes(3);
  });

  it("stops every track when closed", async () => {
    vi.useFakeTimers();
    const camera = stubCamera();
    const view = render(<CameraScanDialog open onOpenChange={() => {}} onCode={() => {}} />);
    await act(async () => vi.advanceTimersByTimeAsync(DETECT_EVERY_MS));
    view.rerender(<CameraScanDialog open={false} onOpenChange={() => {}} onCode={() => {}} />);
    expect(camera.track.stop).toHaveBeenCalled();
    const calls = camera.detect.mock.calls.length;
    await act(async () => vi.advanceTimersByTimeAsync(DETECT_EVERY_MS * 5));
    expect(camera.detect).toHaveBeenCalledTimes(calls);
  });

  it("says the camera can't be used when it is refused", async () => {
    stubCamera({ refuse: true });
    render(<CameraScanDialog open onOpenChange={() => {}} onCode={() => {}} />);
    expect(await screen.findByText("The camera can't be used here. Type the code or scan with a barcode scanner.")).toBeInTheDocument();
    expect(document.querySelector("video")).toBeNull();
  });
});
