// Validates glTF files with the Khronos validator:
//   node validate.mjs FILE.glb|FILE.gltf ...
// One line per file ("FILE: N errors, N warnings"), then each error and
// warning with its code and JSON pointer. Buffers and images that a file
// names are read from beside it; one that cannot be read is an error.
// Exit status 0 only when every file has no error and no warning.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import validator from 'gltf-validator';

const severity_names = ['error', 'warning'];

async function validate_file(file) {
  const dir = path.dirname(file);
  const options = {
    uri: path.basename(file),
    maxIssues: 0,
    // A rejected read is reported by the validator as an error of the file.
    externalResourceFunction: async (uri) =>
      new Uint8Array(await readFile(path.join(dir, decodeURIComponent(uri)))),
  };
  const data = await readFile(file);
  if (file.toLowerCase().endsWith('.gltf'))
    return validator.validateString(data.toString('utf8'), options);
  return validator.validateBytes(new Uint8Array(data), options);
}

function print_report(file, report) {
  const issues = report.issues;
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings`);
  for (const m of issues.messages) {
    if (m.severity > 1) continue;
    console.log(`  ${severity_names[m.severity]} ${m.code} at ${m.pointer ?? '(file)'}: ${m.message}`);
  }
  return issues.numErrors === 0 && issues.numWarnings === 0;
}

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node validate.mjs FILE.glb|FILE.gltf ...');
  process.exit(2);
}
let all_clean = true;
for (const file of files) {
  try {
    if (!print_report(file, await validate_file(file))) all_clean = false;
  } catch (e) {
    // A file that cannot be read, or that the validator gives up on.
    console.log(`${file}: 1 errors, 0 warnings`);
    console.log(`  error READ_FAILED: ${e && e.message ? e.message : e}`);
    all_clean = false;
  }
}
process.exit(all_clean ? 0 : 1);
