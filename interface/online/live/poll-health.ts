// Counting failed device polls: from the third failure in a row the panel shows its error look;
// one good poll clears it. Answers that arrive after a newer one was processed are dropped, so a
// slow answer never replaces fresher positions. Pure.

export const LIVE_ERROR_THRESHOLD = 3;

export class PollHealth {
  consecutiveErrors = 0;
  private issued = 0;
  private applied = 0;

  /** A ticket for a poll being sent. */
  begin(): number {
    return ++this.issued;
  }

  /** A good answer of the poll `ticket`: false when a newer one was already applied. */
  succeed(ticket: number): boolean {
    if (ticket <= this.applied) return false;
    this.applied = ticket;
    this.consecutiveErrors = 0;
    return true;
  }

  fail(ticket: number): void {
    if (ticket > this.applied) this.consecutiveErrors++;
  }

  get inError(): boolean {
    return this.consecutiveErrors >= LIVE_ERROR_THRESHOLD;
  }

  reset(): void {
    this.consecutiveErrors = 0;
    this.applied = this.issued;
  }
}
