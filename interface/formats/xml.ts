// A small tolerant XML reader for GPS files. It never throws: mismatched end tags close
// up to the nearest matching element, a truncated document closes whatever is still open,
// stray "<" is text, and unknown entities stay as written. It is a pure scanner over the
// text (no DOM), so it runs the same in the web view, in jsdom and in plain Node, and its
// cost grows linearly with the input, so a huge or hostile file cannot stall it.

/** An element as the readers see it: its qualified name, attributes and content in order. */
export interface XmlElement {
  /** Qualified name as written, e.g. "gpxx:DisplayColor". */
  name: string;
  /** Name after the last colon, lower-cased: elements are matched by it. */
  localName: string;
  attributes: Record<string, string>;
  /** Child elements and text pieces in document order. */
  nodes: XmlNode[];
}

export type XmlNode = XmlElement | string;

/** Receives a well-formed event stream: every open is matched by exactly one close. */
export interface XmlEvents {
  open(name: string, attributes: Record<string, string>): void;
  close(): void;
  text(text: string): void;
  /**
   * Offered each start tag at `at` before the scanner reads it: a receiver that reads the whole
   * element itself answers the index after it (no events are sent for it), else -1.
   */
  element?(text: string, at: number): number;
}

/** The local name of an element name: after the last colon, lower-cased. */
export function xmlLocalName(name: string | XmlElement | null | undefined): string {
  const s = typeof name === 'string' ? name : (name?.name ?? '');
  return s.slice(s.lastIndexOf(':') + 1).toLowerCase();
}

const NAMED_ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
const ENTITY = /&(#[xX][0-9a-fA-F]+|#[0-9]+|[A-Za-z][A-Za-z0-9]*);/g;

function codePointText(code: number): string | null {
  if (!Number.isFinite(code) || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return null;
  return String.fromCodePoint(code);
}

/** Replaces the predefined and numeric entities; anything else is left as written. */
export function decodeXmlEntities(text: string): string {
  if (text.indexOf('&') < 0) return text;
  return text.replace(ENTITY, (whole, body: string) => {
    if (body.charCodeAt(0) === 35 /* # */) {
      const hex = body[1] === 'x' || body[1] === 'X';
      const code = hex ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
      return codePointText(code) ?? '\ufffd';
    }
    return NAMED_ENTITIES[body] ?? whole;
  });
}

function normalizeLineEnds(text: string): string {
  return text.indexOf('\r') < 0 ? text : text.replace(/\r\n?/g, '\n');
}

function isSpace(c: number): boolean {
  return c === 32 || c === 9 || c === 10 || c === 13;
}

function isNameStart(c: number): boolean {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95 || c === 58 || c >= 0xc0;
}

/** Ends a tag name or an unquoted attribute value. */
function isNameEnd(c: number): boolean {
  return isSpace(c) || c === 62 /* > */ || c === 47 /* / */ || c === 61 /* = */;
}

/** Position after a declaration such as DOCTYPE (quotes and an internal subset skipped), or -1. */
function skipDeclaration(text: string, from: number): number {
  let depth = 0;
  let i = from;
  const n = text.length;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === 34 || c === 39) {
      const end = text.indexOf(c === 34 ? '"' : "'", i + 1);
      if (end < 0) return -1;
      i = end + 1;
      continue;
    }
    if (c === 91 /* [ */) depth++;
    else if (c === 93 /* ] */) depth = Math.max(0, depth - 1);
    else if (c === 62 && depth === 0) return i + 1;
    i++;
  }
  return -1;
}

/**
 * Scans a document and reports balanced events. End tags close the nearest open element
 * with the same name (else the same local name); one without a match is ignored. Whatever
 * is open at the end of the text (a truncated file) is closed there.
 */
export function scanXml(input: string, events: XmlEvents): void {
  xmlScanner(input, events).run();
}

/** A scan that can stop between elements and go on later (see `xmlScanner`). */
export interface XmlScanner {
  /**
   * Scans on until the end, or until `expired` answers true (asked every few elements);
   * true when the whole document has been read.
   */
  run(expired?: () => boolean): boolean;
}

/** Markup read between two questions to `expired`: a clock read per element would cost more than the element. */
const TAGS_PER_CHECK = 64;

/** `scanXml` in steps, so a large document can be read across several tasks. */
export function xmlScanner(input: string, events: XmlEvents): XmlScanner {
  const text = typeof input === 'string' ? input : '';
  const n = text.length;
  const open: string[] = [];
  const emitText = (raw: string) => {
    if (raw !== '') events.text(decodeXmlEntities(normalizeLineEnds(raw)));
  };
  const closeTo = (depth: number) => {
    while (open.length > depth) {
      open.pop();
      events.close();
    }
  };
  const endTag = (name: string) => {
    for (let k = open.length - 1; k >= 0; k--) {
      if (open[k] === name) return closeTo(k);
    }
    const local = xmlLocalName(name);
    for (let k = open.length - 1; k >= 0; k--) {
      if (xmlLocalName(open[k]) === local) return closeTo(k);
    }
  };

  let i = 0;
  let done = false;
  const run = (expired?: () => boolean): boolean => {
    if (done) return true;
    let tags = 0;
    scan: while (i < n) {
      if (expired && ++tags % TAGS_PER_CHECK === 0 && expired()) return false;
      const lt = text.indexOf('<', i);
      if (lt < 0) {
        if (open.length > 0) emitText(text.slice(i));
        break;
      }
      if (lt > i && open.length > 0) emitText(text.slice(i, lt));
      const c = text.charCodeAt(lt + 1);
      if (c === 47 /* / */) {
        const gt = text.indexOf('>', lt + 2);
        if (gt < 0) break;
        endTag(text.slice(lt + 2, gt).trim());
        i = gt + 1;
      } else if (c === 33 /* ! */) {
        if (text.startsWith('<!--', lt)) {
          const end = text.indexOf('-->', lt + 4);
          if (end < 0) break;
          i = end + 3;
        } else if (text.startsWith('<![CDATA[', lt)) {
          const end = text.indexOf(']]>', lt + 9);
          const raw = text.slice(lt + 9, end < 0 ? n : end);
          if (open.length > 0 && raw !== '') events.text(normalizeLineEnds(raw));
          if (end < 0) break;
          i = end + 3;
        } else {
          const end = skipDeclaration(text, lt + 2);
          if (end < 0) break;
          i = end;
        }
      } else if (c === 63 /* ? */) {
        const end = text.indexOf('?>', lt + 2);
        if (end < 0) break;
        i = end + 2;
      } else if (isNameStart(c)) {
        const taken = events.element ? events.element(text, lt) : -1;
        if (taken > lt) {
          i = taken;
          continue;
        }
        let j = lt + 1;
        while (j < n && !isNameEnd(text.charCodeAt(j))) j++;
        const name = text.slice(lt + 1, j);
        const attributes: Record<string, string> = Object.create(null);
        let selfClosing = false;
        for (;;) {
          while (j < n && isSpace(text.charCodeAt(j))) j++;
          if (j >= n) break scan; // the document ends inside a start tag
          const ch = text.charCodeAt(j);
          if (ch === 62) {
            j++;
            break;
          }
          if (ch === 47) {
            if (text.charCodeAt(j + 1) === 62) {
              selfClosing = true;
              j += 2;
              break;
            }
            j++;
            continue;
          }
          let k = j;
          while (k < n && !isNameEnd(text.charCodeAt(k))) k++;
          const attrName = text.slice(j, k);
          if (k === j) k++; // a lone "=" or the like: step over it
          j = k;
          while (j < n && isSpace(text.charCodeAt(j))) j++;
          let value = '';
          if (attrName !== '' && text.charCodeAt(j) === 61) {
            j++;
            while (j < n && isSpace(text.charCodeAt(j))) j++;
            const q = text.charCodeAt(j);
            if (q === 34 || q === 39) {
              const end = text.indexOf(q === 34 ? '"' : "'", j + 1);
              if (end < 0) break scan;
              value = text.slice(j + 1, end);
              j = end + 1;
            } else {
              k = j;
              while (k < n && !isSpace(text.charCodeAt(k)) && text.charCodeAt(k) !== 62) k++;
              value = text.slice(j, k);
              j = k;
            }
          }
          if (attrName !== '' && !(attrName in attributes)) {
            attributes[attrName] = decodeXmlEntities(value.replace(/[\t\r\n]/g, ' '));
          }
        }
        open.push(name);
        events.open(name, attributes);
        if (selfClosing) closeTo(open.length - 1);
        i = j;
      } else {
        // "<" that starts no markup ("a < b" in sloppy files) is text.
        if (open.length > 0) emitText('<');
        i = lt + 1;
      }
    }
    done = true;
    closeTo(0);
    return true;
  };
  return { run };
}

export function makeXmlElement(name: string, attributes: Record<string, string>): XmlElement {
  return { name, localName: xmlLocalName(name), attributes, nodes: [] };
}

/** The whole document as a tree under a synthetic root named "#document". */
export function parseXml(text: string): XmlElement {
  const root = makeXmlElement('#document', Object.create(null));
  const stack: XmlElement[] = [root];
  scanXml(text, {
    open(name, attributes) {
      const el = makeXmlElement(name, attributes);
      stack[stack.length - 1].nodes.push(el);
      stack.push(el);
    },
    close() {
      stack.pop();
    },
    text(t) {
      stack[stack.length - 1].nodes.push(t);
    },
  });
  return root;
}

function isElement(node: XmlNode): node is XmlElement {
  return typeof node !== 'string';
}

/** All text below the element, in document order (what a DOM calls textContent). */
export function xmlTextContent(el: XmlElement | null | undefined): string {
  if (!el) return '';
  if (el.nodes.length === 1 && typeof el.nodes[0] === 'string') return el.nodes[0];
  let out = '';
  const stack: XmlNode[] = [...el.nodes].reverse();
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (typeof node === 'string') out += node;
    else for (let k = node.nodes.length - 1; k >= 0; k--) stack.push(node.nodes[k]);
  }
  return out;
}

/** An attribute by its exact name, else by its local name in any case; "" when absent. */
export function xmlAttribute(el: XmlElement | null | undefined, name: string): string {
  if (!el) return '';
  const exact = el.attributes[name];
  if (exact !== undefined) return exact;
  const wanted = xmlLocalName(name);
  for (const key in el.attributes) {
    if (xmlLocalName(key) === wanted) return el.attributes[key];
  }
  return '';
}

/** The first direct child with that local name. */
export function xmlDirectChildByLocalName(el: XmlElement | null | undefined, name: string): XmlElement | null {
  if (!el) return null;
  const wanted = name.trim().toLowerCase();
  for (const node of el.nodes) {
    if (isElement(node) && node.localName === wanted) return node;
  }
  return null;
}

/** The first descendant with that local name, in document order. */
export function xmlFirstDescendantByLocalName(el: XmlElement | null | undefined, name: string): XmlElement | null {
  if (!el) return null;
  const wanted = name.trim().toLowerCase();
  const stack: XmlNode[] = [];
  for (let k = el.nodes.length - 1; k >= 0; k--) stack.push(el.nodes[k]);
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (!isElement(node)) continue;
    if (node.localName === wanted) return node;
    for (let k = node.nodes.length - 1; k >= 0; k--) stack.push(node.nodes[k]);
  }
  return null;
}

/** Every descendant with that local name, in document order. */
export function xmlDescendantsByLocalName(el: XmlElement | null | undefined, name: string): XmlElement[] {
  const out: XmlElement[] = [];
  if (!el) return out;
  const wanted = name.trim().toLowerCase();
  const stack: XmlNode[] = [];
  for (let k = el.nodes.length - 1; k >= 0; k--) stack.push(el.nodes[k]);
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (!isElement(node)) continue;
    if (node.localName === wanted) out.push(node);
    for (let k = node.nodes.length - 1; k >= 0; k--) stack.push(node.nodes[k]);
  }
  return out;
}

/**
 * For each name in turn, the trimmed text of the first matching direct child (`direct`)
 * or descendant; the first non-empty text wins, else "".
 */
export function xmlTextByLocalNames(
  el: XmlElement | null | undefined,
  names: string | readonly string[],
  options: { direct?: boolean } = {},
): string {
  if (!el) return '';
  for (const name of typeof names === 'string' ? [names] : names) {
    const found = options.direct ? xmlDirectChildByLocalName(el, name) : xmlFirstDescendantByLocalName(el, name);
    const text = xmlTextContent(found).trim();
    if (text !== '') return text;
  }
  return '';
}

/** The element's direct `extensions` child, or failing that its first descendant `extensions`. */
export function xmlExtensionsElement(el: XmlElement | null | undefined): XmlElement | null {
  return xmlDirectChildByLocalName(el, 'extensions') ?? xmlFirstDescendantByLocalName(el, 'extensions');
}

/** Text of the first of the names found below the element's extensions, else "". */
export function xmlExtensionText(el: XmlElement | null | undefined, names: string | readonly string[]): string {
  return xmlTextByLocalNames(xmlExtensionsElement(el), names);
}
