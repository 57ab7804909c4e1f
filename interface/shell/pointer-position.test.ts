import { describe, expect, it } from 'vitest';
import { formatPointerPosition } from './pointer-position';

describe('formatPointerPosition', () => {
  it.each([
    [55.75, 37.62, "55°45.000'N  37°37.200'E"],
    [0, 0, "0°0.000'N  0°0.000'E"],
    [-33.8688, -70.5, "33°52.128'S  70°30.000'W"],
    [-0.5, 179.9999, "0°30.000'S  179°59.994'E"],
    [89.99999999, -179.99999999, "90°0.000'N  180°0.000'W"],
  ])('%d, %d', (lat, lng, text) => {
    expect(formatPointerPosition(lat, lng)).toBe(text);
  });

  it('non-numbers show the empty mark', () => {
    expect(formatPointerPosition(NaN, 10)).toBe('—');
    expect(formatPointerPosition(10, Infinity)).toBe('—');
  });
});
