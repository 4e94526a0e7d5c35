// The home screen's way into the assistant: a question typed here and sent with
// Enter (or Ask), or one of the suggested ones, opens the assistant bar and asks it.
import { useState } from "react";
import { Button } from "@/kit/ui/button";
import { Input, InputGroup, InputGroupAddon } from "@/kit/ui/controls";
import { NavIconView } from "@/page/nav-icons";

const SUGGESTED = ["How much did we make this month?", "Who owes us money?", "What did we spend on fuel this month?", "Which bills are due this week?"];

export function AskAboutBusiness({ onAsk }: { onAsk: (question: string) => void }) {
  const [text, setText] = useState("");
  const submit = () => {
    const question = text.trim();
    if (question === "") return;
    setText("");
    onAsk(question);
  };
  return (
    <form
      data-slot="home-ask"
      role="search"
      aria-label="Ask about your business"
      className="mb-4 flex flex-col gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <div className="flex gap-2">
        <InputGroup className="flex-1">
          <InputGroupAddon>
            <NavIconView icon="assistant" className="size-4" />
          </InputGroupAddon>
          <Input aria-label="Ask about your business" placeholder="Ask about your business" maxLength={8000} value={text} onChange={(event) => setText(event.target.value)} />
        </InputGroup>
        <Button type="submit" variant="outline" disabled={text.trim() === ""}>
          Ask
        </Button>
      </div>
      <div className="flex flex-wrap gap-2" aria-label="Suggested questions" role="group">
        {SUGGESTED.map((question) => (
          <Button key={question} type="button" size="xs" variant="ghost" className="text-muted-foreground" onClick={() => onAsk(question)}>
            {question}
          </Button>
        ))}
      </div>
    </form>
  );
}
