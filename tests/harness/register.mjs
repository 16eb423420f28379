// node --import tests/harness/register.mjs: lets modules import site addresses
// ("/tools/_ui?v=…") unchanged, as they do in a page.
import { register } from "node:module";

register("./resolve-hook.mjs", import.meta.url);
