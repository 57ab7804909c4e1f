// Assembles the interface document: theme boot script in the head, library tags,
// styles, body fragments in the order of interface/document.json, then the bundle.
// Copies the web libraries beside it after checking their pinned SHA-384 digests.
// Body fragments may write {{version}} and {{product}}; the build fills them in.
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync, copyFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { loadBuildInfo, loadLibraries, repoRoot } from './settings.mjs';

const { values } = parseArgs({
  options: { profile: { type: 'string', default: 'release' }, out: { type: 'string' } },
});
const profile = values.profile;
const outDir = path.resolve(values.out ?? path.join(repoRoot, 'build', profile, 'interface'));
const interfaceDir = path.join(repoRoot, 'interface');
const manifest = JSON.parse(readFileSync(path.join(interfaceDir, 'document.json'), 'utf8'));
const buildInfo = loadBuildInfo(profile);

mkdirSync(outDir, { recursive: true });

for (const lib of loadLibraries()) {
  const source = path.join(repoRoot, 'node_modules', lib.from);
  const digest = 'sha384-' + createHash('sha384').update(readFileSync(source)).digest('base64');
  if (digest !== lib.integrity) {
    throw new Error(`${lib.from}: digest ${digest} differs from the pinned ${lib.integrity}`);
  }
  copyFileSync(source, path.join(outDir, lib.file));
}

const read = (rel) => readFileSync(path.join(interfaceDir, rel), 'utf8');
const escapeScript = (js) => js.replace(/<\/script/gi, '<\\/script');

const bundle = await build({
  entryPoints: [path.join(interfaceDir, manifest.entry)],
  bundle: true,
  write: false,
  format: 'iife',
  target: ['es2020'],
  minify: profile === 'release',
  legalComments: 'none',
  define: { __VMD_BUILD__: JSON.stringify(buildInfo) },
  logLevel: 'warning',
});
const bundleText = bundle.outputFiles[0].text;

const libraryTags = manifest.libraries
  .map(({ file, load }) => {
    const integrity = buildInfo.libraries[file];
    if (!integrity) throw new Error(`document.json names ${file}, which is not a pinned library`);
    if (file.endsWith('.css')) return `<link rel="stylesheet" href="${file}" integrity="${integrity}">`;
    return `<script src="${file}" integrity="${integrity}"${load === 'defer' ? ' defer' : ''}></script>`;
  })
  .join('\n');

const fillBuildInfo = (text) => text.replaceAll('{{version}}', buildInfo.version).replaceAll('{{product}}', buildInfo.product);
const body = manifest.body.map((f) => `<!-- ${f} -->\n${fillBuildInfo(read(f))}`).join('\n');

// Element ids are the addresses every subsystem uses; two fragments claiming one id is a build error.
const seen = new Map();
for (const f of manifest.body) {
  for (const [, id] of fillBuildInfo(read(f)).matchAll(/\sid="([^"]+)"/g)) {
    if (seen.has(id)) throw new Error(`element id "${id}" appears in ${seen.get(id)} and ${f}`);
    seen.set(id, f);
  }
}

const html = `<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${manifest.title.replace('{version}', buildInfo.version)}</title>
${manifest.head.map((f) => `<script>${escapeScript(read(f))}</script>`).join('\n')}
${libraryTags}
<style>
${manifest.styles.map((f) => `/* ${f} */\n${read(f)}`).join('\n')}
</style>
</head>
<body>
${body}
<script>${escapeScript(bundleText)}</script>
</body>
</html>
`;
writeFileSync(path.join(outDir, 'index.html'), html);
console.log(`interface: ${path.relative(repoRoot, outDir)}/index.html ${(html.length / 1024).toFixed(0)} KiB (${profile})`);
