#!/bin/bash
# Gathers the npm package's files into OUT, as npm pack takes them: the
# page's engine module as the package's module, both WebAssembly modules,
# the declarations (written by write-types.mjs), the command, the licence and the read-me, each with a
# fixed mode, and package.json with the package's version (npm's three
# numbers, made by npm/CMakeLists.txt from the program's four).
#   stage.sh OUT VERSION ENGINE.wasm KELPO-DIVE.wasm KELPO.d.ts
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 OUT VERSION ENGINE.wasm KELPO-DIVE.wasm KELPO.d.ts" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$1 version=$2 engine=$3 dive=$4 types=$5
rm -rf "$out"
mkdir -p "$out/bin"
install -m 644 "$root/web/page/engine.js" "$out/kelpo.js"
install -m 644 "$here/kelpo-node.js" "$here/README.md" "$out/"
install -m 644 "$types" "$out/kelpo.d.ts"
install -m 644 "$root/LICENSE" "$out/LICENSE"
install -m 644 "$engine" "$out/kelpo.wasm"
install -m 644 "$dive" "$out/kelpo-dive.wasm"
install -m 755 "$here/bin/kelpo-dive.js" "$out/bin/kelpo-dive.js"
sed "s/@VERSION@/$version/" "$here/package.json" >"$out/package.json"
chmod 644 "$out/package.json"
