// Downloads in a page test: the blobs the kit's download() offers are kept
// in the page (window.__offered, as { name, blob }) instead of reaching the
// save dialog, and read back as bytes. The page's policy allows no fetch of
// blob: addresses, so the blobs are remembered as their addresses are made.

/** Keeps the page's next downloads; call after each navigation. */
export async function keepDownloads(session) {
  await session.execute(`
    window.__offered = [];
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const address = createObjectURL.call(URL, blob);
      blobs.set(address, blob);
      return address;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.download || !blobs.has(this.href)) return click.call(this);
      window.__offered.push({ name: this.download, blob: blobs.get(this.href) });
    };`);
}

/** The download number `index` of the page, once offered: { name, bytes } (a Buffer). */
export async function offeredDownload(session, index = 0, timeout = 90000) {
  await session.waitFor("return window.__offered.length > arguments[0]", { args: [index], timeout });
  const { name, base64 } = await session.execute(`
    const { name, blob } = window.__offered[arguments[0]];
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    return { name, base64: btoa(text) };`, [index]);
  return { name, bytes: Buffer.from(base64, "base64") };
}
