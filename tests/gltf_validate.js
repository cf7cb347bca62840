// tessel: dumps X2 BOB model files as commented text.
// Validates .glb files with the gltf-validator package and prints, per
// file, the numbers of errors, warnings, infos and hints, then every
// error and warning. Exit status: 0 when no file has an error or a
// warning, 1 when one has, 2 on a usage or read failure, 3 when the
// package is not installed (callers skip the check then).
//
// The package is looked for where node looks (NODE_PATH, node_modules
// beside this script), then under $GLTF_VALIDATOR_DIR, then in npm's
// global folder (`npm install -g gltf-validator`).

'use strict';

const fs = require('fs');
const path = require('path');

function loadValidator() {
  const places = [];
  if (process.env.GLTF_VALIDATOR_DIR) places.push(process.env.GLTF_VALIDATOR_DIR);
  try {
    const root = require('child_process')
      .execSync('npm root -g', {stdio: ['ignore', 'pipe', 'ignore']})
      .toString()
      .trim();
    if (root) places.push(root);
  } catch (e) {
    // No npm: only the other places count.
  }
  try {
    return require('gltf-validator');
  } catch (e) {
    for (const place of places) {
      try {
        return require(path.join(place, 'gltf-validator'));
      } catch (e2) {
        // Not there; try the next place.
      }
    }
  }
  return null;
}

async function main() {
  const files = process.argv.slice(2);
  if (files.length === 0) {
    console.error('usage: node gltf_validate.js FILE.glb...');
    return 2;
  }
  const validator = loadValidator();
  if (!validator) {
    console.error('gltf-validator is not installed');
    return 3;
  }
  let failed = false;
  for (const file of files) {
    let bytes;
    try {
      bytes = new Uint8Array(fs.readFileSync(file));
    } catch (e) {
      console.error(`${file}: ${e.message}`);
      return 2;
    }
    const report = await validator.validateBytes(bytes, {maxIssues: 0});
    const issues = report.issues;
    console.log(`${file}: errors ${issues.numErrors} warnings ${issues.numWarnings} ` +
                `infos ${issues.numInfos} hints ${issues.numHints}`);
    for (const message of issues.messages) {
      const kind = ['error', 'warning', 'info', 'hint'][message.severity] || 'issue';
      console.log(`  ${kind} ${message.code} ${message.pointer || ''}: ${message.message}`);
    }
    if (issues.numErrors > 0 || issues.numWarnings > 0) failed = true;
  }
  return failed ? 1 : 0;
}

main().then((status) => process.exit(status), (error) => {
  console.error(error && error.message ? error.message : String(error));
  process.exit(2);
});
