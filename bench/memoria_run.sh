#!/usr/bin/env bash
# Peak resident memory of `qvconsulta run` by the number of rows it writes
# (docs/performance.md, "The rows of run"). Inside a throwaway cluster:
#
#   scripts/pg.sh bench/memoria_run.sh build/release/tools/qvconsulta [ROWS...]
#
# For each count (default 10^4 and 10^6) it loads tests/db's fixture with that
# many more parts invoices, each one more row of the query of
# tests/cli/entradas/odbc.json, into a PostgreSQL database and a SQLite file
# of their own, and runs the tool in CSV, JSON and the table: through
# psqlODBC as it comes (the whole result read when the query runs) and with
# UseDeclareFetch=1 (a cursor, 100 rows a fetch), and through the SQLite ODBC
# driver as it comes (the whole result read) and with StepAPI=1 (a row a
# step). One line a run: rows, driver, format, rows written, bytes written,
# peak resident memory (/usr/bin/time -v) and wall time.
set -euo pipefail
ferramenta=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- 10000 1000000
raiz=$(cd "$(dirname "$0")/.." && pwd)
parametros=$raiz/tests/cli/entradas/odbc.json
pg=$(find /usr/lib -name psqlodbcw.so -print -quit)
sqlite=$(find /usr/lib -name libsqlite3odbc.so -print -quit)
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT

notas() {  # the invoices, in both engines' SQL
  local numeros="with recursive g(n) as (select 1 union all select n + 1 from g where n < $1)"
  echo "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
          TIPO_TRANSACAO, CONTADOR, EMPRESA_ORIGEM, REVENDA_ORIGEM, DEPARTAMENTO,
          DTA_ENTRADA_SAIDA, STATUS, USUARIO, CONTATO)
        $numeros select 1, 1000 + n, n, '1', 'P21', 1, 1, 1, 1, '2024-03-04', 'F', 10, 501 from g;
        insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
          TIPO_TRANSACAO, CONTADOR, ITEM, ITEM_ESTOQUE, VAL_TOTAL_REAL_ITEM)
        $numeros select 1, 1000 + n, n, '1', 'P21', 1, 1, 101, 10.00 from g;"
}

medir() {  # rows, driver, connection string
  echo "$3" >"$temp/cadeia"
  for formato in csv json table; do
    /usr/bin/time -v -o "$temp/tempo" "$ferramenta" run -c "@$temp/cadeia" -f "$formato" \
      "$parametros" >"$temp/saida"
    local linhas
    case $formato in
      csv) linhas=$(($(wc -l <"$temp/saida") - 1)) ;;
      json) linhas=$(wc -l <"$temp/saida") ;;
      table) linhas=$(($(wc -l <"$temp/saida") - 2)) ;;
    esac
    printf '%s\t%s\t%s\t%s rows\t%s bytes\t%s KiB\t%s\n' "$1" "$2" "$formato" "$linhas" \
      "$(wc -c <"$temp/saida")" \
      "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$temp/tempo")" \
      "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$temp/tempo")"
  done
}

for n in "$@"; do
  banco=qvmemoria_$n
  psql -q -X -v ON_ERROR_STOP=1 -c "set client_min_messages = warning" -c "drop database if exists $banco" -c "create database $banco" \
    postgres >/dev/null
  psql -q -X -v ON_ERROR_STOP=1 -d "$banco" -f "$raiz/tests/db/schema.sql" \
    -f "$raiz/tests/db/data.sql" -c "$(notas "$n")" >/dev/null
  cadeia="Driver=$pg;Server=$PGHOST;Port=$PGPORT;Database=$banco;Uid=$PGUSER;Pwd=$PGPASSWORD"
  medir "$n" psqlODBC "$cadeia"
  medir "$n" "psqlODBC, UseDeclareFetch=1" "$cadeia;UseDeclareFetch=1"
  psql -q -X -c "drop database $banco" postgres

  arquivo=$temp/memoria.db
  rm -f "$arquivo"
  cat "$raiz/tests/db/schema.sql" "$raiz/tests/db/data.sql" <(notas "$n") | sqlite3 "$arquivo"
  medir "$n" "SQLite ODBC" "Driver=$sqlite;Database=$arquivo"
  medir "$n" "SQLite ODBC, StepAPI=1" "Driver=$sqlite;Database=$arquivo;StepAPI=1"
done
