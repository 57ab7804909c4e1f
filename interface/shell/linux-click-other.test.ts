import { describe, expect, it, vi } from 'vitest';

describe('Linux click work-around elsewhere', () => {
  it('is not installed on other platforms, and presses do nothing', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0; Win64; x64)');
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('Win32');
    const { initLinuxClickFallback } = await import('./linux-click');
    document.body.innerHTML = '<button id="b" onclick="this.dataset.n = 1">x</button>';
    expect(initLinuxClickFallback()).toBe(false);
    const b = document.getElementById('b')!;
    expect(b.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, cancelable: true, button: 0 }))).toBe(true);
    expect(b.dataset.n).toBeUndefined();
  });
});
