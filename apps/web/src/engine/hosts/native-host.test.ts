// Requests of device books through the desktop shell's db_request.
import { oneObjectArgText, WrittenArgs } from "@/base/value-encoding";
import { nativeDatabaseRequest, splitAttachmentFrame } from "./native-host";

vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

function shell(reply: (sent: Sent) => Response | Promise<Response>) {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const request = { url, headers: init.headers as Record<string, string>, body: init.body };
    sent.push(request);
    return reply(request);
  });
  return sent;
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { "content-type": "application/json" } });

function frame(meta: unknown, file: number[], declared?: number): Uint8Array {
  const header = new TextEncoder().encode(JSON.stringify(meta));
  const out = new Uint8Array(4 + header.length + file.length);
  new DataView(out.buffer).setUint32(0, declared ?? header.length, true);
  out.set(header, 4);
  out.set(file, 4 + header.length);
  return out;
}

beforeEach(() => {
  window.tavoroHost = {};
});
afterEach(() => {
  delete window.tavoroHost;
  vi.unstubAllGlobals();
});

describe("the native host", () => {
  it("sends one db_request with bytes as lists and turns `bytes` lists back into bytes", async () => {
    const sent = shell(() => json({ file: { bytes: [1, 2] }, ids: [3] }));
    const result = await nativeDatabaseRequest("shop2024", "saveThing", [{ bytes: new Uint8Array([9]) }, 2]);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe("/ipc/db_request");
    expect(sent[0]!.headers["content-type"]).toBe("application/json");
    expect(JSON.parse(sent[0]!.body as string)).toEqual({
      businessId: "shop2024",
      method: "saveThing",
      args: [{ bytes: [9] }, 2],
    });
    expect(result).toEqual({ file: { bytes: new Uint8Array([1, 2]) }, ids: [3] });
  });

  it("sends arguments written already as they stand, and reads them back for a host that carries commands itself", async () => {
    const written = new WrittenArgs(oneObjectArgText({ moneyAccountId: "a1" }, "lines", new TextEncoder().encode('[{"amount":5}]')), 1);
    const request = { businessId: "shop2024", method: "importStatement", args: [{ moneyAccountId: "a1", lines: [{ amount: 5 }] }] };
    const sent = shell(() => json({ added: 1 }));
    await expect(nativeDatabaseRequest("shop2024", "importStatement", [written])).resolves.toEqual({ added: 1 });
    expect(sent[0]!.headers["content-type"]).toBe("application/json");
    // Over HTTP (the harness) as a Blob the browser sends by itself; the shell's own scheme takes bytes.
    expect(JSON.parse(await (sent[0]!.body as Blob).text())).toEqual(request);
    const own = vi.fn(async () => ({ added: 1 }));
    window.tavoroHost = { invoke: own };
    await nativeDatabaseRequest("shop2024", "importStatement", [written]);
    expect(own).toHaveBeenCalledWith("db_request", request);
  });

  const payload = () => json({ message: "Unknown account a1", code: "UNKNOWN_ACCOUNT" }, 400);
  const refusal = () => new Response("No permission", { status: 403 });
  const broken = () => Promise.reject(new TypeError("Load failed"));

  it.each([
    ["an engine payload keeps its message and code", payload, "Unknown account a1", "UNKNOWN_ACCOUNT"],
    ["a refusal of the shell", refusal, "No permission", "FORBIDDEN"],
    ["a broken transport", broken, "Your books could not be opened. Try again.", "STORAGE_ERROR"],
  ])("maps failures: %s", async (_case, reply, message, code) => {
    shell(reply);
    await expect(nativeDatabaseRequest("b", "listBills", [])).rejects.toMatchObject({ name: "DbError", message, code });
  });

  it("sends a receipt as a raw body with its headers, and refuses one without a media type", async () => {
    const sent = shell(() => json({ id: "att1" }));
    await nativeDatabaseRequest("b", "addAttachment", [{ bytes: new Uint8Array([1]), mime: "image/png", entryId: "je 1" }]);
    expect(sent[0]!.headers).toMatchObject({
      "content-type": "application/octet-stream",
      "tavoro-business": "b",
      "tavoro-method": "addAttachment",
      "tavoro-mime": "image/png",
      "tavoro-entry": "je%201",
    });
    await expect(nativeDatabaseRequest("b", "addAttachment", [{ bytes: new Uint8Array([1]) }])).rejects.toMatchObject({
      message: "Choose a receipt file",
      code: "INVALID_INPUT",
    });
    await expect(
      nativeDatabaseRequest("b", "importDatabase", [new Uint8Array(52_428_801)]),
    ).rejects.toMatchObject({ message: "Choose a SQLite backup of at most 50 MB", code: "INVALID_INPUT" });
    expect(sent).toHaveLength(1);
  });

  it("reads a stored file out of its frame", async () => {
    shell(() => new Response(frame({ name: "r.png", mime: "image/png" }, [5, 6]) as BodyInit, { status: 200 }));
    await expect(nativeDatabaseRequest("b", "getAttachment", ["att1"])).resolves.toEqual({
      name: "r.png",
      mime: "image/png",
      bytes: new Uint8Array([5, 6]),
    });
  });

  it.each([
    ["a header length of 65,537", frame({}, [], 65_537)],
    ["a header longer than the frame", frame({ a: 1 }, [], 40)],
    ["a frame shorter than its length field", new Uint8Array([1, 0])],
    ["metadata that is not an object", frame([1], [])],
  ])("refuses %s", (_case, bytes) => {
    expect(() => splitAttachmentFrame(bytes)).toThrow(
      expect.objectContaining({ code: "INVALID_RESPONSE" }) as unknown as Error,
    );
  });
});
