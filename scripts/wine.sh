#!/usr/bin/env bash
# A throwaway Wine environment: a fresh WINEPREFIX in a temporary folder and a
# persistent wineserver, so that each Windows test under ctest starts in
# milliseconds instead of starting (and waiting for) a server of its own.
#
#   source scripts/wine.sh; wine_env_start; ...; (stopped by the EXIT trap)
#   scripts/wine.sh COMMAND [ARG...]   runs COMMAND inside such an environment

wine_env_stop() {
  if [ -n "${QVCONSULTA_WINE_DIR:-}" ]; then
    WINEPREFIX="$QVCONSULTA_WINE_DIR/prefix" wineserver -k 2>/dev/null || true
    rm -rf "$QVCONSULTA_WINE_DIR"
    unset QVCONSULTA_WINE_DIR
  fi
}

wine_env_start() {
  QVCONSULTA_WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qvconsulta-wine.XXXXXX")
  # Runs before whatever the shell already does on exit.
  local previous
  previous=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
  trap "wine_env_stop${previous:+; $previous}" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  export WINEPREFIX="$QVCONSULTA_WINE_DIR/prefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installers: nothing here needs .NET or HTML.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export QVCONSULTA_WINE_DIR
  mkdir "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
  wine_env_start
  status=0
  "$@" || status=$?
  exit "$status"
fi
