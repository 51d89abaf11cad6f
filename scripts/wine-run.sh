#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator ctest uses for the Windows
# build, and what scripts/test-windows.sh starts the programs with.
# A prefix of our own (created on first use), no debug chatter, no prompts to
# install Mono or Gecko. The temporary folder is /tmp seen through Z:, Wine's
# drive for the Linux root: a test's working directory then lies on the drive
# where the Linux paths compiled into the tests resolve. Wine takes TEMP from
# the prefix's registry, not from the environment, so it is set there.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${RUVEX_WINDOWS_CACHE:-$HOME/.cache/ruvex-windows}/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/.ruvex-ready" ]; then
    mkdir -p "$WINEPREFIX"
    # One creation at a time when ctest starts several programs at once; no
    # output pipe of ours may stay open in the Wine services it starts.
    flock "$WINEPREFIX.lock" sh -c '
        [ -f "$WINEPREFIX/.ruvex-ready" ] && exit 0
        wineboot -i
        for v in TEMP TMP; do
            wine reg add "HKCU\\Environment" /v $v /t REG_SZ /d "Z:\\tmp" /f
        done
        wineserver -w
        touch "$WINEPREFIX/.ruvex-ready"' </dev/null >/dev/null 2>&1
fi
exec wine "$@"
