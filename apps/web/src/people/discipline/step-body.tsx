// What a step says, as HR's trail and the employee's letter both show it: its texts,
// then its outcome and reasons.
import { stepTexts } from "./case-rules";
import { CASE_WORDS as W } from "./case-words";

export function StepBody({ data }: { data: unknown }) {
  const { texts, outcome, reasons } = stepTexts(data);
  return (
    <>
      {texts.map((text, index) => (
        <span key={index} className="text-sm break-words whitespace-pre-line">
          {text}
        </span>
      ))}
      {outcome && <span className="text-sm">{W.outcomeLine(W.outcomes[outcome] ?? outcome)}</span>}
      {reasons && <span className="text-sm break-words whitespace-pre-line">{W.reasonsLine(reasons)}</span>}
    </>
  );
}
