// The about window's update check and install as a user runs them, for the update suites.
import type { RunningApp } from './harness';

/** Runs the about window's check as a user would and waits until it is idle; the status line comes back. */
export async function checkForUpdate(app: RunningApp): Promise<{ status: string; button: string }> {
  return app.session.run(`
    app.checkForUpdates();
    for (let i = 0; i < 300 && app.getUpdateState().busy; i++) await new Promise((r) => setTimeout(r, 50));
    return { status: document.getElementById('update-status').textContent,
             button: document.getElementById('btn-check-update').textContent };`);
}

/** Presses the install button, answers its question with OK, and waits until the install ends. */
export async function installOffered(
  app: RunningApp,
): Promise<{ question: string; status: string; button: string; events: { downloaded: number; total: number | null }[] }> {
  return app.session.run(`
    const events = [];
    const off = await window.__VELMORA__.listen('update-progress', (m) => events.push(m.payload));
    document.getElementById('btn-check-update').click();
    for (let i = 0; i < 100 && !document.getElementById('modal-dialog').classList.contains('open'); i++)
      await new Promise((r) => setTimeout(r, 20));
    const question = document.getElementById('modal-dialog-message').textContent;
    app.dialogOk();
    await new Promise((r) => setTimeout(r, 50));
    for (let i = 0; i < 600 && app.getUpdateState().busy; i++) await new Promise((r) => setTimeout(r, 50));
    await off();
    return { question, events, status: document.getElementById('update-status').textContent,
             button: document.getElementById('btn-check-update').textContent };`);
}
