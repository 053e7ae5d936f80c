#!/bin/sh
# Every JavaScript and JSON file of the project follows the formatter
# (.prettierrc.json) and passes the linter (eslint.config.mjs), both from the
# top folder's package.json as its lockfile pins them (npm ci installs them).
# Prints what differs and the command that fixes it.
set -u
cd "$(dirname "$0")/../.."
bin=node_modules/.bin
[ -x $bin/prettier ] && [ -x $bin/eslint ] || { echo "the formatter and linter are missing: run npm ci in $(pwd)"; exit 1; }
status=0
if ! $bin/prettier --check --log-level warn .; then
  echo "not formatted as .prettierrc.json says; fix with: npx prettier --write ."
  status=1
fi
if ! $bin/eslint --max-warnings 0 .; then
  echo "the linter's findings above are to be fixed in the code (npx eslint --fix . fixes the mechanical ones)"
  status=1
fi
[ $status = 0 ] && echo "JavaScript formatted and linted"
exit $status
