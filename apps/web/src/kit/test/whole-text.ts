// A text matcher for a message that may hold links: the innermost element whose whole
// text is the message, however many elements its words are split over.
export function wholeText(text: string) {
  return (_content: string, element: Element | null): boolean =>
    element !== null && element.textContent === text && ![...element.children].some((child) => child.textContent === text);
}
