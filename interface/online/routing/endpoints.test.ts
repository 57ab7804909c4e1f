import { describe, expect, it, vi } from 'vitest';
import { emptyEndpoint, resolveEndpoint, setEndpoint, swapEndpoints, type GeocodeHit } from './endpoints';

const tula: GeocodeHit = { name: 'Тула', position: { lat: 54.193361, lng: 37.617737 } };

describe('resolving an endpoint', () => {
  it('uses the stored position while the field still shows its text, without a request', async () => {
    const geocode = vi.fn();
    const e = emptyEndpoint();
    setEndpoint(e, { lat: 55.1, lng: 37.2 }, 'Тверская улица');
    expect(await resolveEndpoint(e, ' Тверская улица ', geocode)).toEqual({ position: { lat: 55.1, lng: 37.2 }, fieldText: null });
    // a field that still holds the position's "lat, lng" counts too
    expect(await resolveEndpoint(e, 'около 55.10000, 37.20000', geocode)).toEqual({ position: { lat: 55.1, lng: 37.2 }, fieldText: null });
    expect(geocode).not.toHaveBeenCalled();
  });

  it('reads typed coordinates without a request', async () => {
    const geocode = vi.fn();
    const e = emptyEndpoint();
    expect(await resolveEndpoint(e, '55.75, 37.62', geocode)).toEqual({ position: { lat: 55.75, lng: 37.62 }, fieldText: null });
    expect(await resolveEndpoint(e, '95, 37.62', geocode)).toBe('out-of-range');
    expect(geocode).not.toHaveBeenCalled();
  });

  it('geocodes an address once, rewrites the field, and uses the stored position the next time', async () => {
    const geocode = vi.fn(async () => tula);
    const e = emptyEndpoint();
    const first = await resolveEndpoint(e, 'тула', geocode);
    expect(first).toEqual({ position: tula.position, fieldText: 'Тула (54.1934, 37.6177)' });
    expect(geocode).toHaveBeenCalledWith('тула');
    expect(await resolveEndpoint(e, 'Тула (54.1934, 37.6177)', geocode)).toEqual({ position: tula.position, fieldText: null });
    expect(geocode).toHaveBeenCalledTimes(1);
  });

  it('an edited picked endpoint is geocoded anew; an emptied one gives none', async () => {
    const geocode = vi.fn(async () => tula);
    const e = emptyEndpoint();
    setEndpoint(e, { lat: 55.1, lng: 37.2 }, '55.10000, 37.20000');
    expect(await resolveEndpoint(e, 'Тула', geocode)).toMatchObject({ position: tula.position });
    expect(geocode).toHaveBeenCalledWith('Тула');
    expect(await resolveEndpoint(e, '   ', geocode)).toBe('none');
  });

  it.each([
    ['no hit', async () => null],
    ['a failed request', async () => Promise.reject(new Error('down'))],
  ])('%s gives none and keeps the endpoint', async (_, geocode) => {
    const e = emptyEndpoint();
    expect(await resolveEndpoint(e, 'Нигдеград', geocode)).toBe('none');
    expect(e.position).toBeNull();
  });

  it('swapping exchanges positions and written texts', () => {
    const a = emptyEndpoint();
    const b = emptyEndpoint();
    setEndpoint(a, { lat: 1, lng: 2 }, 'один');
    swapEndpoints(a, b);
    expect(a).toEqual({ position: null, written: null });
    expect(b).toEqual({ position: { lat: 1, lng: 2 }, written: 'один' });
  });
});
