// The PDF jobs that run in a module worker (runInWorker of _engine.js, through
// _pdfkit's runInWorker): assembling, splitting, composing, the images of
// many pages. Each takes the arguments copied from the page and returns
// { result, transfer }: its result's buffers cross back without a copy.

async function withDocs(files, work) {
  const { loadPdf } = await import("/tools/_pdfkit?v=1");
  const docs = [];
  try {
    for (const file of files) docs.push(await loadPdf(file));
    return await work(docs);
  } finally {
    for (const doc of docs) doc.free();
  }
}

export const jobs = {
  async compose({ frame }) {
    const { composeFrame } = await import("/tools/_pdfpage?v=1");
    const bytes = composeFrame(frame);
    return { result: bytes, transfer: [bytes.buffer] };
  },

  async assemble({ files, plan, info }) {
    const { assemble } = await import("/tools/_pdfkit?v=1");
    return withDocs(files, async (docs) => {
      const out = await assemble(plan.map(({ file, page }) => ({ doc: docs[file], page })), info);
      return { result: out, transfer: [out.bytes.buffer] };
    });
  },

  async split({ files, groups, info }) {
    const { split } = await import("/tools/_pdfkit?v=1");
    return withDocs(files, async ([doc]) => {
      const parts = await split(doc, groups, info);
      // The files are views of one buffer: it crosses once.
      return { result: parts, transfer: parts.length ? [parts[0].bytes.buffer] : [] };
    });
  },

  async images({ files, pages }) {
    return withDocs(files, async ([doc]) => {
      const result = (pages ?? doc.pages.map((_, i) => i)).map((i) => doc.images(i));
      const transfer = result.flat().flatMap((img) => [img.rgba?.buffer, img.jpeg?.buffer].filter(Boolean));
      return { result, transfer };
    });
  },
};
