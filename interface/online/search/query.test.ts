import { describe, expect, it } from 'vitest';
import { buildSearchUrl, isSearchable, parseSearchAnswer, SEARCH_MAX_CHARACTERS } from './query';

const BASE = 'http://search.test';

describe('place search request', () => {
  it('sends the trimmed text URL-encoded with the fixed keys', () => {
    const url = new URL(buildSearchUrl(BASE, '  Москва, Тверская 1 & #2 + o\'Hara  '));
    expect(url.origin + url.pathname).toBe('http://search.test/search');
    expect([...url.searchParams]).toEqual([
      ['q', "Москва, Тверская 1 & #2 + o'Hara"],
      ['format', 'json'],
      ['limit', '5'],
      ['accept-language', 'ru'],
    ]);
    // a space is %20, never '+', which the service would read as a plus sign in a strict decoder
    expect(buildSearchUrl(BASE, 'a b+c')).toContain('q=a%20b%2Bc&');
  });

  it('asks for one place when geocoding an endpoint', () => {
    expect(new URL(buildSearchUrl(BASE, 'Тула', 1)).searchParams.get('limit')).toBe('1');
  });

  it('cuts a very long text at whole characters and survives a cut emoji', () => {
    const long = '🚙'.repeat(1000);
    const q = new URL(buildSearchUrl(BASE, long)).searchParams.get('q')!;
    expect(Array.from(q)).toHaveLength(SEARCH_MAX_CHARACTERS);
    expect(q).toBe('🚙'.repeat(SEARCH_MAX_CHARACTERS));
    // a lone surrogate would make encodeURIComponent throw
    expect(new URL(buildSearchUrl(BASE, 'Мос\uD83D')).searchParams.get('q')).toBe('Мос\uFFFD');
  });

  it.each([
    ['Мо', false],
    ['  Мо  ', false],
    ['   ', false],
    ['', false],
    ['Мос', true],
    ['  Мос ', true],
    ['🚙🚙🚙', true],
  ])('%j is searchable: %s', (text, searchable) => {
    expect(isSearchable(text)).toBe(searchable);
  });
});

describe('place search answer', () => {
  it('reads name, detail and position of each usable element', () => {
    const places = parseSearchAnswer([
      { display_name: 'Тверская улица, Тверской район, Москва, Центральный федеральный округ, Россия', lat: '55.7640566', lon: '37.6057524' },
      { display_name: '<b>Ресторан "O\'Neil"</b>, Москва', lat: '55.1', lon: '37.2' },
      { display_name: 'Одно имя', lat: 10, lon: -20.5 },
    ]);
    expect(places).toEqual([
      { name: 'Тверская улица', detail: 'Тверской район, Москва', displayName: expect.any(String), lat: 55.7640566, lon: 37.6057524 },
      { name: '<b>Ресторан "O\'Neil"</b>', detail: 'Москва', displayName: '<b>Ресторан "O\'Neil"</b>, Москва', lat: 55.1, lon: 37.2 },
      { name: 'Одно имя', detail: '', displayName: 'Одно имя', lat: 10, lon: -20.5 },
    ]);
  });

  it('skips elements without a usable name or position', () => {
    const places = parseSearchAnswer([
      { display_name: 'текст вместо числа', lat: 'abc', lon: '37' },
      { display_name: 'запятая', lat: '55,75', lon: '37.6' },
      { display_name: 'пусто', lat: '', lon: '37.6' },
      { display_name: 'за полюсом', lat: '91', lon: '0' },
      { lat: '1', lon: '2' },
      null,
      'строка',
      { display_name: 'годное', lat: '1.5', lon: '2.5' },
    ]);
    expect(places.map((p) => p.name)).toEqual(['годное']);
  });

  it.each([[{ error: 'Unable to geocode' }], ['<html>'], [null], [[]]])('an answer %j has no places', (answer) => {
    expect(parseSearchAnswer(answer)).toEqual([]);
  });

  it('keeps at most the limit', () => {
    const many = Array.from({ length: 8 }, (_, i) => ({ display_name: `p${i}`, lat: String(i), lon: '0' }));
    expect(parseSearchAnswer(many).map((p) => p.name)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4']);
    expect(parseSearchAnswer(many, 1)).toHaveLength(1);
  });
});
