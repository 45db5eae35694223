#!/usr/bin/env bash
# Free Pascal for 32-bit Windows, for the Pascal host of the test suite:
# the i386 compiler taken out of Debian's fp-compiler-3.2.2:i386 package and
# the win32 run-time units built from Debian's Free Pascal sources, in
#   build/fpc-win32/bin/ppc386
#   build/fpc-win32/units/i386-win32/
# which the mingw32-wine configuration finds there (cache variable
# QVCONSULTA_FPC_WIN32 names another folder). Quick when done already.
#
# The i386 package is never installed: apt would replace binutils:amd64 by
# binutils:i386 and remove gcc, g++ and clang with it. Only its compiler, a
# static i386 program, is extracted.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh fpc
versao=$(dpkg-query -W -f='${Version}' fpc-source-3.2.2)
fontes=/usr/share/fpcsrc/3.2.2/rtl
destino=build/fpc-win32
marca="fpc-source-3.2.2 $versao"

if [ -f "$destino/pronto" ] && [ "$(cat "$destino/pronto")" = "$marca" ]; then
  exit 0
fi

echo "== Free Pascal for i386-win32: compiler and run-time units ($versao)" >&2
mkdir -p build
trabalho=$(mktemp -d "$PWD/build/fpc-win32.XXXXXX")
trap 'rm -rf "$trabalho"' EXIT
log=$trabalho/log

# The compiler of the same version as the sources, so that it reads the units
# built from them.
pacote=fp-compiler-3.2.2:i386=$versao
baixar() { (cd "$trabalho" && apt-get download "$pacote") >>"$log" 2>&1; }
if ! baixar; then
  # A machine whose package lists are missing or older than its packages.
  if [ "$(id -u)" -ne 0 ]; then
    cat "$log" >&2
    echo "cannot download $pacote (run as root to update the package lists)" >&2
    exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq >>"$log" 2>&1
  baixar || { cat "$log" >&2; exit 1; }
fi
dpkg-deb -x "$trabalho"/fp-compiler-3.2.2_*_i386.deb "$trabalho/deb"
mkdir -p "$trabalho/bin"
cp "$trabalho"/deb/usr/lib/i386-linux-gnu/fpc/3.2.2/ppc386 "$trabalho/bin/ppc386"

# Debian's copy of the sources lacks i386/makefile.cpu, which the makefiles
# include; an empty list of CPU include files is what it would hold.
cp -r "$fontes" "$trabalho/rtl"
echo 'CPUINCNAMES=' >"$trabalho/rtl/i386/makefile.cpu"
if ! (cd "$trabalho/rtl/win32" &&
      fpcmake -Ti386-win32 Makefile.fpc &&
      make all OS_TARGET=win32 CPU_TARGET=i386 FPC="$trabalho/bin/ppc386" OPT=-n) >>"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "building the win32 run-time units failed (full log: $log)" >&2
  trap - EXIT
  exit 1
fi
if [ ! -f "$trabalho/rtl/units/i386-win32/system.ppu" ]; then
  echo "the win32 run-time build made no system unit (log: $log)" >&2
  trap - EXIT
  exit 1
fi
mv "$trabalho/rtl/units" "$trabalho/units"

rm -rf "$destino"
mkdir "$destino"
mv "$trabalho/bin" "$trabalho/units" "$destino/"
echo "$marca" >"$destino/pronto"
