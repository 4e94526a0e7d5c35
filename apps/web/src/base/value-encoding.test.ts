// Bytes across the JSON boundary, the strict text form and the size check.
// @vitest-environment node
import { decodeDbResult, encodeDbArgs, ENGINE_REPLY, oneObjectArgText, requestBody, sizeCheck, strictJsonText, WrittenArgs } from "./value-encoding";

const NUL = "\u0000";

describe("byte encoding", () => {
  it("writes bytes at any depth as lists of numbers and leaves the caller's values alone", () => {
    const input = { file: { bytes: new Uint8Array([1, 255]) }, when: "2025-01-01", n: [new Uint8Array([7])] };
    expect(encodeDbArgs([input, "x"])).toEqual([{ file: { bytes: [1, 255] }, when: "2025-01-01", n: [[7]] }, "x"]);
    expect(input.file.bytes).toBeInstanceOf(Uint8Array);
  });

  it("turns only lists under `bytes` back into bytes", () => {
    const decoded = decodeDbResult({ file: { bytes: [1, 2] }, rows: [{ bytes: [3] }], ids: [1, 2] }) as {
      file: { bytes: unknown };
      rows: { bytes: unknown }[];
      ids: unknown;
    };
    expect(decoded.file.bytes).toEqual(new Uint8Array([1, 2]));
    expect(decoded.rows[0]!.bytes).toEqual(new Uint8Array([3]));
    expect(decoded.ids).toEqual([1, 2]);
  });

  it("keeps a `bytes` list that is not made of bytes as it is", () => {
    expect(decodeDbResult({ bytes: [1, 256, -1] })).toEqual({ bytes: [1, 256, -1] });
  });

  it("answers a result without bytes as it came, and copies only what holds bytes", () => {
    const rows = [{ id: "a", tags: ["x"] }, { id: "b", file: { bytes: [9] } }];
    const plain = { rows: [rows[0]], total: 2 };
    expect(decodeDbResult(plain)).toBe(plain);
    const decoded = decodeDbResult(rows) as typeof rows;
    expect(decoded).not.toBe(rows);
    expect(decoded[0]).toBe(rows[0]);
    expect(decoded[1]!.file!.bytes).toEqual(new Uint8Array([9]));
    expect(rows[1]!.file!.bytes).toEqual([9]);
  });
});

describe("strict text encoding", () => {
  const strict = { strict: true, records: false };

  it.each([
    ["a safe integer stays a number", 42, "42"],
    ["1.5 is its bit pattern", 1.5, JSON.stringify(`${NUL}f3ff8000000000000`)],
    ["negative zero", -0, JSON.stringify(`${NUL}f8000000000000000`)],
    ["the smallest subnormal", 5e-324, JSON.stringify(`${NUL}f1`)],
    ["a NUL-led text gets one more NUL", `${NUL}x`, JSON.stringify(`${NUL}${NUL}x`)],
    ["a lone surrogate is replaced", "a\ud800b", JSON.stringify("a\ufffdb")],
    ["bytes and sets are lists", { b: new Uint8Array([1]), s: new Set([2]) }, '{"b":[1],"s":[2]}'],
    ["a map is an object", new Map([["k", 1]]), '{"k":1}'],
  ])("%s", (_case, value, text) => {
    expect(strictJsonText(value, strict)).toBe(text);
  });

  it("refuses non-text map keys and, for records, lists of lists", () => {
    expect(() => strictJsonText(new Map([[1, 1]]), strict)).toThrow("Expected string map keys");
    expect(() => strictJsonText([[1]], { strict: false, records: true })).toThrow("Expected records");
    expect(strictJsonText([{ a: 1 }], { strict: false, records: true })).toBe('[{"a":1}]');
  });

  it("is plain JSON with strict off", () => {
    expect(strictJsonText(undefined, { strict: false, records: false })).toBe("null");
    expect(strictJsonText({ a: 0.1 }, { strict: false, records: false })).toBe('{"a":0.1}');
  });
});

describe("size check", () => {
  const nested = (levels: number) => {
    let value: unknown = 0;
    for (let i = 0; i < levels; i++) value = [value];
    return value;
  };
  const keys = (count: number) => Object.fromEntries(Array.from({ length: count }, (_, i) => [`k${i}`, i]));

  it.each([
    ["64 levels", nested(64), false, 0],
    ["65 levels", nested(65), false, 1],
    ["a text of 1,048,576 characters", "x".repeat(1_048_576), false, 0],
    ["a text of 1,048,577 characters", "x".repeat(1_048_577), false, 2],
    ["a list of 100,001 items", new Array(100_001).fill(0), false, 3],
    ["an object of 1,000 keys", keys(1_000), false, 0],
    ["an object of 1,001 keys", keys(1_001), false, 4],
    ["0.1, strict", 0.1, true, 8],
    ["0.1, not strict", 0.1, false, 0],
    ["bytes, strict", { b: new Uint8Array(3) }, true, 8],
    ["a NUL-led text, strict", `${NUL}a`, true, 8],
    ["too deep and needing strict", [0.5, nested(65)], true, 9],
  ])("%s", (_case, value, strict, answer) => {
    expect(sizeCheck(value, strict)).toBe(answer);
  });

  it("holds the engine's replies to their own bounds, and outside input to the full limits", () => {
    const replies = [keys(5_000), keys(5_000)];
    expect(sizeCheck(replies, false)).toBe(4);
    expect(sizeCheck(replies, false, ENGINE_REPLY)).toBe(0);
    expect(sizeCheck(keys(100_001), false, ENGINE_REPLY)).toBe(4);
    expect(sizeCheck([nested(65)], false, ENGINE_REPLY)).toBe(1);
  });

  it("counts every text of the value together", () => {
    const text = "x".repeat(1_000_000);
    const many = Array.from({ length: 34 }, () => text);
    expect(sizeCheck(many, false)).toBe(2);
  });
});

describe("arguments written already", () => {
  const lines = [{ date: "2026-01-02", description: "Café \"tea\"", amount: -1050 }];
  const fields = { moneyAccountId: "acc-1", sourceFileName: "book.csv" };
  const written = new WrittenArgs(oneObjectArgText(fields, "lines", new TextEncoder().encode(JSON.stringify(lines))), 1);

  it("are the text of the arguments themselves, and a request's body holds them as it holds the arguments", () => {
    expect(JSON.parse(new TextDecoder().decode(written.bytes))).toEqual([{ ...fields, lines }]);
    const body = requestBody({ method: "importStatement" }, [written]);
    expect(body).toBeInstanceOf(Uint8Array);
    expect(JSON.parse(new TextDecoder().decode(body as Uint8Array))).toEqual(JSON.parse(requestBody({ method: "importStatement" }, [{ ...fields, lines }]) as string));
    // Given beside other arguments, they are not the call's list.
    expect(requestBody({}, [written, 1])).toBeTypeOf("string");
  });
});
