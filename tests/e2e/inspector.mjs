// The real shell with its persistent web data, driven through WebKit's remote
// inspector: WebDriver gives an automated view an ephemeral session, so what
// must survive a restart of the program (the account's keys in IndexedDB) is
// checked this way. The shell runs without --automation, with
// ORVANE_DEVELOPER_EXTRAS (which allows inspection) and
// WEBKIT_INSPECTOR_HTTP_SERVER; scripts run in the page with Runtime.evaluate.
// Node 20 needs --experimental-websocket for the WebSocket client.
import { spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

import { freePort } from "./webdriver.mjs";

/**
 * Starts `binary` for `user` and connects to its page:
 * { evaluate, waitFor, navigate, send, on, connected, stop }. With
 * `unansweredIsLost`, a command left unanswered for 20 s loses the connection:
 * after its page's process ends, the inspector stays connected to the old one
 * and nothing answers any more.
 */
export async function openInspectedShell(user, binary, args = [], { unansweredIsLost = false } = {}) {
  const port = await freePort();
  const env = { ...user.env, ORVANE_DEVELOPER_EXTRAS: "1", WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` };
  const child = spawn(binary, args, { env, cwd: user.work, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  child.stderr.on("data", (chunk) => (log += chunk));
  const exited = new Promise((resolve) => child.once("exit", resolve));
  let nextId = 1;
  const pending = new Map(); // command id → its answer's handler
  // Once the connection is lost (the program ended, or the page's process did),
  // every command fails at once.
  let lost = null;
  const lose = (why) => {
    lost ??= why;
    for (const answer of pending.values()) answer({ error: { message: lost } });
    pending.clear();
  };
  exited.then((code) => lose(`the shell ended (${code ?? child.signalCode}); its last output: ${log.slice(-2000)}`));

  let socketPath = null;
  for (let attempt = 0; socketPath === null; attempt++) {
    try {
      const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      socketPath = /\/socket\/\d+\/\d+\/WebPage/.exec(listing)?.[0] ?? null;
    } catch {
      // not listening yet
    }
    if (socketPath === null && (attempt > 150 || child.exitCode !== null)) {
      child.kill("SIGKILL");
      throw new Error(`no inspectable page: ${log}`);
    }
    if (socketPath === null) await sleep(100);
  }

  const socket = new WebSocket(`ws://127.0.0.1:${port}${socketPath}`);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error("the inspector refused the connection"));
  });
  socket.onclose = () => lose(`the inspector closed the connection; the shell's last output: ${log.slice(-2000)}`);
  let target = null; // the page's current target (a navigation may swap it)
  const listeners = new Map(); // event method → handlers, for the page's events and the target's
  const dispatch = (event) => {
    for (const handler of listeners.get(event.method) ?? []) handler(event.params);
  };
  socket.onmessage = ({ data }) => {
    const message = JSON.parse(data);
    if (message.method === "Target.targetCreated" && target === null) target = message.params.targetInfo.targetId;
    if (message.method === "Target.didCommitProvisionalTarget") target = message.params.newTargetId;
    if (message.method === "Target.dispatchMessageFromTarget") {
      const inner = JSON.parse(message.params.message);
      if (inner.id === undefined) dispatch(inner);
      pending.get(inner.id)?.(inner);
      pending.delete(inner.id);
    } else if (message.method !== undefined) {
      dispatch(message);
    }
  };
  for (let i = 0; target === null; i++) {
    if (i > 100) throw new Error("the inspector named no page");
    await sleep(50);
  }

  const send = (method, params) =>
    new Promise((resolve, reject) => {
      if (lost) return reject(new Error(`${method}: ${lost}`));
      const id = nextId++;
      const timer = setTimeout(() => {
        if (unansweredIsLost) lose("no answer within 20 s");
        else reject(new Error(`${method}: no answer`));
      }, 20000);
      pending.set(id, (answer) => {
        clearTimeout(timer);
        if (answer.error) reject(new Error(`${method}: ${answer.error.message}`));
        else resolve(answer.result);
      });
      socket.send(JSON.stringify({ id: nextId++, method: "Target.sendMessageToTarget",
        params: { targetId: target, message: JSON.stringify({ id, method, params }) } }));
    });

  /** The value of an async function body run in the page (JSON values only). */
  async function evaluate(body) {
    const started = await send("Runtime.evaluate", { expression: `(async () => { ${body} })()`, returnByValue: false });
    const settled = await send("Runtime.awaitPromise", { promiseObjectId: started.result.objectId, returnByValue: true });
    if (settled.wasThrown) throw new Error(`page script failed: ${JSON.stringify(settled.result)}`);
    return settled.result.value;
  }

  return {
    /** One inspector command to the page (`Page.navigate`, `Console.enable` …); its result. */
    send,
    /** Calls `handler(params)` for each event `method` ("Console.messageAdded" …). */
    on(method, handler) {
      listeners.set(method, [...(listeners.get(method) ?? []), handler]);
    },
    evaluate,
    /** Whether commands still reach the page. */
    get connected() {
      return lost === null;
    },
    async waitFor(body, timeout = 20000) {
      const end = Date.now() + timeout;
      for (;;) {
        let value = null;
        try {
          value = await evaluate(body);
        } catch {
          // the page is between documents
        }
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for: ${body}`);
        await sleep(150);
      }
    },
    async navigate(address) {
      await evaluate(`location.href = ${JSON.stringify(address)};`).catch(() => {});
      await this.waitFor(`return location.href === ${JSON.stringify(address)} && document.readyState === "complete";`);
    },
    /** Closes the window as a user would, and waits for the program to end. */
    async stop() {
      await evaluate("setTimeout(() => window.close(), 50);").catch(() => {});
      const closed = await Promise.race([exited.then(() => true), sleep(10000).then(() => false)]);
      socket.close();
      if (!closed) {
        child.kill("SIGTERM");
        await Promise.race([exited, sleep(10000)]);
        child.kill("SIGKILL");
        await exited;
      }
      // The engine's helper processes may outlive the program a while with its
      // standard error: an open pipe would keep the test's process alive.
      child.stderr.destroy();
    },
  };
}
