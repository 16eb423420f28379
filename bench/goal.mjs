// The goal line every benchmark prints (see README.md):
//   bench: <name> <value> (goal <op> <target>) ok|MISSED
// A missed goal sets the exit status, so the script still prints its other lines.

const NAME = /^[a-z0-9][a-z0-9._-]*$/;

function checkName(name) {
  if (!NAME.test(name)) throw new Error(`bench name "${name}" must be one lower-case word (a-z 0-9 . _ -)`);
}

// Four significant digits: enough to tell 1.503 from a goal of 1.5.
const written = (value) => (Number.isInteger(value) ? String(value) : String(Number(value.toPrecision(4))));

/** Prints the goal line of a figure and records a miss; returns whether the goal was met. */
export function goal(name, value, op, target) {
  checkName(name);
  if (op !== "<=" && op !== ">=") throw new Error(`bench goal operator must be <= or >=, not ${op}`);
  const met = Number.isFinite(value) && (op === "<=" ? value <= target : value >= target);
  console.log(`bench: ${name} ${Number.isFinite(value) ? written(value) : String(value)} (goal ${op} ${target}) ${met ? "ok" : "MISSED"}`);
  if (!met) process.exitCode = 1;
  return met;
}

/** Prints a figure that is followed without a goal. */
export function figure(name, value) {
  checkName(name);
  console.log(`bench: ${name} ${written(value)}`);
}
