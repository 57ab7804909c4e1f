import { describe, expect, it } from 'vitest';
import { nextCustomLayerId, parseLayerXml, parseStoredCustomLayers, rowMeta, validateCustomLayerForm, type CustomLayer } from './custom-layers';

const form = { name: ' Моя ', url: ' https://t/{z}/{x}/{y}.png ', maxZoom: '16', tms: '0', subdomains: '' };

describe('validateCustomLayerForm', () => {
  it('trims, defaults the subdomains and reads the TMS choice', () => {
    expect(validateCustomLayerForm(form)).toEqual({
      ok: true,
      layer: { name: 'Моя', url: 'https://t/{z}/{x}/{y}.png', maxZoom: 16, tms: false, subdomains: 'abc' },
    });
    const tms = validateCustomLayerForm({ ...form, tms: '1', maxZoom: 'много', subdomains: ' 123 ' });
    expect(tms).toMatchObject({ ok: true, layer: { tms: true, maxZoom: 18, subdomains: '123' } });
  });

  it.each([
    [{ name: '  ' }, '⚠ Укажите название и URL'],
    [{ url: '' }, '⚠ Укажите название и URL'],
    [{ url: 'https://t/{z}/{x}.png' }, '⚠ URL должен содержать {x}, {y}, {z}'],
    [{ url: 'https://t/{$z}/{$x}/{$y}.png' }, '⚠ URL должен содержать {x}, {y}, {z}'],
  ])('refuses %j', (change, message) => {
    expect(validateCustomLayerForm({ ...form, ...change })).toEqual({ ok: false, message });
  });

  it('keeps the zoom within the field bounds', () => {
    expect(validateCustomLayerForm({ ...form, maxZoom: '40' })).toMatchObject({ layer: { maxZoom: 22 } });
    expect(validateCustomLayerForm({ ...form, maxZoom: '0' })).toMatchObject({ layer: { maxZoom: 1 } });
  });

  it.each([
    ['17z', 18],
    ['0x10', 18],
    [' 15 ', 15],
    ['15.9', 15],
  ])('a zoom written %j reads as %d (only a whole number counts)', (maxZoom, want) => {
    expect(validateCustomLayerForm({ ...form, maxZoom })).toMatchObject({ layer: { maxZoom: want } });
    const xml = `<map><name>m</name><url>{z}/{x}/{y}</url><maxZoom>${maxZoom}</maxZoom></map>`;
    expect(parseLayerXml(xml, 'm.xml')).toMatchObject({ layer: { maxZoom: want } });
  });
});

describe('ids and the stored list', () => {
  const layer = (id: number): CustomLayer => ({ name: `L${id}`, url: 'u/{z}/{x}/{y}', maxZoom: 18, tms: false, subdomains: 'abc', id });

  it('raises a taken creation time until it is free', () => {
    expect(nextCustomLayerId([layer(100), layer(101), layer(103)], 100)).toBe(102);
    expect(nextCustomLayerId([], 100.7)).toBe(100);
  });

  it.each([null, 'oops', '{"name":"x"}', '42'])('reads %j as empty', (text) => {
    expect(parseStoredCustomLayers(text)).toEqual([]);
  });

  it('keeps good records, fills defaults and drops those without name or template', () => {
    const stored = JSON.stringify([
      layer(5),
      { name: 'NoUrl', id: 6 },
      null,
      { name: 'Defaults', url: 'd/{z}/{x}/{y}', id: 7, tms: 'yes' },
      { ...layer(5), name: 'Same id' },
    ]);
    const list = parseStoredCustomLayers(stored);
    expect(list.map((l) => l.name)).toEqual(['L5', 'Defaults', 'Same id']);
    expect(list[1]).toEqual({ name: 'Defaults', url: 'd/{z}/{x}/{y}', maxZoom: 18, tms: false, subdomains: 'abc', id: 7 });
    expect(new Set(list.map((l) => l.id)).size).toBe(3);
    expect(rowMeta({ ...layer(1), tms: true, maxZoom: 15 })).toBe('TMS z15');
  });
});

describe('parseLayerXml', () => {
  it('reads the Locus form', () => {
    const xml = `<?xml version="1.0"?><providers><provider id="1"><name> Топо &amp; Co </name>
      <url>https://tiles.test/{$z}/{$x}/{$y}.png</url><maxZoom>15</maxZoom><max_zoom>9</max_zoom><tms>TRUE</tms></provider></providers>`;
    expect(parseLayerXml(xml, 'list.xml')).toEqual({
      ok: true,
      layer: { name: 'Топо & Co', url: 'https://tiles.test/{z}/{x}/{y}.png', maxZoom: 15, tms: true, subdomains: 'abc' },
    });
  });

  it('reads the SAS Planet zoom form and names the layer after the file', () => {
    const xml = '<map><url>http://sas.test/{$zoom}/{$x}/{$y}</url><max_zoom>12</max_zoom><maxZoom>3</maxZoom><tms>1</tms></map>';
    expect(parseLayerXml(xml, 'topo.xml')).toEqual({
      ok: true,
      layer: { name: 'topo', url: 'http://sas.test/{z}/{x}/{y}', maxZoom: 12, tms: false, subdomains: 'abc' },
    });
    expect(parseLayerXml('<map><name></name><url>{z}/{x}/{y}</url></map>', 'dir/my.map.XML')).toMatchObject({ layer: { name: 'my.map', maxZoom: 18 } });
  });

  it.each([
    ['<map><name>A</name><url>http://t/{$z}/{$x}.png</url></map>', '⚠ URL в XML не содержит {x}, {y}, {z}'],
    ['<map><name>A</name></map>', '⚠ URL в XML не содержит {x}, {y}, {z}'],
    ['<map><name>A</name><url>http://t/{z}/{x}/{y}</url>', '⚠ Ошибка разбора XML: документ не является корректным XML'],
    ['', '⚠ Ошибка разбора XML: документ не является корректным XML'],
  ])('refuses %j', (xml, message) => {
    expect(parseLayerXml(xml, 'a.xml')).toEqual({ ok: false, message });
  });

  it('reports a parser that throws', () => {
    const result = parseLayerXml('<x/>', 'a.xml', () => {
      throw new Error('сбой');
    });
    expect(result).toEqual({ ok: false, message: '⚠ Ошибка разбора XML: сбой' });
  });
});
