#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the desktop program in run/,
# a working directory laid out from data/. The program rewrites run/language.xml
# when the language changes; the committed data/language.xml stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
mkdir -p run
for f in data/*.xml data/*.ico data/*.gif data/*.png; do
    [ -f "$f" ] || continue
    [ -e "run/$(basename "$f")" ] || cp "$f" run/
done
cd run
exec ../build/bin/Vantrel_Ruvex_ABB
