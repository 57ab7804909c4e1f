// @vitest-environment node
// Node environment on purpose: the readers must not need a DOM.
import { describe, expect, it } from 'vitest';
import {
  parseXml,
  scanXml,
  xmlAttribute,
  xmlDescendantsByLocalName,
  xmlDirectChildByLocalName,
  xmlExtensionText,
  xmlLocalName,
  xmlTextByLocalNames,
  xmlTextContent,
  xmlScanner,
} from './xml';
import type { XmlElement, XmlEvents } from './xml';

const root = (text: string) => parseXml(text).nodes.find((n): n is XmlElement => typeof n !== 'string')!;

/** The tree as nested [name, attributes, ...content] for compact expectations. */
function shape(el: XmlElement): unknown[] {
  return [el.name, { ...el.attributes }, ...el.nodes.map((n) => (typeof n === 'string' ? n : shape(n)))];
}

describe('scanning', () => {
  it.each([
    ['entities and numeric references', '<a t="&lt;&amp;&#x41;&#66;&quot;">&apos;x&gt;&#1071;</a>', ['a', { t: '<&AB"' }, "'x>Я"]],
    ['unknown entities stay as written', '<a>&nbsp;&foo;</a>', ['a', {}, '&nbsp;&foo;']],
    ['CDATA keeps markup characters as text', '<a><![CDATA[<b>&amp;</b>]]></a>', ['a', {}, '<b>&amp;</b>']],
    ['comments, processing instructions and DOCTYPE are dropped', '<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY e "x">]><!-- c --><a>1<!-- <b> -->2</a>', ['a', {}, '1', '2']],
    ['single quotes, unquoted and bare attributes', "<a x='1' y=2 z>t</a>", ['a', { x: '1', y: '2', z: '' }, 't']],
    ['self-closing elements', '<a><b/><c x="1" /></a>', ['a', {}, ['b', {}], ['c', { x: '1' }]]],
    ['a stray "<" is text', '<a>1 < 2</a>', ['a', {}, '1 ', '<', ' 2']],
    ['CR LF inside text becomes LF', '<a>x\r\ny</a>', ['a', {}, 'x\ny']],
  ])('%s', (_label, text, expected) => {
    expect(shape(root(text))).toEqual(expected);
  });

  it('closes up to the matching element on a mismatched end tag and ignores unmatched ones', () => {
    expect(shape(root('<a><b><c>x</b>y</q></a>'))).toEqual(['a', {}, ['b', {}, ['c', {}, 'x']], 'y']);
  });

  it('matches an end tag by local name when the prefix differs', () => {
    expect(shape(root('<gpx:wpt><name>n</name></wpt>'))).toEqual(['gpx:wpt', {}, ['name', {}, 'n']]);
  });

  it.each([
    ['inside text', '<a><b>te', ['a', {}, ['b', {}, 'te']]],
    ['inside a start tag', '<a><b x="1', ['a', {}]],
    ['inside a comment', '<a>x<!-- never closed', ['a', {}, 'x']],
    ['inside CDATA', '<a><![CDATA[ab', ['a', {}, 'ab']],
  ])('a document cut %s keeps what came before the cut', (_label, text, expected) => {
    expect(shape(root(text))).toEqual(expected);
  });

  it('reports balanced events for any input', () => {
    const inputs = ['', 'plain text', '<<<<', '</a></b>', '<a><b><c>', '\u0000\u0001<\u00ff>', '<a b="c>', '<!DOCTYPE x [ <!-- ] -->'];
    for (const text of inputs) {
      let depth = 0;
      let minDepth = 0;
      scanXml(text, {
        open: () => void depth++,
        close: () => void (minDepth = Math.min(minDepth, --depth)),
        text: () => {},
      });
      expect([text, depth, minDepth]).toEqual([text, 0, 0]);
    }
  });

  it('handles very deep nesting and long runs of "<" without recursion or quadratic work', () => {
    const deep = '<a>'.repeat(200_000) + 'x';
    expect(xmlTextContent(parseXml(deep))).toBe('x');
    expect(parseXml('<'.repeat(1_000_000)).nodes).toEqual([]);
  });
});

describe('element helpers', () => {
  const wpt = root(
    '<wpt lat="1" gpx:lon="2"><cmt><name>inner</name></cmt><NAME> outer </NAME><desc> </desc><sym>s</sym>' +
      '<extensions><gpxx:WaypointExtension><gpxx:Proximity> 50 </gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>',
  );

  it('local names drop the prefix and ignore case', () => {
    expect([xmlLocalName('gpxx:DisplayColor'), xmlLocalName('a:b:Name'), xmlLocalName('wpt')]).toEqual(['displaycolor', 'name', 'wpt']);
  });

  it('direct child and descendant lookups differ, both by local name', () => {
    expect(xmlTextContent(xmlDirectChildByLocalName(wpt, ' Name '))).toBe(' outer ');
    expect(xmlTextByLocalNames(wpt, 'name')).toBe('inner');
    expect(xmlTextByLocalNames(wpt, 'name', { direct: true })).toBe('outer');
    expect(xmlDescendantsByLocalName(wpt, 'name').map(xmlTextContent)).toEqual(['inner', ' outer ']);
  });

  it('the first non-empty text among the names wins', () => {
    expect(xmlTextByLocalNames(wpt, ['desc', 'sym'])).toBe('s');
    expect(xmlTextByLocalNames(wpt, ['missing', 'desc'])).toBe('');
  });

  it('attributes by exact name, else by local name', () => {
    expect([xmlAttribute(wpt, 'lat'), xmlAttribute(wpt, 'lon'), xmlAttribute(wpt, 'ele')]).toEqual(['1', '2', '']);
  });

  it('extension text comes from the direct extensions child, else the first descendant one', () => {
    expect(xmlExtensionText(wpt, ['radius', 'proximity'])).toBe('50');
    const trk = root('<trk><trkseg><trkpt><extensions><vmd:color>#112233</vmd:color></extensions></trkpt></trkseg></trk>');
    expect(xmlExtensionText(trk, 'color')).toBe('#112233');
    expect(xmlExtensionText(root('<trk/>'), 'color')).toBe('');
  });

  it('attribute names that look like object keys are plain attributes', () => {
    const el = root('<a __proto__="x" constructor="y"/>');
    expect(xmlAttribute(el, '__proto__')).toBe('x');
    expect(xmlAttribute(el, 'constructor')).toBe('y');
    expect(xmlAttribute(el, 'toString')).toBe('');
  });
});

describe('scanning in steps', () => {
  /** Every event as a line, so two scans can be compared whole. */
  const recorder = (log: string[]): XmlEvents => ({
    open: (name, attributes) => void log.push(`open ${name} ${JSON.stringify(attributes)}`),
    close: () => void log.push('close'),
    text: (t) => void log.push(`text ${t}`),
  });
  const body = Array.from({ length: 150 }, (_, i) => `<p n="${i}">t&amp;${i}<!-- c --><![CDATA[<${i}>]]><e/>1 < 2</p>\r\n`).join('');

  it.each([
    ['a whole document', `<?xml version="1.0"?><r>${body}</r>`],
    ['mismatched end tags', `<r>${body.replace(/<\/p>/g, '</q></p>')}<s><t>x</s></r>`],
    ['cut inside a start tag', `<r>${body}<p x="1`],
    ['cut inside CDATA', `<r>${body}<![CDATA[ab`],
  ])('stopping at every check gives the same events as one scan: %s', (_label, text) => {
    const whole: string[] = [];
    scanXml(text, recorder(whole));
    const stepped: string[] = [];
    const scanner = xmlScanner(text, recorder(stepped));
    let runs = 1;
    while (!scanner.run(() => true)) runs++;
    expect(runs).toBeGreaterThan(5);
    expect(stepped).toEqual(whole);
    expect(scanner.run(() => true)).toBe(true); // a finished scan sends nothing more
    expect(stepped).toEqual(whole);
  });
});
