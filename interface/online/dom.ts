// The small DOM makers of the online windows: elements with plain-text content only.
import { element } from '../shell/element';

export { element };

/** A button with an inline action, so the Linux press work-around covers it. */
export function actionButton(className: string, label: string, action: string, title?: string): HTMLButtonElement {
  const b = element('button', className, label);
  b.type = 'button';
  if (title) b.title = title;
  b.setAttribute('onclick', action);
  return b;
}
