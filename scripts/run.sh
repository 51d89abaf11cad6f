#!/usr/bin/env bash
# Installs the dependencies, builds the desktop program, and starts it in run/,
# a working directory laid out from data/. The program rewrites run/language.xml
# when the language changes; the committed data/language.xml stays as it is.
# run/examples is the sample line written afresh by its generator, so its
# backups carry their intended dates (a checkout gives all six one time).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what is started here; scripts/build.sh builds the tests and benchmarks too.
cmake --build build -j "$(nproc)" --target Vantrel_Ruvex_ABB make_examples
mkdir -p run
for f in data/*.xml data/*.ico data/*.gif data/*.png; do
    [ -f "$f" ] || continue
    [ -e "run/$(basename "$f")" ] || cp "$f" run/
done
if [ ! -d run/examples ]; then
    rm -rf run/examples.partial
    build/bin/make_examples run/examples.partial
    mv run/examples.partial run/examples
fi
cd run
exec ../build/bin/Vantrel_Ruvex_ABB
