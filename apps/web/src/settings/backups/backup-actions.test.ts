import { DbError } from "@/base/db-error";
import { renderHook, waitFor } from "@testing-library/react";
import { backUpToCloud, runBackup, startCloudCopies, useBackupBusy } from "./backup-actions";
import * as file from "./backup-file";
import { CloudBackupError, cloudBackups } from "./cloud-api";
import { loadCloudState } from "./cloud-state";
import { readBackupSecret } from "./secret";
import { noteBackupInFeed, syncFeedPosition } from "../sync/sync-runtime";
import { reportError, toast } from "@/notify/notify";

vi.mock("@/engine/client", () => ({ db: { setMeta: vi.fn(async () => null), counts: vi.fn(async () => ({ entries: 3 })) } }));
vi.mock("@/engine/query-client", () => ({
  queryClient: { invalidateQueries: vi.fn(async () => {}), fetchQuery: vi.fn(async () => ({ email: "wanjiru@example.com" })) },
}));
vi.mock("@/host/desktop", () => ({ isDesktopHost: () => false }));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() }, reportError: vi.fn() }));
vi.mock("@/device/businesses", () => ({ activeBusinessId: () => "biz1" }));
vi.mock("@/signin/session", () => ({ sessionQuery: {} }));
vi.mock("@/wasm/sealing", () => ({ decryptBackup: vi.fn() }));
vi.mock("./secret", () => ({ readBackupSecret: vi.fn() }));
vi.mock("../sync/sync-runtime", () => ({ syncFeedPosition: vi.fn(async () => null), noteBackupInFeed: vi.fn(async () => {}) }));
vi.mock("./cloud-state", async (actual) => ({
  ...(await actual<typeof import("./cloud-state")>()),
  loadCloudState: vi.fn(),
  saveCloudState: vi.fn(async () => {}),
}));
vi.mock("./cloud-api", async (actual) => ({
  ...(await actual<typeof import("./cloud-api")>()),
  cloudBackups: { upload: vi.fn(async () => null) },
}));
vi.mock("./backup-file", () => ({
  SET_UP_FIRST: "Set up backups first",
  canShareBackup: vi.fn(),
  makeBackupFile: vi.fn(),
  noteBackupMade: vi.fn(async () => {}),
  saveBackupFile: vi.fn(),
  shareBackupFile: vi.fn(),
}));

const made = { bytes: new Uint8Array([1]), name: "tavoro-duka-2026-10-21.tavoro", meta: { createdAt: "", appVersion: "", packId: "ke", companyName: "Duka" } };

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(file.makeBackupFile).mockResolvedValue(made);
  vi.mocked(cloudBackups.upload).mockResolvedValue(null);
  vi.mocked(loadCloudState).mockResolvedValue({ businessId: "biz1", off: true, lastAt: null, fingerprint: null });
  vi.mocked(file.canShareBackup).mockReturnValue(false);
  vi.mocked(readBackupSecret).mockResolvedValue({ kind: "set", secret: { passphrase: "mangoes ripen slowly", recoveryKey: "K" } });
});

const uploads = () => vi.mocked(cloudBackups.upload).mock.calls.length;

describe("the backup action", () => {
  it.each<[string, { cloud?: boolean | null; share?: boolean }, string, string, string]>([
    ["auto with cloud copies on", { cloud: true }, "auto", "cloud", "Backed up to the cloud"],
    ["auto in a book protected before its cloud copy settings", { cloud: null }, "auto", "cloud", "Backed up to the cloud"],
    ["auto where the device shares", { share: true }, "auto", "shared", "Backup shared"],
    ["auto elsewhere", {}, "auto", "downloaded", "Backup downloaded"],
    ["save with cloud copies on", { cloud: true }, "save", "downloaded", "Backup downloaded"],
    ["share", {}, "share", "shared", "Backup shared"],
  ])("%s", async (_case, device, mode, outcome, toastTitle) => {
    if (device.cloud) vi.mocked(loadCloudState).mockResolvedValue({ businessId: "biz1", off: false, lastAt: null, fingerprint: null });
    if (device.cloud === null) vi.mocked(loadCloudState).mockResolvedValue(null);
    vi.mocked(file.canShareBackup).mockReturnValue(!!device.share);
    vi.mocked(file.saveBackupFile).mockResolvedValue(true);
    vi.mocked(file.shareBackupFile).mockResolvedValue("shared");
    expect(await runBackup(mode as "auto")).toBe(outcome);
    expect(toast.success).toHaveBeenCalledWith(toastTitle);
    expect(vi.mocked(cloudBackups.upload).mock.calls.length).toBe(outcome === "cloud" ? 1 : 0);
    expect(file.noteBackupMade).toHaveBeenCalledWith(outcome === "cloud" ? "cloud" : outcome === "shared" ? "share" : "file", expect.any(Date));
  });

  it("answers nothing to a second call while one runs, and runs again after", async () => {
    let finish: (saved: boolean) => void = () => {};
    vi.mocked(file.saveBackupFile).mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const first = runBackup("save");
    expect(await runBackup("save")).toBeNull();
    await vi.waitFor(() => expect(file.saveBackupFile).toHaveBeenCalled());
    finish(true);
    expect(await first).toBe("downloaded");
    vi.mocked(file.saveBackupFile).mockResolvedValue(true);
    expect(await runBackup("save")).toBe("downloaded");
  });

  it("does nothing more when the save is cancelled, and says when backups are not set up", async () => {
    vi.mocked(file.saveBackupFile).mockResolvedValue(false);
    expect(await runBackup("save")).toBe("cancelled");
    expect(file.noteBackupMade).not.toHaveBeenCalled();
    expect(toast.success).not.toHaveBeenCalled();
    vi.mocked(file.makeBackupFile).mockRejectedValue(new DbError("Set up backups first", "INVALID_INPUT"));
    expect(await runBackup("save")).toBe("not-set-up");
  });
});

describe("the cloud card's Back up now", () => {
  it("is one of the page's backup runs: neither it nor a file backup starts while the other runs", async () => {
    let finish: (saved: boolean) => void = () => {};
    vi.mocked(file.saveBackupFile).mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const saving = runBackup("save");
    expect(await backUpToCloud()).toBeNull();
    finish(true);
    await saving;
    let upload: (copy: null) => void = () => {};
    vi.mocked(cloudBackups.upload).mockReturnValueOnce(new Promise((resolve) => (upload = resolve)));
    const copying = backUpToCloud();
    expect(await runBackup("save")).toBeNull();
    await vi.waitFor(() => expect(uploads()).toBe(1));
    upload(null);
    expect(await copying).toBe("cloud");
  });

  it("says it backed up only once a copy is in the cloud", async () => {
    vi.mocked(cloudBackups.upload).mockRejectedValueOnce(new CloudBackupError("unavailable", 503));
    expect(await backUpToCloud()).toBeNull();
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.error).toHaveBeenCalledWith("Couldn't create this backup", expect.objectContaining({ id: "backup-unavailable" }));
    expect(reportError).not.toHaveBeenCalled();
  });

  it("notes the feed position read before the file was made when the books share changes, and still succeeds when the note fails", async () => {
    const order: string[] = [];
    vi.mocked(syncFeedPosition).mockImplementation(async () => (order.push("position"), { spaceId: "sp_1", cursor: 41 }));
    vi.mocked(file.makeBackupFile).mockImplementation(async () => (order.push("file"), made));
    vi.mocked(noteBackupInFeed).mockRejectedValueOnce(new TypeError("Failed to fetch"));
    expect(await backUpToCloud()).toBe("cloud");
    expect(order).toEqual(["position", "file"]);
    expect(noteBackupInFeed).toHaveBeenCalledWith({ spaceId: "sp_1", cursor: 41 });
    expect(toast.success).toHaveBeenCalledWith("Backed up to the cloud");
    vi.mocked(syncFeedPosition).mockResolvedValue(null);
    expect(await backUpToCloud()).toBe("cloud");
    expect(noteBackupInFeed).toHaveBeenCalledTimes(1);
  });
});

describe("the cloud copy runner of the open book", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, Awaited<ReturnType<typeof loadCloudState>>, number]>([
    ["copies in a book protected before its cloud copy settings existed", null, 1],
    ["copies while switched on", { businessId: "biz1", off: false, lastAt: null, fingerprint: null }, 1],
    ["makes none while switched off", { businessId: "biz1", off: true, lastAt: null, fingerprint: null }, 0],
  ])("%s", async (_case, state, copies) => {
    vi.useFakeTimers();
    vi.mocked(loadCloudState).mockResolvedValue(state);
    const stop = startCloudCopies();
    await vi.advanceTimersByTimeAsync(0);
    expect(uploads()).toBe(copies);
    stop();
  });

  it("holds the page's backup buttons while it makes a copy, so Back up now waits for it to end", async () => {
    vi.mocked(loadCloudState).mockResolvedValue(null);
    let upload: (copy: null) => void = () => {};
    vi.mocked(cloudBackups.upload).mockReturnValueOnce(new Promise((resolve) => (upload = resolve)));
    const busy = renderHook(() => useBackupBusy());
    expect(busy.result.current).toBe(false);
    const stop = startCloudCopies();
    await waitFor(() => expect(busy.result.current).toBe(true));
    upload(null);
    await waitFor(() => expect(busy.result.current).toBe(false));
    expect(uploads()).toBe(1);
    stop();
  });

  // A dropped connection or a timed-out upload reads "offline" while the browser
  // says it is online: it backs off like any failure. Signed out, copies wait.
  it.each([
    ["offline", 2],
    ["unavailable", 2],
    ["signed_out", 1],
  ])("%s: %i tries in the first 15 minutes and a second", async (code, tries) => {
    vi.useFakeTimers();
    vi.mocked(loadCloudState).mockResolvedValue(null);
    vi.mocked(cloudBackups.upload).mockRejectedValue(new CloudBackupError(code, code === "signed_out" ? 401 : 0));
    const stop = startCloudCopies();
    await vi.advanceTimersByTimeAsync(15 * 60_000);
    expect(uploads()).toBe(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(uploads()).toBe(tries);
    expect(toast.error).not.toHaveBeenCalled();
    stop();
  });
});
