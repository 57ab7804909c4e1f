// When the cache is over its limit, least recently used tiles go until it is 15 % under it, so
// that the next stores do not each start a pass.

export const EVICTION_TARGET_RATIO = 0.85;

export function evictionTarget(maxBytes: number): number {
  return EVICTION_TARGET_RATIO * maxBytes;
}

export function needsEviction(totalBytes: number, maxBytes: number): boolean {
  return totalBytes > maxBytes;
}
