// Decodes one FIT file with the official FIT SDK and prints what the tests
// check, as one JSON object on standard output:
//   isFIT, integrity    the SDK's own header and CRC checks
//   errors              the decoder's error texts (empty when it read the file whole)
//   profileVersion
//   counts              number of decoded messages by SDK key (recordMesgs, ...)
//   messages            the decoded messages of the keys asked for with
//                       --messages KEY,KEY (all keys with --messages all)
// Timestamps stay FIT seconds (no dates). --raw keeps the stored values
// (no scale and offset, no components, enums as numbers).
//
//   node decode_fit.mjs FILE [--raw] [--messages recordMesgs,sessionMesgs]
import { readFileSync } from "node:fs";
import { Decoder, Stream } from "@garmin/fitsdk";

const args = process.argv.slice(2);
let file = null;
let raw = false;
let wanted = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--raw") raw = true;
  else if (args[i] === "--messages") wanted = (args[++i] ?? "").split(",").filter((k) => k);
  else file = args[i];
}
if (file === null) {
  process.stderr.write("usage: decode_fit.mjs FILE [--raw] [--messages KEY,...]\n");
  process.exit(2);
}

let bytes;
try {
  bytes = readFileSync(file);
} catch (error) {
  process.stderr.write(`cannot read ${file}: ${error.message}\n`);
  process.exit(2);
}

const stream = Stream.fromBuffer(bytes);
const decoder = new Decoder(stream);
const result = { isFIT: decoder.isFIT(), integrity: decoder.checkIntegrity() };
const { messages, profileVersion, errors } = decoder.read({
  convertDateTimesToDates: false,
  applyScaleAndOffset: !raw,
  expandComponents: !raw,
  expandSubFields: !raw,
  convertTypesToStrings: !raw,
  mergeHeartRates: !raw,
  includeUnknownData: true,
});
result.errors = errors.map((e) => String(e?.message ?? e));
result.profileVersion = profileVersion ?? null;
result.counts = {};
for (const [key, list] of Object.entries(messages)) result.counts[key] = list.length;
result.messages = {};
for (const [key, list] of Object.entries(messages)) {
  if (wanted.includes("all") || wanted.includes(key)) result.messages[key] = list;
}

// 64-bit values come as BigInt, which JSON has no form for.
const text = JSON.stringify(result, (_, value) =>
  typeof value === "bigint" ? Number(value) : value);
process.stdout.write(text + "\n");
