// The colour kind of a toast, chosen by the message's first character when no kind is given.
export type ToastKind = 'none' | 'success' | 'warning' | 'error';

export function toastKindOf(message: string): ToastKind {
  if (message.startsWith('✓')) return 'success';
  if (message.startsWith('⚠')) return 'warning';
  if (message.startsWith('❌') || message.toLowerCase().startsWith('ошибка')) return 'error';
  return 'none';
}

const KINDS: Record<string, ToastKind> = { none: 'none', info: 'none', success: 'success', warning: 'warning', error: 'error' };

/** An explicit known kind wins; an unknown or missing one is derived from the message. */
export function resolveToastKind(message: string, kind?: string | null): ToastKind {
  return (kind && KINDS[kind]) || toastKindOf(message);
}
