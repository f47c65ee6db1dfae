#!/usr/bin/env node
// Builds LineIcons.ttf from line-icons.tsv: each listed iconsax-react icon, Outline
// variant, becomes one glyph at its code point.
//
//   node make-line-icons.mjs <node_modules dir> <line-icons.tsv> <output .ttf>
//
// The icon modules are React components. Rather than pull in React and a renderer,
// each module is evaluated against a tiny stand-in for `react` whose createElement
// just records the element tree; the tree is then written out as plain SVG.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Readable } from 'node:stream';

const [modulesDir, tablePath, outputPath] = process.argv.slice(2);
if (!modulesDir || !tablePath || !outputPath) {
  console.error('usage: make-line-icons.mjs <node_modules> <line-icons.tsv> <out.ttf>');
  process.exit(2);
}

const require = createRequire(join(modulesDir, 'noop.js'));
const Module = require('node:module');

const Fragment = Symbol('Fragment');
const reactStandIn = {
  Fragment,
  createElement(type, props, ...children) {
    return { type, props: { ...(props || {}), children: children.flat() } };
  },
  forwardRef(render) {
    const component = (props) => render(props, null);
    return component;
  },
};
reactStandIn.default = reactStandIn;
// prop-types is only consulted when React validates props, which the stand-in never does.
const propTypesStandIn = new Proxy(function () {}, { get: () => propTypesStandIn, apply: () => propTypesStandIn });

const originalLoad = Module._load;
Module._load = function (request, parent, isMain) {
  if (request === 'react') return reactStandIn;
  if (request === 'prop-types') return propTypesStandIn;
  return originalLoad.call(this, request, parent, isMain);
};

const attributeName = (key) => key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
const escapeAttribute = (value) =>
  String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// Resolves components and fragments down to SVG elements, then writes them out.
function serialise(node) {
  if (node === null || node === undefined || node === false) return '';
  if (Array.isArray(node)) return node.map(serialise).join('');
  if (typeof node !== 'object') return '';
  if (typeof node.type === 'function') return serialise(node.type(node.props));
  const { children, ...attributes } = node.props;
  if (node.type === Fragment) return serialise(children);
  const attrs = Object.entries(attributes)
    .filter(([key, value]) => key !== 'ref' && value !== undefined && value !== null)
    .map(([key, value]) => ` ${attributeName(key)}="${escapeAttribute(value)}"`)
    .join('');
  return `<${node.type}${attrs}>${serialise(children)}</${node.type}>`;
}

function iconSvg(name) {
  const component = require(`iconsax-react/dist/cjs/${name}.js`);
  const svg = serialise(component({ variant: 'Outline', color: '#000000', size: 24 }));
  // Font glyphs are filled outlines; a stroke would silently vanish from the font.
  if (/ stroke="/.test(svg)) throw new Error(`${name}: the Outline variant has strokes`);
  if (!/<path /.test(svg)) throw new Error(`${name}: no paths`);
  return svg;
}

const rows = readFileSync(tablePath, 'utf8')
  .split('\n')
  .filter((line) => line.trim() && !line.startsWith('#'))
  .map((line) => {
    const [code, name] = line.split('\t');
    if (!/^[0-9A-F]{4,5}$/.test(code) || !/^[A-Za-z0-9]+$/.test(name || '')) {
      throw new Error(`bad table line: ${line}`);
    }
    return { codePoint: parseInt(code, 16), name };
  });
const seen = new Set();
for (const { codePoint } of rows) {
  if (seen.has(codePoint)) throw new Error(`code point U+${codePoint.toString(16)} listed twice`);
  seen.add(codePoint);
}

const { SVGIcons2SVGFontStream } = await import(
  join(modulesDir, 'svgicons2svgfont', 'dist', 'index.js')
);
const svg2ttf = require('svg2ttf');

const svgFont = await new Promise((resolve, reject) => {
  const chunks = [];
  const fontStream = new SVGIcons2SVGFontStream({
    fontName: 'LineIcons',
    // The icons share one 24-unit grid; 40 font units each keeps every glyph at the
    // size and place its designer drew, instead of stretching each one to fit.
    fontHeight: 960,
    descent: 120,
    round: 1000,
    log: () => {},
  });
  fontStream.on('data', (chunk) => chunks.push(chunk));
  fontStream.on('end', () => resolve(chunks.map((c) => c.toString()).join('')));
  fontStream.on('error', reject);
  for (const { codePoint, name } of rows) {
    const glyph = Readable.from([iconSvg(name)]);
    glyph.metadata = { unicode: [String.fromCodePoint(codePoint)], name };
    fontStream.write(glyph);
  }
  fontStream.end();
});

// A fixed time stamp keeps the font the same from one set-up to the next.
const ttf = svg2ttf(svgFont, { copyright: 'Iconsax icons (MIT)', description: 'Varnok line icons', ts: 0 });
mkdirSync(dirname(outputPath), { recursive: true });
writeFileSync(outputPath, Buffer.from(ttf.buffer));
console.log(`LineIcons.ttf: ${rows.length} glyphs`);
