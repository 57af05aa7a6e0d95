#!/usr/bin/env bash
# The HTML report's styles and script (batch/report/page.css, noscript.css, page.js) through
# checks we did not write: node --check, ESLint and Stylelint (from the npm
# registry, versions in the lock beside this script), failing on any error
# or warning.
# Usage: page-lint.sh SOURCE_DIR TOOLS_DIR
set -euo pipefail
src=$1 tools=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v node >/dev/null || { echo "node is missing: scripts/setup.sh installs it"; exit 1; }
"$here/npm-tools.sh" "$tools"
cd "$src"
status=0
node --check batch/report/page.js || status=1
# The configuration's require() finds ESLint's rule sets in the tools folder.
NODE_PATH=$tools/node_modules "$tools/node_modules/.bin/eslint" --config "$here/eslint.config.cjs" \
  --max-warnings 0 batch/report/page.js || status=1
"$tools/node_modules/.bin/stylelint" --config "$here/stylelint.config.json" --config-basedir "$tools" \
  --max-warnings 0 batch/report/page.css batch/report/noscript.css || status=1
[ "$status" -eq 0 ] && echo "batch/report/page.js, page.css and noscript.css: no findings"
exit "$status"
