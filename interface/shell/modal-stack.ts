// Stacking of the floating windows, without the DOM: one growing counter, one active window.
export const MODAL_Z_START = 4100;
export const MODAL_Z_TOP = 6500;
/** Windows that always sit above every other one. */
export const TOP_LEVEL_MODALS: ReadonlySet<string> = new Set(['modal-dialog', 'modal-clear-confirm']);

export class ModalStack {
  private counter = MODAL_Z_START;
  private readonly levels = new Map<string, number>();
  private readonly shown = new Set<string>();
  private activeId: string | null = null;

  get zCounter(): number {
    return this.counter;
  }

  get active(): string | null {
    return this.activeId;
  }

  isOpen(id: string): boolean {
    return this.shown.has(id);
  }

  /** Stacking level of a window; one never raised counts as 0. */
  level(id: string): number {
    return this.levels.get(id) ?? 0;
  }

  /** Raises a window and makes it the active one; returns its new level. */
  raise(id: string): number {
    this.counter += 1;
    const level = TOP_LEVEL_MODALS.has(id) ? MODAL_Z_TOP : this.counter;
    this.levels.set(id, level);
    this.activeId = id;
    return level;
  }

  open(id: string): number {
    this.shown.add(id);
    return this.raise(id);
  }

  /** Hides a window; the highest remaining open window (first on a tie) becomes active. */
  close(id: string): string | null {
    this.shown.delete(id);
    let best: string | null = null;
    for (const other of this.shown) {
      if (best === null || this.level(other) > this.level(best)) best = other;
    }
    this.activeId = best;
    return best;
  }

  closeAll(): void {
    this.shown.clear();
    this.activeId = null;
  }
}
