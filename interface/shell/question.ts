// The one pending answer of the question dialog. A new question settles the one still shown as
// cancelled, so no caller ever waits on a promise that can no longer be answered.
export type QuestionForm = 'confirm' | 'prompt' | 'danger';
type Answer = boolean | string | null;

export class QuestionSlot {
  private pending: { form: QuestionForm; resolve: (answer: Answer) => void } | null = null;

  get form(): QuestionForm | null {
    return this.pending?.form ?? null;
  }

  ask(form: 'prompt'): Promise<string | null>;
  ask(form: 'confirm' | 'danger'): Promise<boolean>;
  ask(form: QuestionForm): Promise<Answer> {
    this.cancel();
    return new Promise<Answer>((resolve) => {
      this.pending = { form, resolve };
    });
  }

  /** OK: the field text for a prompt, true otherwise. False when nothing was pending. */
  ok(fieldText: string): boolean {
    const pending = this.take();
    pending?.resolve(pending.form === 'prompt' ? fieldText : true);
    return pending !== null;
  }

  /** Cancel: null for a prompt, false otherwise. False when nothing was pending. */
  cancel(): boolean {
    const pending = this.take();
    pending?.resolve(pending.form === 'prompt' ? null : false);
    return pending !== null;
  }

  private take() {
    const pending = this.pending;
    this.pending = null;
    return pending;
  }
}
