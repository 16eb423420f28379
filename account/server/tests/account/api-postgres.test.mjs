// The HTTP tests of api.test.mjs again, with the server on PostgreSQL: a
// private cluster started for them and stopped at the end.
import { after } from "node:test";
import { startPostgresCluster } from "./postgres-cluster.mjs";

const cluster = await startPostgresCluster();
after(() => cluster.stop());
process.env.ORVANE_TEST_DATABASE_URI = cluster.uri;
await import("./api.test.mjs");
