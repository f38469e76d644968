// The https listener's self-signed certificate, made by the openssl program.

import { execFile } from "node:child_process";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

/**
 * Key and certificate for 127.0.0.1 and localhost, as one PEM text each.
 * With a state folder they are kept there and used again, so that a certificate once looked at stays the same.
 * @param {string?} stateFolder  none: nothing is written to disk
 * @returns {Promise<{ key: string, cert: string }>}
 */
export async function certificate(stateFolder) {
  if (!stateFolder) {
    return make();
  }
  const file = join(stateFolder, "tls.json");
  try {
    return JSON.parse(await readFile(file, "utf8"));
  } catch (problem) {
    if (problem.code !== "ENOENT") {
      throw problem;
    }
  }
  const made = await make();
  await mkdir(stateFolder, { recursive: true, mode: 0o700 });
  await writeFile(file, JSON.stringify(made), { mode: 0o600 });
  return made;
}

async function make() {
  const { stdout } = await run("openssl", [
    "req",
    "-x509",
    "-newkey",
    "ec",
    "-pkeyopt",
    "ec_paramgen_curve:prime256v1",
    "-nodes",
    "-days",
    "3650",
    "-subj",
    "/CN=Quillo sandbox",
    "-addext",
    "subjectAltName=IP:127.0.0.1,DNS:localhost",
    "-keyout",
    "-",
  ]);
  const [key] = stdout.match(/-----BEGIN PRIVATE KEY-----[^]+?-----END PRIVATE KEY-----\n/);
  const [cert] = stdout.match(/-----BEGIN CERTIFICATE-----[^]+?-----END CERTIFICATE-----\n/);
  return { key, cert };
}
