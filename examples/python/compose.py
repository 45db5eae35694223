#!/usr/bin/env python3
"""Composes the executive general query through QvConsulta's C interface.

usage: compose.py LIBRARY [PARAMETERS]

LIBRARY is the C interface's shared library (libqvconsulta_c.so, or
libqvconsulta_c.dll on Windows); PARAMETERS a JSON parameter file (standard
input when missing). Prints the query on standard output, and the diagnosis'
warnings and notes, if any, on standard error.
"""
import ctypes
import json
import sys

QVCONSULTA_OK = 0


class QvConsulta:
    def __init__(self, caminho):
        self._lib = ctypes.CDLL(caminho)
        saida = [ctypes.c_char_p, ctypes.c_size_t,
                 ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
        for nome in ("qvconsulta_compor_utf8", "qvconsulta_diagnosticar_utf8"):
            funcao = getattr(self._lib, nome)
            funcao.argtypes = saida
            funcao.restype = ctypes.c_int
        self._lib.qvconsulta_liberar.argtypes = [ctypes.c_void_p]
        self._lib.qvconsulta_liberar.restype = None
        self._lib.qvconsulta_mensagem.argtypes = [ctypes.c_int]
        self._lib.qvconsulta_mensagem.restype = ctypes.c_char_p

    def _chamar(self, funcao, parametros):
        dados = parametros.encode("utf-8")
        texto = ctypes.c_void_p()
        tamanho = ctypes.c_size_t()
        estado = funcao(dados, len(dados), ctypes.byref(texto), ctypes.byref(tamanho))
        if estado != QVCONSULTA_OK:
            raise RuntimeError(self._lib.qvconsulta_mensagem(estado).decode())
        try:
            return ctypes.string_at(texto, tamanho.value).decode("utf-8")
        finally:
            # The library allocated the text: only it may release it.
            self._lib.qvconsulta_liberar(texto)

    def compor(self, parametros):
        """The SQL query for a JSON parameter text."""
        return self._chamar(self._lib.qvconsulta_compor_utf8, parametros)

    def diagnosticar(self, parametros):
        """The diagnosis of a JSON parameter text, as a dict."""
        return json.loads(self._chamar(self._lib.qvconsulta_diagnosticar_utf8, parametros))


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    qv = QvConsulta(argv[1])
    if len(argv) == 3:
        with open(argv[2], encoding="utf-8") as f:
            parametros = f.read()
    else:
        parametros = sys.stdin.read()
    sys.stdout.write(qv.compor(parametros) + "\n")
    for aviso in qv.diagnosticar(parametros)["warnings"]:
        sys.stderr.write(f"{aviso['severity']}: {aviso['message']}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
