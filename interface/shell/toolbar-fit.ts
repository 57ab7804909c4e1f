// Keeps the one-row toolbar inside the window. The size steps are chosen for the design font;
// with wider system fonts the toolbar can still overflow at a step, and then the next step's
// toolbar rules are applied as well, one at a time, until it fits.
const FIT_LEVELS = ['tb-fit-1', 'tb-fit-2', 'tb-fit-3'];

export function fitToolbar(): void {
  const toolbar = document.getElementById('toolbar');
  if (!toolbar) return;
  toolbar.classList.remove(...FIT_LEVELS);
  for (const level of FIT_LEVELS) {
    if (toolbar.scrollWidth <= toolbar.clientWidth) return;
    toolbar.classList.add(level);
  }
}

export function installToolbarFit(): void {
  let pending = 0;
  window.addEventListener('resize', () => {
    cancelAnimationFrame(pending);
    pending = requestAnimationFrame(fitToolbar);
  });
  fitToolbar();
  // Glyph fonts load late and change the widths.
  void document.fonts?.ready.then(fitToolbar);
}
