// Archives of files that are already compressed (images, favicons): every
// entry stored as it is. Also the ZIP writer of generated batches, which
// _pdfkit re-exports as makeZip, and the ZIP checksum.
import { documents, entryFrame, ZIP_MAKE, ZIP_STORED } from "/tools/_documents?v=1";

export { OoxmlError } from "/tools/_documents?v=1";

/** A ZIP blob of `entries` ({ name, data: bytes }), every entry stored. */
export function storedZip(entries) {
  return new Blob([documents.callBytes("orvane_documents_zip_write", entryFrame(entries), ZIP_STORED)], {
    type: "application/zip",
  });
}

/**
 * A ZIP blob of `entries`: an entry longer than 64 bytes is deflated when that
 * makes it strictly smaller, otherwise stored.
 */
export async function makeZip(entries) {
  return new Blob([documents.callBytes("orvane_documents_zip_write", entryFrame(entries), ZIP_MAKE)], {
    type: "application/zip",
  });
}

/** The ZIP checksum (CRC-32) of the bytes, as an unsigned number. */
export function crc32(bytes) {
  return Number(documents.callText("orvane_documents_crc32", bytes));
}
