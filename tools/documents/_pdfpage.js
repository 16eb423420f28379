// The page composer for the pages: new PDF documents page by page, with
// coordinates from the top-left corner in points (y downwards) and the
// standard fonts (WinAnsi text).
//
// A `Page` records its drawing calls as a description (`ops`); `buildPdf`
// sends every page's description to the documents engine in one call, which
// writes the content streams and the file (tools/documents/pdf, compose.h).
// Only line breaking asks the engine as the layout goes (`splitLines`, and
// one call per table that lays out all its cells), because the y it returns
// decides where the next block goes. A table's rows stay in the engine's
// layout and are drawn from it when the file is composed.
import { bytesOf } from "/tools/_documents?v=1";
import { FrameReader, FrameWriter, loadEngine, randomId } from "/tools/_engine?v=1";
import { fitsWinAnsi, PdfError, runInWorker, textWidth } from "/tools/_pdfkit?v=1";

export { fitsWinAnsi, textWidth };

const engine = await loadEngine("documents", PdfError);

export const A4 = [595.28, 841.89];
export const A4_PAYSAGE = [841.89, 595.28];

/** Millimetres to points. */
export function mm(v) {
  return v * 2.8346456693;
}

/** "#rrggbb", "rrggbb" or "#rgb" as three components in 0–1; unreadable gives black. */
export function rgb(hex) {
  let h = String(hex ?? "").replace(/^#/, "");
  if (h.length === 3) h = [...h].map((c) => c + c).join("");
  h = h.slice(0, 6).padEnd(6, "0");
  if (!/^[0-9a-fA-F]{6}$/.test(h)) return [0, 0, 0];
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
}

// The text options the engine reads (see TextOpt in compose.h).
function textOpt(opt = {}) {
  const o = {};
  for (const key of ["size", "font", "bold", "color", "width", "align", "charSpace", "lead"]) {
    if (opt[key] !== undefined && opt[key] !== null) o[key] = opt[key];
  }
  return o;
}

function shapeOpt(opt = {}) {
  const o = {};
  for (const key of ["fill", "stroke", "color", "lw", "dash"]) {
    if (opt[key] !== undefined && opt[key] !== null && opt[key] !== "") o[key] = opt[key];
  }
  return o;
}

/**
 * `s` broken into lines of at most `width` points: { lines, size, lead,
 * font, bold }. Breaks only at ordinary whitespace (no-break spaces keep
 * their neighbours together); a word wider than `width` stays whole.
 */
export function splitLines(s, width, opt = {}) {
  const { size, lead, font, bold } = textOpt(opt);
  // The engine answers with its JSON, then the lines, each after a line feed.
  const answer = engine.callText("orvane_pdf_split_lines", JSON.stringify({ size, lead, font, bold, width }),
    String(s ?? ""));
  const [header, ...lines] = answer.split("\n");
  return { lines, ...JSON.parse(header) };
}

/**
 * A page of `size` ([width, height] in points, default A4). Drawing calls
 * return the page. `ops` holds the calls in order; a string pushed into it is
 * written to the content stream as it stands.
 */
export class Page {
  constructor(size = A4) {
    this.w = size[0];
    this.h = size[1];
    this.ops = [];
    this.images = [];
  }

  /** One line of text; opt: size, font, bold, color, width, align, charSpace. */
  text(x, y, s, opt = {}) {
    const t = String(s ?? "");
    if (t !== "") this.ops.push(["text", x, y, t, textOpt(opt)]);
    return this;
  }

  /** A paragraph broken into lines of at most `width`; returns the y reached. */
  wrap(x, y, width, s, opt = {}) {
    return drawLines(this, x, y, width, splitLines(s, width, opt), opt);
  }

  /** The height `wrap` would take, drawing nothing. */
  measure(width, s, opt = {}) {
    const split = splitLines(s, width, opt);
    return split.lines.length * split.lead;
  }

  /** opt: fill, stroke (colours), lw (default 0.7). */
  rect(x, y, w, h, opt = {}) {
    this.ops.push(["rect", x, y, w, h, shapeOpt(opt)]);
    return this;
  }

  /** opt: color, lw, dash. */
  line(x1, y1, x2, y2, opt = {}) {
    this.ops.push(["line", x1, y1, x2, y2, shapeOpt(opt)]);
    return this;
  }

  /** A polyline through [x, y] points; opt: color, lw. */
  path(points, opt = {}) {
    if (points?.length) this.ops.push(["path", points.map(([x, y]) => [x, y]), shapeOpt(opt)]);
    return this;
  }

  /** opt: fill, stroke, lw (default 0.8). */
  roundRect(x, y, w, h, radius, opt = {}) {
    this.ops.push(["roundRect", x, y, w, h, radius, shapeOpt(opt)]);
    return this;
  }

  /** JPEG bytes placed as they are in the box (x, y, w, h). */
  imageJpeg(bytes, pixelWidth, pixelHeight, x, y, w, h) {
    if (!bytes?.length || !(pixelWidth > 0) || !(pixelHeight > 0) || !(w > 0) || !(h > 0)) return this;
    this.images.push({ name: `Im${this.images.length + 1}`, bytes, pixelWidth, pixelHeight });
    this.ops.push(["image", this.images.length - 1, x, y, w, h]);
    return this;
  }
}

// The lines of a split drawn one below the other from y; returns the y reached.
function drawLines(page, x, y, width, split, opt) {
  const o = textOpt({ ...opt, width }); // one options record shared by the lines
  for (const line of split.lines) {
    if (line !== "") page.ops.push(["text", x, y, line, o]);
    y += split.lead;
  }
  return y;
}

/**
 * A paragraph that opens new pages as needed. ctx: { pages, page, y, x,
 * width, bottom, nouvellePage } (nouvellePage appends a page to pages and
 * returns the y to start at). opt as for `text`, plus `veuve` (lines kept
 * together at the paragraph's start, default 2). Returns { page, y }.
 */
export function flowText(ctx, s, opt = {}) {
  const split = splitLines(s, ctx.width, opt);
  const veuve = Math.max(opt.veuve ?? 2, 1);
  split.lines.forEach((line, i) => {
    const need = i === 0 ? split.lead * Math.min(split.lines.length, veuve) : split.lead;
    if (ctx.y + need > ctx.bottom) {
      ctx.y = ctx.nouvellePage();
      ctx.page = ctx.pages[ctx.pages.length - 1];
    }
    ctx.page.text(ctx.x, ctx.y, line, { ...opt, width: ctx.width });
    ctx.y += split.lead;
  });
  return { page: ctx.page, y: ctx.y };
}

/**
 * A table's cells broken into lines by the engine in one call. The layout is
 * kept as the engine wrote it (`bytes`, see encodeTableLayout in compose.h)
 * and drawn from there when the file is composed; only each row's height is
 * read here. geometry: { x, width, size, rowPad, columns: [{ x, w, align }] };
 * each row gives as many cells as there are columns (absent ones empty).
 */
function layoutTable(geometry, rows) {
  const request = new FrameWriter(rows.length * geometry.columns.length * 24);
  const count = geometry.columns.length;
  for (const row of rows) {
    for (let i = 0; i < count; i++) {
      const cell = row[i];
      request.text(cell === undefined || cell === null ? "" : cell);
    }
  }
  const bytes = engine.callBytes("orvane_pdf_layout_table", JSON.stringify(geometry), request.finish());
  // The layout starts with its row and column counts, then each row's height.
  const layout = new FrameReader(bytes);
  const heights = new Float64Array(layout.u32());
  layout.u32();
  for (let r = 0; r < heights.length; r++) heights[r] = layout.f64();
  return { bytes, heights };
}

/**
 * A paginated table drawn on the last of `pages`. opt: columns ({ label, w,
 * align }), rows, x, y, width, size (9.5), rowPad (6), headerFill, newPage,
 * bottom, onNewPage (given the new page, returns the y to resume at;
 * default 60). Rows are never split. Returns { page, y } after the last row.
 *
 * The rows on each page are one drawing call, ["rows", table, from, to, y]:
 * rows from ≤ r < to of the laid-out table, the first at y.
 */
export function drawTable(pages, opt) {
  const { columns, rows = [], x = 40, width = 515, size = 9.5, rowPad = 6, headerFill = "#eef2f7", bottom = 800 } = opt;
  let y = opt.y ?? 60;
  const total = columns.reduce((sum, c) => sum + (c.w ?? 1), 0);
  const ws = columns.map((c) => (total > 0 ? (width * (c.w ?? 1)) / total : 0));
  // Left edges summed from the left, as the engine's own tables do.
  const xs = [];
  for (let i = 0, at = x; i < ws.length; at += ws[i], i++) xs.push(at);
  const aligns = columns.map((c) => c.align ?? "left");
  const header = (page) => {
    page.rect(x, y, width, size + 2 * rowPad, { fill: headerFill });
    columns.forEach((c, i) => {
      page.text(xs[i] + 6, y + rowPad + 1, c.label, { size, bold: true, width: ws[i] - 12, align: aligns[i] });
    });
    y += size + 2 * rowPad;
  };
  let page = pages[pages.length - 1];
  header(page);
  if (!columns.length || !rows.length) return { page, y };
  const table = layoutTable({ x, width, size, rowPad, columns: xs.map((at, i) => ({ x: at, w: ws[i], align: aligns[i] })) }, rows);
  const { heights } = table;
  let runFrom = 0;
  let runY = y;
  for (let r = 0; r < heights.length; r++) {
    if (y + heights[r] > bottom && opt.newPage) {
      if (r > runFrom) page.ops.push(["rows", table, runFrom, r, runY]);
      page = opt.newPage();
      pages.push(page);
      y = opt.onNewPage ? opt.onNewPage(page) : 60;
      header(page);
      runFrom = r;
      runY = y;
    }
    y += heights[r];
  }
  page.ops.push(["rows", table, runFrom, rows.length, runY]);
  return { page, y };
}

// Drawing calls as the engine reads them (buildDescribedPdf in compose.h).
const KINDS = { text: 1, rect: 2, line: 3, path: 4, roundRect: 5, image: 6, rows: 7 };
const TEXT_FIELDS = [["size", "f64"], ["font", "text"], ["bold", "u8"], ["color", "text"], ["width", "f64"],
  ["align", "text"], ["charSpace", "f64"], ["lead", "f64"]];
const SHAPE_FIELDS = [["fill", "text"], ["stroke", "text"], ["color", "text"], ["lw", "f64"], ["dash", "f64"]];


// `blobOf(bytes)`: the index of a piece of the description, for tables.
function encodeOps(ops, blobOf) {
  const w = new FrameWriter();
  for (const op of ops) {
    if (typeof op === "string") {
      w.u8(0);
      w.text(op);
      continue;
    }
    const [kind, ...args] = op;
    if (!(kind in KINDS)) throw new TypeError(`unknown drawing call ${kind}`);
    w.u8(KINDS[kind]);
    if (kind === "text") {
      w.f64(args[0]);
      w.f64(args[1]);
      w.text(args[2]);
      writeOptions(w, args[3], TEXT_FIELDS);
    } else if (kind === "path") {
      w.u32(args[0].length);
      for (const [x, y] of args[0]) {
        w.f64(x);
        w.f64(y);
      }
      writeOptions(w, args[1], SHAPE_FIELDS);
    } else if (kind === "rows") {
      w.u32(blobOf(args[0].bytes));
      w.u32(args[1]);
      w.u32(args[2]);
      w.f64(args[3]);
    } else if (kind === "image") {
      w.u32(args[0]);
      for (const v of args.slice(1)) w.f64(v);
    } else {
      for (const v of args.slice(0, -1)) w.f64(v);
      writeOptions(w, args.at(-1), SHAPE_FIELDS);
    }
  }
  return w.finish();
}

// A flag byte saying which fields are set, then those fields in order.
function writeOptions(w, opt, fields) {
  let flags = 0;
  fields.forEach(([key], i) => {
    if (opt[key] !== undefined) flags |= 1 << i;
  });
  w.u8(flags);
  for (const [key, type] of fields) if (opt[key] !== undefined) w[type](opt[key]);
}

/**
 * The description `buildPdf` sends to the engine, as one frame: the JSON of
 * the pages and options as counted text (see buildDescribedPdf in compose.h),
 * then the pieces it indexes, raw: each page's drawing calls, pictures and
 * attachments.
 */
export function describe(pages, opts = {}) {
  const blobs = [];
  const blob = (data) => blobs.push(bytesOf(data)) - 1;
  // A table whose rows span several pages is sent once.
  const tables = new Map();
  const tableBlob = (bytes) => {
    if (!tables.has(bytes)) tables.set(bytes, blob(bytes));
    return tables.get(bytes);
  };
  const description = {
    // Sizes as numbers in a piece of their own: decimals in JSON would cost
    // the engine a slow conversion each.
    sizes: blob(new Float64Array(pages.flatMap((p) => [p.w, p.h]))),
    pages: pages.map((p) => ({
      images: p.images.map((img) => ({ blob: blob(img.bytes), pixelWidth: img.pixelWidth, pixelHeight: img.pixelHeight })),
      ops: blob(encodeOps(p.ops, tableBlob)),
    })),
    opts: {
      title: opts.title, author: opts.author, subject: opts.subject, pdfa3: opts.pdfa3 === true, lang: opts.lang,
      facturx: opts.facturx,
      attachments: (opts.attachments ?? []).map((a) => ({
        name: a.name, blob: blob(a.data ?? ""), mime: a.mime, desc: a.desc, relationship: a.relationship,
      })),
      // The engine reads no clock and no random source.
      now: Math.floor(Date.now() / 1000),
      id: randomId(),
    },
  };
  description.blobs = blobs.map((b) => b.length);
  const header = JSON.stringify(description);
  const frame = new FrameWriter(4 + 3 * header.length + description.blobs.reduce((a, b) => a + b, 0));
  frame.text(header);
  for (const b of blobs) frame.raw(b);
  return frame.finish();
}

/**
 * The finished file's bytes (asynchronous). opts: title, author, subject,
 * attachments ({ name, data (text or bytes), mime, desc, relationship }),
 * pdfa3, lang, facturx ({ file, profile }).
 */
export async function buildPdf(pages, opts = {}) {
  return composeFrame(describe(pages, opts));
}

/** Composes a described document (see `describe`): the file's bytes. */
export function composeFrame(frame) {
  return engine.callBytes("orvane_pdf_compose", frame);
}

/**
 * `buildPdf` in a module worker of its own, which is ended afterwards so that
 * its memory is returned: for long documents.
 */
export async function buildPdfInWorker(pages, opts = {}) {
  const frame = describe(pages, opts);
  return runInWorker("compose", { frame }, [frame.buffer]);
}
