// The small DOM makers of the online windows: elements with plain-text content only.

export function element(tag: string, className: string, text?: string): HTMLElement {
  const el = document.createElement(tag);
  el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

/** A button with an inline action, so the Linux press work-around covers it. */
export function actionButton(className: string, label: string, action: string, title?: string): HTMLButtonElement {
  const b = element('button', className, label) as HTMLButtonElement;
  b.type = 'button';
  if (title) b.title = title;
  b.setAttribute('onclick', action);
  return b;
}
