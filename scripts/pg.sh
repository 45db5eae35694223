#!/usr/bin/env bash
# A private, throwaway PostgreSQL 15 cluster for the database tests.
#
#   source scripts/pg.sh          start it in this shell; it stops on exit
#   scripts/pg.sh COMMAND [ARGS]  run COMMAND with it, then stop it
#
# The cluster lives in a fresh temporary folder and listens on a unix socket
# in that folder only (no TCP, so no port to collide with). It exports
# QVCONSULTA_PGHOST, QVCONSULTA_PGPORT and QVCONSULTA_PGUSER for the tests.
# Whatever way the shell ends, the server is stopped and the folder removed.
# initdb refuses to run as root, so root runs it as the user postgres.

qv_pg_bin=/usr/lib/postgresql/15/bin

qv_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

qv_pg_stop() {
  if [ -n "${qv_pg_dir:-}" ] && [ -d "$qv_pg_dir" ]; then
    if [ -f "$qv_pg_dir/data/postmaster.pid" ]; then
      qv_pg_as_owner "$qv_pg_bin/pg_ctl" -D "$qv_pg_dir/data" -m immediate -s stop \
        >/dev/null 2>&1 || true
    fi
    rm -rf "$qv_pg_dir"
  fi
  qv_pg_dir=
}

qv_pg_start() {
  qv_pg_dir=$(mktemp -d /tmp/qvpg.XXXXXX)
  # Runs before whatever the shell had to do on exit already.
  local previous
  previous=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
  trap "qv_pg_stop${previous:+; $previous}" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$qv_pg_dir"
  fi
  # The number only names the socket file inside the private folder.
  local port=$((20000 + RANDOM % 40000))
  if ! qv_pg_as_owner "$qv_pg_bin/initdb" -D "$qv_pg_dir/data" -U postgres \
      --auth=trust -E UTF8 --locale=C >"$qv_pg_dir/initdb.log" 2>&1; then
    cat "$qv_pg_dir/initdb.log" >&2
    echo "pg.sh: initdb failed" >&2
    return 1
  fi
  if ! qv_pg_as_owner "$qv_pg_bin/pg_ctl" -D "$qv_pg_dir/data" -l "$qv_pg_dir/server.log" \
      -w -s -o "-c listen_addresses='' -c unix_socket_directories='$qv_pg_dir' -p $port \
      -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start; then
    cat "$qv_pg_dir/server.log" >&2
    echo "pg.sh: the server did not start" >&2
    return 1
  fi
  export QVCONSULTA_PGHOST=$qv_pg_dir
  export QVCONSULTA_PGPORT=$port
  export QVCONSULTA_PGUSER=postgres
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]   or   source $0" >&2
    exit 2
  fi
  qv_pg_start
  status=0
  "$@" || status=$?
  exit "$status"
else
  qv_pg_start
fi
