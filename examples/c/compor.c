/* Composes the query of a JSON parameter file (UTF-8) through QvConsulta's
   C API and prints it.
     compor PARAMS.json */
#include <qvconsulta/qvconsulta_c.h>
#include <stdio.h>
#include <stdlib.h>

/* The whole file, or NULL; *tamanho receives its length. */
static char* LerArquivo(const char* nome, size_t* tamanho) {
  FILE* arquivo = fopen(nome, "rb");
  if (arquivo == NULL) return NULL;
  char* texto = NULL;
  size_t n = 0, capacidade = 0;
  for (;;) {
    if (n == capacidade) {
      if (capacidade > ((size_t)-1) / 2 - 4096) break;
      capacidade = capacidade * 2 + 4096;
      char* maior = realloc(texto, capacidade);
      if (maior == NULL) break;
      texto = maior;
    }
    n += fread(texto + n, 1, capacidade - n, arquivo);
    if (n < capacidade) {
      if (ferror(arquivo)) break;
      fclose(arquivo);
      *tamanho = n;
      return texto;
    }
  }
  fclose(arquivo);
  free(texto);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: compor PARAMS.json\n", stderr);
    return 2;
  }
  /* Built against headers of one major version, the program needs a library
     of the same one. */
  if (atoi(qvconsulta_versao()) != QVCONSULTA_VERSION_MAJOR) {
    fprintf(stderr, "compor: built for QvConsulta %s, loaded %s\n", QVCONSULTA_VERSION_STRING,
            qvconsulta_versao());
    return 1;
  }

  size_t tamanho = 0;
  char* parametros = LerArquivo(argv[1], &tamanho);
  if (parametros == NULL) {
    fprintf(stderr, "compor: cannot read %s\n", argv[1]);
    return 2;
  }

  char* sql = NULL;
  size_t tamanho_sql = 0;
  const int estado = qvconsulta_compor_utf8(parametros, tamanho, &sql, &tamanho_sql);
  free(parametros);
  if (estado != QVCONSULTA_OK) {
    fprintf(stderr, "compor: %s: %s\n", argv[1], qvconsulta_mensagem(estado));
    return estado == QVCONSULTA_UTF8_INVALIDO ? 2 : 1;
  }
  const int escrito = fwrite(sql, 1, tamanho_sql, stdout) == tamanho_sql && putchar('\n') != EOF &&
                      fflush(stdout) == 0;
  qvconsulta_liberar(sql);
  if (!escrito) {
    fputs("compor: cannot write the query\n", stderr);
    return 1;
  }
  return 0;
}
