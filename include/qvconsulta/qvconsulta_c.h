/** @file
   QvConsulta for hosts in any language (C, Python through ctypes, ...):
   plain functions over UTF-8 or UTF-16 buffers. Results come in buffers the
   library allocates and qvconsulta_liberar releases; failures come as a
   status code, never as an exception or an abort. Every function may be
   called from several threads at once. */
#ifndef QVCONSULTA_QVCONSULTA_C_H_
#define QVCONSULTA_QVCONSULTA_C_H_

#include <stddef.h>
#include <stdint.h>

#include "qvconsulta/versao.h"

#if defined(_WIN32)
#if defined(QVCONSULTA_C_CONSTRUINDO)
#define QVCONSULTA_C_API __declspec(dllexport)
#else
#define QVCONSULTA_C_API __declspec(dllimport)
#endif
#else
#define QVCONSULTA_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** What a call returns. */
enum {
  QVCONSULTA_OK = 0,
  QVCONSULTA_ARGUMENTO_INVALIDO = 1, /**< a null pointer where the call needs one, a UTF-16
                                        text not aligned to its 2-byte code units, or a length
                                        whose size in bytes is larger than any buffer of this
                                        build can be (PTRDIFF_MAX, or past the end of the
                                        address space); found before anything is read */
  QVCONSULTA_UTF8_INVALIDO = 2,      /**< the parameter text is not valid UTF-8 */
  QVCONSULTA_SEM_MEMORIA = 3,        /**< memory ran out, or a text would be longer than this
                                        build can hold; nothing is left allocated */
  QVCONSULTA_ERRO_INTERNO = 4        /**< a failure the library did not expect */
};

/** Composes the executive general query from the JSON parameter text
   `parametros` of `tamanho` bytes of UTF-8 (NULL with 0 is the empty text).
   The text's content never makes the call fail: the mapping reads what it
   can, as the module does. On QVCONSULTA_OK, *sql receives the query as
   NUL-terminated UTF-8, which the caller must release with
   qvconsulta_liberar, and *tamanho_sql, unless NULL, its length in bytes
   without the NUL. On any other status *sql is NULL. */
QVCONSULTA_C_API int qvconsulta_compor_utf8(const char* parametros, size_t tamanho, char** sql,
                                            size_t* tamanho_sql);

/** The same over UTF-16 code units in the machine's byte order; `tamanho` and
 *tamanho_sql count code units. Unpaired surrogates pass through. */
QVCONSULTA_C_API int qvconsulta_compor_utf16(const uint16_t* parametros, size_t tamanho,
                                             uint16_t** sql, size_t* tamanho_sql);

/** The diagnosis of the parameter text as one JSON object: how each field was
   mapped, where and why the mapping stopped, members that match no field,
   the query's branches, and warnings about the SQL. Arguments, ownership and
   statuses as for the compose functions. */
QVCONSULTA_C_API int qvconsulta_diagnosticar_utf8(const char* parametros, size_t tamanho,
                                                  char** json, size_t* tamanho_json);
QVCONSULTA_C_API int qvconsulta_diagnosticar_utf16(const uint16_t* parametros, size_t tamanho,
                                                   uint16_t** json, size_t* tamanho_json);

/** The query and where each of its spans comes from, as one JSON object:
   {"sql": the query, "spans": [{"begin", "end", "branch", "clause", "field"},
   ...]}, the spans in order and covering the query, `begin` and `end` in
   UTF-16 code units of the query, `branch` the builder routine
   ("MontarRamoPecas"; null for the " union " between branches), `clause`
   "select", "from", "where", "group by" or "union", `field` the parameter
   field whose value the span is (null for the composition's own text).
   Arguments, ownership and statuses as for the compose functions. */
QVCONSULTA_C_API int qvconsulta_rastrear_utf8(const char* parametros, size_t tamanho, char** json,
                                              size_t* tamanho_json);
QVCONSULTA_C_API int qvconsulta_rastrear_utf16(const uint16_t* parametros, size_t tamanho,
                                               uint16_t** json, size_t* tamanho_json);

/** Releases a text this library handed out (never pass it to free());
   NULL is ignored. */
QVCONSULTA_C_API void qvconsulta_liberar(void* texto);

/** One English sentence for a status, in static storage (never release it);
   an unknown status gets a sentence too. */
QVCONSULTA_C_API const char* qvconsulta_mensagem(int status);

/** The library's version, as "1.0.0", in static storage. */
QVCONSULTA_C_API const char* qvconsulta_versao(void);

#ifdef __cplusplus
}
#endif

#endif /* QVCONSULTA_QVCONSULTA_C_H_ */
