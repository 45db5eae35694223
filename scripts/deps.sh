#!/usr/bin/env bash
# Installs the Debian packages a group of tasks needs, only those that are missing.
#   scripts/deps.sh build     compiler, CMake, RapidJSON, unixODBC's headers
#   scripts/deps.sh test      build + everything the test suite uses (the Debian
#                             packages' tools, Doxygen, Python's venv, setuptools and mypy,
#                             gcc's 32-bit x86 libraries and Google Benchmark's for the
#                             32-bit benchmarks,
#                             and Chromium for the page of --explain --html, which the
#                             machine's Node.js drives; Node.js itself is the machine's)
#   scripts/deps.sh fpc       Free Pascal and its sources (scripts/fpc.sh builds on them)
set -euo pipefail

build_pkgs=(cmake g++ make rapidjson-dev python3 unixodbc-dev)
test_pkgs=(clang clang-format clang-tidy libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
           libsqlite3-dev sqlite3 postgresql-15 libpq-dev valgrind
           g++-multilib libbenchmark-dev:i386
           g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
           binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
           wine wine64 wine32:i386
           dpkg-dev file pkgconf lintian doxygen help2man
           odbc-postgresql libsqliteodbc
           python3-venv python3-setuptools python3-wheel mypy
           chromium)
fpc_pkgs=(make fp-compiler-3.2.2 fp-utils-3.2.2 fpc-source-3.2.2)

case "${1:-build}" in
  build) want=("${build_pkgs[@]}") ;;
  test)  want=("${build_pkgs[@]}" "${test_pkgs[@]}" "${fpc_pkgs[@]}") ;;
  fpc)   want=("${fpc_pkgs[@]}") ;;
  *) echo "usage: $0 build|test|fpc" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
for p in "${missing[@]}"; do
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
done
echo "installing: ${missing[*]}" >&2
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
