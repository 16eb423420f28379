// The engines' French sentences as the last site build read them from the
// engines' message tables ({module: {code: French}}): what a French page shows
// for an engine's error, and the reference of the tests of those texts.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { BUILD_DIR } from "./addresses.mjs";

export const ENGINE_FRENCH = JSON.parse(readFileSync(join(BUILD_DIR, "engine-messages.json"), "utf8"));
