// Scripts the PDF workshop's page tests run in the page, through WebDriver
// (session.execute) or the remote inspector (shell.evaluate): both take a
// function body.

/**
 * Keeps downloads in window.__downloads as { name, base64 } instead of
 * letting them reach the save dialog. The page's policy allows no fetch of
 * blob: addresses: the blobs are remembered as their addresses are made.
 */
export const KEEP_DOWNLOADS = `
  window.__downloads = [];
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
    const name = this.download;
    blobs.get(this.href).arrayBuffer().then((buffer) => {
      let text = "";
      const bytes = new Uint8Array(buffer);
      for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
      window.__downloads.push({ name, base64: btoa(text) });
    });
  };`;

/** Puts files ({ name, base64 } each) into the workshop's picker, as a choice would. */
export const giveFiles = (files) => `
  const picked = new DataTransfer();
  for (const { name, base64 } of ${JSON.stringify(files)}) {
    picked.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type: "application/pdf" }));
  }
  const input = document.querySelector("#tool .drop-zone input[type=file]");
  input.files = picked.files;
  input.dispatchEvent(new Event("change"));`;

/** Sets the panel's fields by name and raises the events a user's input raises. */
export const setFields = (values) => `
  for (const [name, value] of Object.entries(${JSON.stringify(values)})) {
    const input = document.querySelector('#tool .atelier-panel [name="' + name + '"]');
    if (!input) throw new Error("no field " + name);
    if (input.type === "checkbox") input.checked = value; else input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }`;
