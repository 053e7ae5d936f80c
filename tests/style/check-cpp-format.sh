#!/bin/sh
# Every C++ source and header follows .clang-format; prints the files that
# differ and how to fix them. Generated tables (.inc) are left as written.
# One clang-format run checks them all (a start per file cost more than the
# checking); its findings name the files.
set -eu
cd "$(dirname "$0")/../.."
format=${CLANG_FORMAT:-clang-format}
files=$(find app bench cli engine fuzz tests tools web winui \
  -name build -prune -o -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
# shellcheck disable=SC2086
if findings=$("$format" --dry-run --Werror $files 2>&1 >/dev/null); then
  echo "$(echo "$files" | wc -l) files formatted"
  exit 0
fi
bad=$(echo "$findings" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format.*/\1/p' | sort -u | tr '\n' ' ')
if [ -z "$bad" ]; then
  echo "$format failed:"
  echo "$findings"
  exit 1
fi
echo "not formatted as .clang-format says: ${bad% }"
echo "fix with: $format -i ${bad% }"
exit 1
