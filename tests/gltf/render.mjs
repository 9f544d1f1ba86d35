// Renders one model from its OBJ file and from its glTF file in headless
// Chromium, under the same camera, lights and material, and compares the
// two pictures pixel for pixel:
//   node render.mjs FOLDER/MODEL.obj FOLDER/MODEL.glb|.gltf
// Both files in one folder, which is served on a free port of 127.0.0.1 with
// three's modules; the screenshots VIEW-obj.png and VIEW-gltf.png of each
// view (front and back) are written there. Passes (status 0) when in each
// view at most max_differing of the pixels differ by more than tolerance in
// some channel and the model covers at least min_coverage of the frame, so
// that two empty pictures never pass. Status 1 on failure, 77 when there is
// no Chromium (on PATH, or the file that ZOBRIX_CHROMIUM names).
import { createServer } from 'node:http';
import { accessSync, constants } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { png_pixels } from './png_pixels.mjs';

const tolerance = 8; // of 255, in any one channel
const max_differing = 0.001; // of all pixels, in each view
const min_coverage = 0.1; // of all pixels, the model's in the OBJ's picture of each view
const time_limit_ms = 120000;
const views = ['front', 'back']; // as render_page.js frames them

const here = path.dirname(fileURLToPath(import.meta.url));
const three_dir = path.join(here, 'node_modules', 'three');

function find_chromium() {
  if (process.env.ZOBRIX_CHROMIUM) return process.env.ZOBRIX_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir || '.', name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return '';
}

const mime_types = {
  '.html': 'text/html', '.js': 'text/javascript', '.obj': 'text/plain', '.mtl': 'text/plain',
  '.glb': 'model/gltf-binary', '.gltf': 'model/gltf+json', '.bin': 'application/octet-stream',
  '.png': 'image/png', '.jpg': 'image/jpeg',
};

// The page at /, three at /three/, the models' folder at /model/: nothing
// above those folders.
function serve(model_dir) {
  const roots = [['/three/', three_dir], ['/model/', model_dir], ['/', here]];
  const server = createServer(async (request, response) => {
    try {
      const url_path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const [prefix, root] = roots.find(([p]) => url_path.startsWith(p));
      const file = path.join(root, path.normalize(url_path.slice(prefix.length)));
      const allowed = prefix !== '/' || ['render_page.html', 'render_page.js'].includes(url_path.slice(1));
      if (!allowed || !file.startsWith(root + path.sep)) throw new Error('outside');
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': mime_types[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Two pictures, pixel for pixel: the share of pixels that differ by more than
// the tolerance, and the share that the model covers in each (pixels unlike
// the background, which is the first picture's top left corner).
function compare(a, b) {
  const n = a.width * a.height;
  const unlike = (p, i, q, j) =>
    Math.max(Math.abs(p[i] - q[j]), Math.abs(p[i + 1] - q[j + 1]), Math.abs(p[i + 2] - q[j + 2])) > tolerance;
  let differing = 0, covered_a = 0, covered_b = 0;
  let x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (let i = 0; i < n; i++) {
    if (unlike(a.rgba, 4 * i, a.rgba, 0)) covered_a++;
    if (unlike(b.rgba, 4 * i, a.rgba, 0)) covered_b++;
    if (unlike(a.rgba, 4 * i, b.rgba, 4 * i)) {
      differing++;
      const x = i % a.width, y = Math.floor(i / a.width);
      x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return { n, differing, covered_a, covered_b, where: differing ? `${x0},${y0} to ${x1},${y1}` : '' };
}

const percent = (count, n) => `${((100 * count) / n).toFixed(3)}%`;

async function render_both(obj_file, gltf_file, chromium_path) {
  const dir = path.dirname(obj_file);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}`;
  // As root Chromium runs only without its sandbox; the project's users are
  // not root and keep it. A new empty profile of this run's own.
  const root = process.getuid?.() === 0;
  const profile = await mkdtemp(path.join(dir, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromium_path,
    headless: true,
    chromiumSandbox: !root,
    viewport: { width: 640, height: 480 },
    deviceScaleFactor: 1,
    args: [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // WebGL with no GPU: ANGLE over SwiftShader, the software renderer
      // that Chromium ships.
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    ],
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    const page_errors = [];
    page.on('pageerror', (e) => page_errors.push(String(e)));
    page.on('console', (m) => m.type() === 'error' && page_errors.push(m.text()));
    await page.goto(`${url}/render_page.html`);
    const models = await page
      .waitForFunction(() => window.page_ready === true, null, { timeout: 30000 })
      .then(() => page.evaluate(([o, g]) => window.load_models(o, g),
        [`/model/${path.basename(obj_file)}`, `/model/${path.basename(gltf_file)}`]))
      .catch((e) => {
        throw new Error(`the page could not load the models: ${e.message}\n${page_errors.join('\n')}`);
      });
    const shots = {};
    for (const view of views) {
      for (const kind of ['obj', 'gltf']) {
        await page.evaluate(([k, v]) => window.draw(k, v), [kind, view]);
        const png = await page.locator('#view').screenshot();
        shots[`${view}-${kind}`] = path.join(dir, `${view}-${kind}.png`);
        await writeFile(shots[`${view}-${kind}`], png);
      }
    }
    return { models, shots, page_errors };
  } finally {
    await context.close();
    server.close();
    await rm(profile, { recursive: true, force: true });
  }
}

async function main() {
  const [obj_file, gltf_file] = process.argv.slice(2).map((f) => path.resolve(f));
  if (!obj_file || !gltf_file || path.dirname(obj_file) !== path.dirname(gltf_file)) {
    console.error('usage: node render.mjs FOLDER/MODEL.obj FOLDER/MODEL.glb|.gltf');
    return 2;
  }
  const chromium_path = find_chromium();
  if (!chromium_path) {
    console.log('skipped: no chromium on PATH (Debian: apt-get install chromium), nor ZOBRIX_CHROMIUM');
    return 77;
  }
  const { models, shots, page_errors } = await render_both(obj_file, gltf_file, chromium_path);
  console.log(`WebGL: ${models.webgl}`);
  for (const kind of ['obj', 'gltf'])
    console.log(`${kind}: ${models[kind].meshes} meshes, ${models[kind].triangles} triangles, ` +
      `box ${JSON.stringify(models[kind].box)}`);
  // An error on the page fails the run even where the pictures agree: it
  // may have stopped both before they showed what they should.
  for (const e of page_errors) console.log(`page: ${e}`);
  let pass = page_errors.length === 0;
  for (const view of views) {
    const a = png_pixels(await readFile(shots[`${view}-obj`]));
    const b = png_pixels(await readFile(shots[`${view}-gltf`]));
    if (a.width !== b.width || a.height !== b.height) {
      console.log(`${view}: FAIL: pictures of ${a.width}x${a.height} and ${b.width}x${b.height}`);
      pass = false;
      continue;
    }
    const c = compare(a, b);
    const ok = c.differing <= max_differing * c.n && c.covered_a >= min_coverage * c.n;
    console.log(`${view}: ${a.width}x${a.height} pixels, differing by more than ${tolerance}/255: ${c.differing} ` +
      `(${percent(c.differing, c.n)}, at most ${percent(max_differing * c.n, c.n)} allowed)` +
      (c.where ? ` within ${c.where}` : ''));
    console.log(`${view}: the model covers ${percent(c.covered_a, c.n)} of the OBJ's picture, ` +
      `${percent(c.covered_b, c.n)} of the glTF's (at least ${percent(min_coverage * c.n, c.n)} needed): ` +
      (ok ? 'pass' : 'FAIL'));
    pass &&= ok;
  }
  if (!pass) {
    console.log(`FAIL: the pictures are kept: ${Object.values(shots).join(' ')}`);
    return 1;
  }
  console.log('pass');
  return 0;
}

const watchdog = setTimeout(() => {
  console.log(`FAIL: no result after ${time_limit_ms / 1000} s`);
  process.exit(1);
}, time_limit_ms);
watchdog.unref();
main().then(
  (status) => process.exit(status),
  (e) => {
    console.log(`FAIL: ${e && e.stack ? e.stack : e}`);
    process.exit(1);
  },
);
