import { afterEach, describe, expect, it } from 'vitest';
import { hostBridge, hostInvoke, isHostRuntime, NO_HOST_CHANNEL_MESSAGE } from './host';

const g = globalThis as { __VELMORA__?: unknown };

describe('host bridge helpers', () => {
  afterEach(() => delete g.__VELMORA__);

  it('outside the host: no bridge, and hostInvoke throws at once with a Russian message', () => {
    expect(hostBridge()).toBeUndefined();
    expect(isHostRuntime()).toBe(false);
    expect(() => hostInvoke('fetch_tile_bytes', { url: 'x' })).toThrow(NO_HOST_CHANNEL_MESSAGE);
    expect(NO_HOST_CHANNEL_MESSAGE).toMatch(/[а-я]/);
  });

  it('a bridge without a callable invoke is not the host runtime', () => {
    g.__VELMORA__ = { invoke: 'nope', files: {} };
    expect(hostBridge()).toBeDefined();
    expect(isHostRuntime()).toBe(false);
    expect(() => hostInvoke('x')).toThrow(NO_HOST_CHANNEL_MESSAGE);
  });

  it('inside the host: the invoke promise comes back unchanged, args default to {}', async () => {
    const calls: unknown[][] = [];
    const promise = Promise.reject('Command nope was not found');
    promise.catch(() => {});
    g.__VELMORA__ = {
      invoke: (...args: unknown[]) => {
        calls.push(args);
        return args[0] === 'nope' ? promise : Promise.resolve([1, 2]);
      },
    };
    expect(isHostRuntime()).toBe(true);
    await expect(hostInvoke('fetch_tile_bytes', { url: 'u' })).resolves.toEqual([1, 2]);
    expect(hostInvoke('nope')).toBe(promise);
    await expect(hostInvoke('nope')).rejects.toBe('Command nope was not found');
    expect(calls[0]).toEqual(['fetch_tile_bytes', { url: 'u' }]);
    expect(calls[1]).toEqual(['nope', {}]);
  });
});
