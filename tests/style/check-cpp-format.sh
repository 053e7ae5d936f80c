#!/bin/sh
# Every C++ source and header follows .clang-format; prints the files that
# differ and how to fix them. Generated tables (.inc) are left as written.
set -eu
cd "$(dirname "$0")/../.."
format=${CLANG_FORMAT:-clang-format}
files=$(find app bench cli engine fuzz tests tools web winui \
  -name build -prune -o -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
bad=
for f in $files; do
  "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "not formatted as .clang-format says:$bad"
  echo "fix with: $format -i$bad"
  exit 1
fi
echo "$(echo "$files" | wc -l) files formatted"
