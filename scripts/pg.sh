#!/usr/bin/env bash
# Runs COMMAND against a throwaway PostgreSQL 15 cluster, made and removed by
# Debian's pg_virtualenv (postgresql-common), with QVCONSULTA_PGHOST,
# QVCONSULTA_PGPORT and QVCONSULTA_PGUSER set for the database tests; libpq
# takes the password from PGPASSWORD, which pg_virtualenv sets. Without
# COMMAND, a shell runs inside the environment.
#
#   scripts/pg.sh ctest --preset dev
#   scripts/pg.sh
#
# -t puts the cluster in a temporary folder even for root (whose cluster then
# runs as postgres), so that runs at the same time never share one; it lives
# for one run, so nothing needs to reach the disk.
set -euo pipefail
[ $# -gt 0 ] || set -- "${SHELL:-bash}"
exec pg_virtualenv -t -v 15 -o fsync=off -o synchronous_commit=off -o full_page_writes=off \
  bash -c 'export QVCONSULTA_PGHOST="$PGHOST" QVCONSULTA_PGPORT="$PGPORT" QVCONSULTA_PGUSER="$PGUSER"
           exec "$@"' pg.sh "$@"
