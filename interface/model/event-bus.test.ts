// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEventBus } from './event-bus';

interface TestEvents {
  removed: { id: number };
  changed: void;
}

afterEach(() => vi.restoreAllMocks());

describe('event bus', () => {
  it('calls every listener of an event in the order they were added, with the payload', () => {
    const bus = createEventBus<TestEvents>();
    const calls: string[] = [];
    bus.on('removed', ({ id }) => calls.push(`first:${id}`));
    bus.on('changed', () => calls.push('changed'));
    bus.on('removed', ({ id }) => calls.push(`second:${id}`));
    bus.emit('removed', { id: 7 });
    expect(calls).toEqual(['first:7', 'second:7']);
    bus.emit('changed');
    expect(calls.at(-1)).toBe('changed');
  });

  it('a throwing listener is logged and the others still run', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const bus = createEventBus<TestEvents>();
    const after = vi.fn();
    bus.on('changed', () => {
      throw new Error('view broke');
    });
    bus.on('changed', after);
    expect(() => bus.emit('changed')).not.toThrow();
    expect(after).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toContain('changed');
  });

  it('off removes only its own registration, also of the same function added twice, and twice is harmless', () => {
    const bus = createEventBus<TestEvents>();
    const listener = vi.fn();
    const offFirst = bus.on('changed', listener);
    bus.on('changed', listener);
    offFirst();
    offFirst();
    bus.emit('changed');
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('listeners added or removed while an event runs count from the next emission', () => {
    const bus = createEventBus<TestEvents>();
    const calls: string[] = [];
    let offLater = (): void => {};
    bus.on('changed', () => {
      calls.push('a');
      offLater();
      bus.on('changed', () => calls.push('added'));
    });
    offLater = bus.on('changed', () => calls.push('b'));
    bus.emit('changed');
    expect(calls).toEqual(['a', 'b']);
    calls.length = 0;
    bus.emit('changed');
    expect(calls).toEqual(['a', 'added']);
  });
});
