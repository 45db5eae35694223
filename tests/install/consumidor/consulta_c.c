/* The C API from an installed QvConsulta: composes the query of a parameter
   file and prints it.
     consulta_c PARAMS.json */
#include <qvconsulta/qvconsulta_c.h>
#include <stdio.h>
#include <stdlib.h>

/* Reads the whole file into one stack buffer, passes it to the library with its byte count and
   writes the result by the length the library reports, so neither text needs a terminator. Exit
   status 2 means a usage or file problem, 1 a composition that failed. */
int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: consulta_c PARAMS.json\n", stderr);
    return 2;
  }
  FILE* arquivo = fopen(argv[1], "rb");
  if (arquivo == NULL) {
    fprintf(stderr, "consulta_c: cannot open %s\n", argv[1]);
    return 2;
  }
  char parametros[65536];
  const size_t tamanho = fread(parametros, 1, sizeof parametros, arquivo);
  /* A file of exactly 65536 bytes fills the buffer before end of file is seen, so 65535 bytes are
     the most accepted. */
  const int incompleto = !feof(arquivo);
  fclose(arquivo);
  if (incompleto) {
    fprintf(stderr, "consulta_c: %s is larger than this example reads\n", argv[1]);
    return 2;
  }

  char* sql = NULL;
  size_t tamanho_sql = 0;
  const int estado = qvconsulta_compor_utf8(parametros, tamanho, &sql, &tamanho_sql);
  if (estado != QVCONSULTA_OK) {
    fprintf(stderr, "consulta_c: %s\n", qvconsulta_mensagem(estado));
    return 1;
  }
  fwrite(sql, 1, tamanho_sql, stdout);
  putchar('\n');
  qvconsulta_liberar(sql);
  return 0;
}
