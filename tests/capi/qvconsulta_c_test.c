/* The C interface seen from C: statuses, ownership, both encodings. */
#include "qvconsulta/qvconsulta_c.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int falhas = 0;

#define VERIFICAR(cond)                                                  \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++falhas;                                                          \
    }                                                                    \
  } while (0)

/* A whole file, NUL-terminated; the caller frees it. */
static char* Ler(const char* nome, size_t* tamanho) {
  char caminho[4096];
  snprintf(caminho, sizeof caminho, "%s/%s", QVCONSULTA_GOLDEN_DIR, nome);
  FILE* f = fopen(caminho, "rb");
  if (f == NULL) {
    fprintf(stderr, "cannot read %s\n", caminho);
    exit(2);
  }
  char* s = NULL;
  size_t n = 0, capacidade = 0;
  for (;;) {
    if (n + 4096 + 1 > capacidade) {
      capacidade = 2 * (n + 4096 + 1);
      s = realloc(s, capacidade);
      if (s == NULL) exit(2);
    }
    size_t lidos = fread(s + n, 1, 4096, f);
    n += lidos;
    if (lidos == 0) break;
  }
  fclose(f);
  s[n] = '\0';
  *tamanho = n;
  return s;
}

/* ASCII text widened to UTF-16; the caller frees it. */
static uint16_t* Largo(const char* s, size_t n) {
  uint16_t* w = malloc((n + 1) * sizeof *w);
  if (w == NULL) exit(2);
  for (size_t i = 0; i < n; ++i) w[i] = (unsigned char)s[i];
  w[n] = 0;
  return w;
}

/* Whether UTF-16 `w` of `n` units holds the ASCII text `s`. */
static int IgualAscii(const uint16_t* w, size_t n, const char* s) {
  if (n != strlen(s)) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (w[i] != (unsigned char)s[i]) return 0;
  }
  return w[n] == 0;
}

static void ComporMensal(void) {
  size_t nj, ns;
  char* json = Ler("mensal.json", &nj);
  char* esperado = Ler("mensal.sql", &ns);

  char* sql = (char*)1;
  size_t tamanho = 0;
  VERIFICAR(qvconsulta_compor_utf8(json, nj, &sql, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(sql != NULL && tamanho == ns && strcmp(sql, esperado) == 0);
  qvconsulta_liberar(sql);

  /* The length is optional. */
  VERIFICAR(qvconsulta_compor_utf8(json, nj, &sql, NULL) == QVCONSULTA_OK);
  VERIFICAR(sql != NULL && strcmp(sql, esperado) == 0);
  qvconsulta_liberar(sql);

  uint16_t* largo = Largo(json, nj);
  uint16_t* sql16 = NULL;
  VERIFICAR(qvconsulta_compor_utf16(largo, nj, &sql16, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(sql16 != NULL && IgualAscii(sql16, tamanho, esperado));
  qvconsulta_liberar(sql16);

  free(largo);
  free(esperado);
  free(json);
}

static void TextoVazio(void) {
  size_t ns;
  char* esperado = Ler("vazio.sql", &ns);
  char* sql = NULL;
  size_t tamanho = 1;
  /* NULL with length 0 is the empty text: every field at its default, as for {}. */
  VERIFICAR(qvconsulta_compor_utf8(NULL, 0, &sql, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(sql != NULL && tamanho == ns && strcmp(sql, esperado) == 0);
  qvconsulta_liberar(sql);
  uint16_t* sql16 = NULL;
  VERIFICAR(qvconsulta_compor_utf16(NULL, 0, &sql16, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(sql16 != NULL && IgualAscii(sql16, tamanho, esperado));
  qvconsulta_liberar(sql16);
  free(esperado);
}

static void Erros(void) {
  char* sql = (char*)1;
  uint16_t* sql16 = (uint16_t*)1;
  VERIFICAR(qvconsulta_compor_utf8(NULL, 3, &sql, NULL) == QVCONSULTA_ARGUMENTO_INVALIDO);
  VERIFICAR(sql == NULL);
  VERIFICAR(qvconsulta_compor_utf8("{}", 2, NULL, NULL) == QVCONSULTA_ARGUMENTO_INVALIDO);
  VERIFICAR(qvconsulta_compor_utf16(NULL, 1, &sql16, NULL) == QVCONSULTA_ARGUMENTO_INVALIDO);
  VERIFICAR(sql16 == NULL);
  VERIFICAR(qvconsulta_diagnosticar_utf8("{}", 2, NULL, NULL) == QVCONSULTA_ARGUMENTO_INVALIDO);

  /* A stray continuation byte, an overlong NUL, an encoded surrogate. */
  const char* invalidos[] = {"{\"Periodo\": \"\x80\"}", "\xC0\x80", "\xED\xA0\x80"};
  for (size_t i = 0; i < sizeof invalidos / sizeof *invalidos; ++i) {
    sql = (char*)1;
    VERIFICAR(qvconsulta_compor_utf8(invalidos[i], strlen(invalidos[i]), &sql, NULL) ==
              QVCONSULTA_UTF8_INVALIDO);
    VERIFICAR(sql == NULL);
    sql = (char*)1;
    VERIFICAR(qvconsulta_diagnosticar_utf8(invalidos[i], strlen(invalidos[i]), &sql, NULL) ==
              QVCONSULTA_UTF8_INVALIDO);
    VERIFICAR(sql == NULL);
  }
  qvconsulta_liberar(NULL);
}

typedef int (*Funcao8)(const char*, size_t, char**, size_t*);
typedef int (*Funcao16)(const uint16_t*, size_t, uint16_t**, size_t*);

/* Whether `f` refuses `n` units of `texto` as a bad argument, with a NULL
   result. */
static int Recusa8(Funcao8 f, const char* texto, size_t n) {
  char* r = (char*)1;
  return f(texto, n, &r, NULL) == QVCONSULTA_ARGUMENTO_INVALIDO && r == NULL;
}
static int Recusa16(Funcao16 f, const uint16_t* texto, size_t n) {
  uint16_t* r = (uint16_t*)1;
  return f(texto, n, &r, NULL) == QVCONSULTA_ARGUMENTO_INVALIDO && r == NULL;
}

/* Lengths no buffer can have, with a buffer of two units: each call fails
   before it reads anything. SIZE_MAX / 2 + 1 is 2^63 on 64-bit builds and
   2^31 on 32-bit ones: the first length whose UTF-16 byte size wraps, and the
   first UTF-8 length beyond PTRDIFF_MAX. From SIZE_MAX / 4 + 1 on, a UTF-16
   length's byte size is beyond PTRDIFF_MAX. */
static void Comprimentos(void) {
  static const char texto[] = "{}";
  static const uint16_t texto16[] = {'{', '}', 0};
  static const struct {
    size_t tamanho;
    int so_utf16; /* a UTF-8 text of this many bytes could exist */
  } casos[] = {
      {SIZE_MAX, 0},           {SIZE_MAX / 2 + 1, 0},
      {SIZE_MAX / 2 + 101, 0}, {SIZE_MAX / 2 + 1 + 100000000, 0},
      {SIZE_MAX / 4 + 1, 1},
  };
  for (size_t i = 0; i < sizeof casos / sizeof *casos; ++i) {
    const size_t n = casos[i].tamanho;
    int recusado = Recusa16(qvconsulta_compor_utf16, texto16, n) &&
                   Recusa16(qvconsulta_diagnosticar_utf16, texto16, n);
    if (!casos[i].so_utf16) {
      recusado = recusado && Recusa8(qvconsulta_compor_utf8, texto, n) &&
                 Recusa8(qvconsulta_diagnosticar_utf8, texto, n);
    }
    if (!recusado) {
      fprintf(stderr, "%s:%d: length %llu (case %u) was not refused\n", __FILE__, __LINE__,
              (unsigned long long)n, (unsigned)i);
      ++falhas;
    }
  }
}

/* UTF-16 code units at an odd address: refused as a bad argument, while the
   same units in place are read. */
static void Desalinhado(void) {
  static uint16_t unidades[4] = {'{', '}', '{', '}'};
  const uint16_t* impar = (const uint16_t*)((const unsigned char*)unidades + 1);
  VERIFICAR(Recusa16(qvconsulta_compor_utf16, impar, 2));
  VERIFICAR(Recusa16(qvconsulta_diagnosticar_utf16, impar, 2));
  uint16_t* sql16 = NULL;
  VERIFICAR(qvconsulta_compor_utf16(unidades, 2, &sql16, NULL) == QVCONSULTA_OK);
  qvconsulta_liberar(sql16);
}

static void Mensagens(void) {
  const int estados[] = {QVCONSULTA_OK,
                         QVCONSULTA_ARGUMENTO_INVALIDO,
                         QVCONSULTA_UTF8_INVALIDO,
                         QVCONSULTA_SEM_MEMORIA,
                         QVCONSULTA_ERRO_INTERNO,
                         -1,
                         99};
  const size_t n = sizeof estados / sizeof *estados;
  for (size_t i = 0; i < n; ++i) {
    const char* m = qvconsulta_mensagem(estados[i]);
    VERIFICAR(m != NULL && m[0] != '\0');
    for (size_t j = 0; j < i && j < 5; ++j)
      VERIFICAR(strcmp(m, qvconsulta_mensagem(estados[j])) != 0);
  }
  VERIFICAR(strcmp(qvconsulta_mensagem(-1), qvconsulta_mensagem(99)) == 0);
}

/* The library's version is the project's, and the headers' macros spell it. */
static void Versao(void) {
  VERIFICAR(strcmp(qvconsulta_versao(), QVCONSULTA_VERSAO_ESPERADA) == 0);
  VERIFICAR(strcmp(qvconsulta_versao(), QVCONSULTA_VERSION_STRING) == 0);
  char partes[64];
  snprintf(partes, sizeof partes, "%d.%d.%d", QVCONSULTA_VERSION_MAJOR, QVCONSULTA_VERSION_MINOR,
           QVCONSULTA_VERSION_PATCH);
  VERIFICAR(strcmp(qvconsulta_versao(), partes) == 0);
  VERIFICAR(QVCONSULTA_VERSION_NUMBER / 10000 == QVCONSULTA_VERSION_MAJOR &&
            QVCONSULTA_VERSION_NUMBER / 100 % 100 == QVCONSULTA_VERSION_MINOR &&
            QVCONSULTA_VERSION_NUMBER % 100 == QVCONSULTA_VERSION_PATCH);
}

static void Diagnostico(void) {
  /* EmpresaPadrao in another letter case: the mapping stops there. */
  const char* texto =
      "{\"ConsiderarRevenda\": 1, \"empresaPadrao\": 2, \"Periodo\": \"'a' and 'b'\"}";
  char* json = NULL;
  size_t tamanho = 0;
  VERIFICAR(qvconsulta_diagnosticar_utf8(texto, strlen(texto), &json, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(json != NULL && strlen(json) == tamanho);
  VERIFICAR(
      json != NULL &&
      strstr(json, "\"stop\": {\"reason\": \"MembroAusente\", \"field\": \"EmpresaPadrao\"") !=
          NULL);
  VERIFICAR(
      json != NULL &&
      strstr(json,
             "{\"name\": \"empresaPadrao\", \"field\": \"EmpresaPadrao\", \"case_only\": true, "
             "\"offset\": 25, \"line\": 1, \"column\": 26}") != NULL);
  VERIFICAR(json != NULL && strstr(json, "\"strict_ok\": false") != NULL);

  uint16_t* largo = Largo(texto, strlen(texto));
  uint16_t* json16 = NULL;
  size_t tamanho16 = 0;
  VERIFICAR(qvconsulta_diagnosticar_utf16(largo, strlen(texto), &json16, &tamanho16) ==
            QVCONSULTA_OK);
  VERIFICAR(json != NULL && json16 != NULL && IgualAscii(json16, tamanho16, json));
  qvconsulta_liberar(json16);
  qvconsulta_liberar(json);
  free(largo);
}

static void Rastreio(void) {
  /* The spans name the period's field where its value stands in the query. */
  const char* texto = "{\"ConsiderarRevenda\": 0, \"Periodo\": \"'a' and 'b'\"}";
  char* json = NULL;
  size_t tamanho = 0;
  VERIFICAR(qvconsulta_rastrear_utf8(texto, strlen(texto), &json, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(json != NULL && strlen(json) == tamanho);
  VERIFICAR(json != NULL && strncmp(json, "{\n  \"sql\": \" select cast('P'", 28) == 0);
  VERIFICAR(json != NULL && strstr(json, "{\"begin\": 0, \"end\": ") != NULL &&
            strstr(json,
                   ", \"branch\": \"MontarRamoPecas\", \"clause\": \"where\", "
                   "\"field\": \"Periodo\"}") != NULL &&
            strstr(json, ", \"branch\": null, \"clause\": \"union\", \"field\": null}") != NULL);

  uint16_t* largo = Largo(texto, strlen(texto));
  uint16_t* json16 = NULL;
  size_t tamanho16 = 0;
  VERIFICAR(qvconsulta_rastrear_utf16(largo, strlen(texto), &json16, &tamanho16) == QVCONSULTA_OK);
  VERIFICAR(json != NULL && json16 != NULL && IgualAscii(json16, tamanho16, json));
  qvconsulta_liberar(json16);
  qvconsulta_liberar(json);
  free(largo);
}

/* A copy of `s` with every `de` replaced by `para`; the caller frees it. */
static char* Trocar(const char* s, const char* de, const char* para) {
  const size_t nd = strlen(de), np = strlen(para);
  size_t vezes = 0;
  for (const char* p = s; (p = strstr(p, de)) != NULL; p += nd) ++vezes;
  char* r = malloc(strlen(s) + vezes * np + 1);
  if (r == NULL) exit(2);
  char* q = r;
  for (const char* p = s;;) {
    const char* achado = strstr(p, de);
    const size_t antes = achado == NULL ? strlen(p) : (size_t)(achado - p);
    memcpy(q, p, antes);
    q += antes;
    if (achado == NULL) break;
    memcpy(q, para, np);
    q += np;
    p = achado + nd;
  }
  *q = '\0';
  return r;
}

/* An escaped unpaired surrogate and a whole number beyond 64 bits, valid
   JSON: the query is the golden one with the surrogate in the period (as the
   three bytes of its code point) and the number's low 32 bits (1). */
static void SurrogatoEscapadoENumeroExtenso(void) {
  size_t nj, ns;
  char* mensal = Ler("mensal.json", &nj);
  char* sql_mensal = Ler("mensal.sql", &ns);
  char* com_numero =
      Trocar(mensal, "\"EmpresaPadrao\": 1,", "\"EmpresaPadrao\": 18446744073709551617,");
  char* json = Trocar(com_numero, "'2024-03-01'", "'2024-03-01\\ud800'");
  char* esperado = Trocar(sql_mensal, "'2024-03-01'", "'2024-03-01\xED\xA0\x80'");
  VERIFICAR(strcmp(json, mensal) != 0 && strcmp(esperado, sql_mensal) != 0);

  char* sql = NULL;
  size_t tamanho = 0;
  VERIFICAR(qvconsulta_compor_utf8(json, strlen(json), &sql, &tamanho) == QVCONSULTA_OK);
  VERIFICAR(sql != NULL && tamanho == strlen(esperado) && strcmp(sql, esperado) == 0);
  qvconsulta_liberar(sql);

  uint16_t* largo = Largo(json, strlen(json));
  uint16_t* sql16 = NULL;
  VERIFICAR(qvconsulta_compor_utf16(largo, strlen(json), &sql16, &tamanho) == QVCONSULTA_OK);
  char* esperado16 = Trocar(sql_mensal, "'2024-03-01'", "'2024-03-01@'");
  size_t surrogatos = 0;
  VERIFICAR(sql16 != NULL && tamanho == strlen(esperado16));
  for (size_t i = 0; sql16 != NULL && i < tamanho && i < strlen(esperado16); ++i) {
    const int e_surrogato = esperado16[i] == '@' && sql16[i] == 0xD800;
    surrogatos += e_surrogato ? 1 : 0;
    VERIFICAR(e_surrogato || sql16[i] == (unsigned char)esperado16[i]);
  }
  VERIFICAR(surrogatos > 0);
  qvconsulta_liberar(sql16);

  free(esperado16);
  free(largo);
  free(esperado);
  free(json);
  free(com_numero);
  free(sql_mensal);
  free(mensal);
}

int main(void) {
  ComporMensal();
  TextoVazio();
  Erros();
  Comprimentos();
  Desalinhado();
  Mensagens();
  Versao();
  Diagnostico();
  Rastreio();
  SurrogatoEscapadoENumeroExtenso();
  if (falhas != 0) {
    fprintf(stderr, "%d check(s) failed\n", falhas);
    return 1;
  }
  return 0;
}
