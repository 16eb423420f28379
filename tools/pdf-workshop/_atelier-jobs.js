// The workshop's jobs that run in a module worker (runInWorker of _engine.js,
// started by _atelier-pdf for one job and ended afterwards): each loads the
// sources' bytes into the worker's engine once, rebuilds the plan, and runs
// the same code as the page would, reporting progress through `progress`.
// Each returns { result, transfer }: its buffers cross back without a copy.
import { imagesOf, planDansWorker, splitGroups, textOf } from "/tools/_atelier-pdf?v=1";

async function withPlan({ sources, pages }, work) {
  const plan = await planDansWorker(sources, pages);
  try {
    return await work(plan);
  } finally {
    for (const s of plan.sources) s.doc.free();
  }
}

export const jobs = {
  decouper(message, progress) {
    return withPlan(message, async (plan) => {
      const { checked, titre, metadonnees } = message.args;
      const parts = await splitGroups(plan, checked, titre, metadonnees, progress);
      return { result: parts, transfer: parts.map((p) => p.bytes.buffer) };
    });
  },

  extraireTexte(message, progress) {
    return withPlan(message, async (plan) => ({ result: await textOf(plan, message.args, progress), transfer: [] }));
  },

  extraireImages(message, progress) {
    return withPlan(message, async (plan) => {
      const result = await imagesOf(plan, message.args, progress);
      return { result, transfer: [result.bytes.buffer] };
    });
  },
};
