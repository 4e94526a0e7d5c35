// The proof form's checks, each field's refusal on its own.
import { proofOf, proofProblems, type ProofValues } from "./prove-pin";

const GOOD: ProofValues = { pin: " a012 345 678b ", taxpayerType: "KE", taxpayerId: " 12345678 ", name: " Wanjiku Kamau " };

describe("proving a PIN", () => {
  it("sends the PIN normalised and the texts trimmed", () => {
    expect(proofProblems(GOOD)).toEqual({});
    expect(proofOf(GOOD)).toEqual({ pin: "A012345678B", taxpayerType: "KE", taxpayerId: "12345678", name: "Wanjiku Kamau" });
  });

  it.each<[string, Partial<ProofValues>, Record<string, string>]>([
    ["an empty PIN", { pin: "" }, { pin: "A KRA PIN is a letter, 9 digits and a letter" }],
    ["a PIN of another letter", { pin: "B012345678C" }, { pin: "A KRA PIN is a letter, 9 digits and a letter" }],
    ["an ID of two characters", { taxpayerId: "12" }, { taxpayerId: "Enter the ID number" }],
    ["an ID of three characters", { taxpayerId: "C/1" }, {}],
    ["an ID starting with a dash", { taxpayerId: "-12345" }, { taxpayerId: "Enter the ID number" }],
    ["an ID of 26 characters", { taxpayerId: "A".repeat(26) }, { taxpayerId: "Enter the ID number" }],
    ["a company number with slashes and spaces", { taxpayerId: "PVT-ABC 123/2020", taxpayerType: "COMP" }, {}],
    ["a name of one letter", { name: " W " }, { name: "Enter the name" }],
  ])("%s", (_name, change, problems) => {
    expect(proofProblems({ ...GOOD, ...change })).toEqual(problems);
  });
});
