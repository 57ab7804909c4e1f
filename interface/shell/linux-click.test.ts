import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The work-around installs once per document, so this file runs as Linux from its first case on;
// linux-click-other.test.ts covers the other platforms.
async function load(userAgent: string, platform = '') {
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
  vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
  return import('./linux-click');
}

const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
const $ = (id: string) => document.getElementById(id)!;
const press = (el: Element, button = 0) => el.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, cancelable: true, button }));
const click = (el: Element) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
/** How often each inline action ran (the actions count themselves in data-n). */
const runs = () => Object.fromEntries([...document.querySelectorAll<HTMLElement>('[data-n]')].map((el) => [el.id, Number(el.dataset.n)]));
const COUNT = 'this.dataset.n = Number(this.dataset.n || 0) + 1';

describe('Linux click work-around', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = `
      <button id="b" onclick="${COUNT}; this.dataset.own = String(event.target === this && event.currentTarget === this)"><span id="inner">x</span></button>
      <span class="tb-label" id="label" onclick="${COUNT}">Точки</span>
      <span class="plain" id="plain" onclick="${COUNT}">no kind</span>
      <div class="layer-row" id="row" onclick="${COUNT}"><input id="slider" type="range"></div>
      <button id="bad" onclick="throw new Error('broken action')">bad</button>
      <button id="nothing">no inline action</button>`;
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('on Linux a press runs the action at once and the following click does not repeat it', async () => {
    const { initLinuxClickFallback } = await load(LINUX);
    expect(initLinuxClickFallback()).toBe(true);
    expect(initLinuxClickFallback()).toBe(false); // once per document load
    expect(press($('inner'))).toBe(false); // default cancelled
    expect(runs()).toEqual({ b: 1 });
    expect($('b').dataset.own).toBe('true'); // target and current target are the control
    vi.advanceTimersByTime(200);
    click($('inner'));
    expect(runs()).toEqual({ b: 1 });
    // A later plain click (keyboard, script) acts normally.
    click($('inner'));
    expect(runs()).toEqual({ b: 2 });
  });

  it('a click more than 500 ms after the press is let through', async () => {
    (await load(LINUX)).initLinuxClickFallback();
    press($('label'));
    vi.advanceTimersByTime(501);
    click($('label'));
    expect(runs()).toEqual({ label: 2 });
  });

  it('leaves other kinds, other buttons, fields inside rows and controls without inline actions alone', async () => {
    (await load(LINUX)).initLinuxClickFallback();
    press($('plain'));
    press($('b'), 2);
    expect(press($('slider'))).toBe(true);
    expect(press($('nothing'))).toBe(true);
    expect(runs()).toEqual({});
    press($('row'));
    expect(runs()).toEqual({ row: 1 });
  });

  it('a failing action is logged and the page goes on', async () => {
    (await load(LINUX)).initLinuxClickFallback();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => press($('bad'))).not.toThrow();
    expect(error).toHaveBeenCalledWith('Linux click fallback failed:', expect.objectContaining({ message: 'broken action' }));
  });
});
