// localStorage access that never throws: a profile without storage (quota, privacy mode)
// behaves like an empty one instead of breaking the start-up.
export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): boolean {
  try {
    globalThis.localStorage.setItem(key, value);
    return true;
  } catch (error) {
    console.warn(`Storage write of ${key} failed:`, error);
    return false;
  }
}

/** A stored list read back: the array the text holds, or empty when it is missing, broken or no array. */
export function parseStoredArray(text: string | null): unknown[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}
