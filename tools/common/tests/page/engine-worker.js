// The handler is registered before any await, so no message is lost.
const checks = import("/fixtures/probe-checks.js");
self.onmessage = async () => {
  const { runProbeChecks } = await checks;
  self.postMessage(await runProbeChecks());
};
