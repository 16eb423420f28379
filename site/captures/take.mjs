// node site/captures/take.mjs OUT.png: photographs the built program's
// home page (the window's content at its initial 1280 × 860 size) through
// WebKitWebDriver, for the software-centre metadata. Run under
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node site/captures/take.mjs site/captures/orvane-accueil.png
import { writeFileSync } from "node:fs";

import { DESKTOP_SHELL, privateUser, startDriver } from "../../tests/e2e/webdriver.mjs";

const out = process.argv[2];
if (!out) throw new Error("usage: node site/captures/take.mjs OUT.png");
const user = privateUser();
const driver = await startDriver({ env: user.env, cwd: user.work });
try {
  const session = await driver.newSession(DESKTOP_SHELL, []);
  await session.waitFor("await document.fonts.ready; return document.readyState === 'complete'");
  const png = await session.command("GET", "/screenshot");
  writeFileSync(out, Buffer.from(png, "base64"));
  await session.close();
} finally {
  await driver.stop();
}
