"""QvConsulta from Python, through its C API (libqvconsulta_c).

    import qvconsulta
    sql = qvconsulta.compose(text)      # the query, a str
    found = qvconsulta.diagnose(text)   # the diagnosis, as `qvconsulta --explain --json` prints it
    traced = qvconsulta.trace(text)     # the query, and where each of its spans comes from

A parameter text is a str, or bytes of UTF-8. A str passes to the library as
UTF-16, unpaired surrogates included, as the module takes its strings.

The library is loaded on first use from the first of these that exists: the
file QVCONSULTA_LIB names; the library beside this package; the system's (the
dynamic loader's search, ctypes.util.find_library, the multiarch folder of the
Debian package). load() names the file instead.
"""
import bisect
import ctypes
import ctypes.util
import dataclasses
import json
import os
import sys
import threading

__all__ = [
    "Error",
    "InvalidTextError",
    "LibraryError",
    "Span",
    "Traced",
    "compose",
    "diagnose",
    "library_version",
    "load",
    "read_parameters",
    "trace",
]

__version__ = "1.0.0"

# The statuses of qvconsulta/qvconsulta_c.h.
_OK = 0
_UTF8_INVALIDO = 2
_SEM_MEMORIA = 3

_NOME = "qvconsulta_c"
_MAIOR = int(__version__.split(".")[0])

# The functions of qvconsulta/qvconsulta_c.h, with their argument and result
# types.
_SAIDA = [ctypes.c_void_p, ctypes.c_size_t,
          ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
_FUNCOES = {
    "qvconsulta_compor_utf8": (_SAIDA, ctypes.c_int),
    "qvconsulta_compor_utf16": (_SAIDA, ctypes.c_int),
    "qvconsulta_diagnosticar_utf8": (_SAIDA, ctypes.c_int),
    "qvconsulta_diagnosticar_utf16": (_SAIDA, ctypes.c_int),
    "qvconsulta_rastrear_utf8": (_SAIDA, ctypes.c_int),
    "qvconsulta_rastrear_utf16": (_SAIDA, ctypes.c_int),
    "qvconsulta_liberar": ([ctypes.c_void_p], None),
    "qvconsulta_mensagem": ([ctypes.c_int], ctypes.c_char_p),
    "qvconsulta_versao": ([], ctypes.c_char_p),
}


class Error(Exception):
    """A failure the library reports."""


class InvalidTextError(Error, ValueError):
    """The parameter text is not UTF-8."""


class LibraryError(Error, OSError):
    """The library cannot be found or loaded, lacks the C API's functions, or
    is of another major version."""


class _Biblioteca:
    """The loaded C library with its functions declared."""

    def __init__(self, caminho):
        self.caminho = caminho
        self._lib = ctypes.CDLL(caminho)
        # A library that loads may still be another one (the module
        # libQvConsulta, say), which lacks these.
        faltam = [nome for nome in _FUNCOES if not hasattr(self._lib, nome)]
        if faltam:
            raise LibraryError(f"{caminho} is not QvConsulta's C API library: it has no "
                               f"{', '.join(faltam)}")
        for nome, (argumentos, resultado) in _FUNCOES.items():
            funcao = getattr(self._lib, nome)
            funcao.argtypes = argumentos
            funcao.restype = resultado
        self.versao = self._lib.qvconsulta_versao().decode("ascii")
        if int(self.versao.split(".")[0]) != _MAIOR:
            raise LibraryError(f"{caminho} is QvConsulta {self.versao}; this package needs "
                               f"version {_MAIOR}")

    def chamar(self, nome, texto):
        """Calls qvconsulta_<nome>_utf8 or _utf16 on `texto` and returns the text it gives."""
        if isinstance(texto, str):
            codificacao = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
            dados = texto.encode(codificacao, "surrogatepass")
            funcao, unidade = getattr(self._lib, f"qvconsulta_{nome}_utf16"), 2
        elif isinstance(texto, (bytes, bytearray, memoryview)):
            dados = bytes(texto)
            codificacao = "utf-8"
            funcao, unidade = getattr(self._lib, f"qvconsulta_{nome}_utf8"), 1
        else:
            raise TypeError(f"the parameter text must be str or bytes, not {type(texto).__name__}")
        resultado = ctypes.c_void_p()
        tamanho = ctypes.c_size_t()
        estado = funcao(dados, len(dados) // unidade, ctypes.byref(resultado),
                        ctypes.byref(tamanho))
        if estado != _OK:
            mensagem = self._lib.qvconsulta_mensagem(estado).decode("utf-8", "replace")
            if estado == _UTF8_INVALIDO:
                raise InvalidTextError(mensagem)
            if estado == _SEM_MEMORIA:
                raise MemoryError(mensagem)
            raise Error(mensagem)
        try:
            return ctypes.string_at(resultado, tamanho.value * unidade).decode(
                codificacao, "surrogatepass")
        finally:
            # The library allocated the text: only it may release it.
            self._lib.qvconsulta_liberar(resultado)


_biblioteca = None
_trava = threading.Lock()


def _candidatos():
    """The places to look for the library, in order."""
    pasta = os.path.dirname(os.path.abspath(__file__))
    if os.name == "nt":
        arquivos = [f"lib{_NOME}.dll"]
    else:
        arquivos = [f"lib{_NOME}.so.{_MAIOR}", f"lib{_NOME}.so"]
    lugares = [os.path.join(pasta, a) for a in arquivos]
    # By name: the dynamic loader's own search (LD_LIBRARY_PATH, its cache,
    # the system folders; PATH on Windows).
    lugares += arquivos
    encontrada = ctypes.util.find_library(_NOME)
    if encontrada:
        lugares.append(encontrada)
    multiarch = getattr(sys.implementation, "_multiarch", None)
    if multiarch:
        lugares += [os.path.join("/usr/lib", multiarch, a) for a in arquivos]
    return lugares


def load(path=None):
    """Loads the library from `path`, or from where the module docstring says
    when None, and uses it from then on. Returns the path it loaded.
    Raises LibraryError when it cannot."""
    global _biblioteca
    with _trava:
        if path is None:
            path = os.environ.get("QVCONSULTA_LIB") or None
        if path is not None:
            try:
                _biblioteca = _Biblioteca(os.fspath(path))
            except LibraryError:
                raise
            except OSError as e:
                raise LibraryError(f"cannot load {os.fspath(path)}: {e}") from e
            return _biblioteca.caminho
        falhas = []
        for lugar in _candidatos():
            if os.path.isabs(lugar) and not os.path.exists(lugar):
                falhas.append(f"{lugar}: no such file")
                continue
            try:
                _biblioteca = _Biblioteca(lugar)
                return _biblioteca.caminho
            except LibraryError:
                raise
            except OSError as e:
                falhas.append(f"{lugar}: {e}")
        tentadas = "".join(f"\n  {f}" for f in falhas)
        raise LibraryError(f"lib{_NOME} not found (install the qvconsulta Debian package, or "
                           f"set QVCONSULTA_LIB to the library's path){tentadas}")


def _carregada():
    if _biblioteca is None:
        load()
    return _biblioteca


def compose(text):
    """The SQL query of the JSON parameter text `text` (str, or bytes of
    UTF-8), as a str. The text's content never makes it fail: the mapping
    reads what it can. Raises InvalidTextError for bytes that are not UTF-8,
    TypeError for anything but str and bytes, MemoryError when memory runs out
    or the query would be longer than the library can hold."""
    return _carregada().chamar("compor", text)


def diagnose(text):
    """The diagnosis of the JSON parameter text `text`: how each field was
    mapped, where and why the mapping stopped, the query's branches and the
    warnings about its SQL, as the dict that `qvconsulta --explain --json`
    prints (docs/diagnostics.md, "The JSON form"). Arguments and exceptions
    as for compose()."""
    return json.loads(_carregada().chamar("diagnosticar", text))


@dataclasses.dataclass(frozen=True)
class Span:
    """Where one span of a composed query comes from: sql[begin:end] of its
    Traced, in the branch `branch` (the builder routine, "MontarRamoPecas";
    None for the " union " between two branches), in the clause `clause`
    ("select", "from", "where", "group by" or "union"), and the value of the
    parameter field `field`, or None for the composition's own text."""
    begin: int
    end: int
    branch: "str | None"
    clause: str
    field: "str | None"


@dataclasses.dataclass(frozen=True)
class Traced:
    """A query and its spans, in order, covering it."""
    sql: str
    spans: "list[Span]"


def _indices(sql):
    """The UTF-16 code unit offset at which each character of `sql` starts,
    and its length after the last."""
    inicios, n = [], 0
    for c in sql:
        inicios.append(n)
        n += 2 if ord(c) > 0xFFFF else 1
    inicios.append(n)
    return inicios


def trace(text):
    """The query of `text` with the provenance of each of its spans, as a
    Traced whose spans index the str (the library counts UTF-16 code units;
    an offset inside a character outside the Basic Multilingual Plane, which
    only two fields' surrogates joined in the query make, counts from that
    character). Arguments and exceptions as for compose()."""
    j = json.loads(_carregada().chamar("rastrear", text))
    sql = j["sql"]
    inicios = _indices(sql)

    def indice(unidade):
        return bisect.bisect_right(inicios, unidade) - 1

    return Traced(sql, [Span(indice(s["begin"]), indice(s["end"]), s["branch"], s["clause"],
                             s["field"]) for s in j["spans"]])


def library_version():
    """The version of the loaded library, as "1.0.0"."""
    return _carregada().versao


def read_parameters(file):
    """The parameter text of a file (a path, or a binary file object such as
    sys.stdin.buffer), which must be UTF-8. Raises OSError when it cannot be
    read and InvalidTextError, which says where, when it is not UTF-8."""
    if hasattr(file, "read"):
        nome = getattr(file, "name", "the input")
        dados = file.read()
    else:
        nome = os.fspath(file)
        with open(nome, "rb") as f:
            dados = f.read()
    try:
        return dados.decode("utf-8")
    except UnicodeDecodeError as e:
        raise InvalidTextError(f"{nome} is not valid UTF-8 (byte offset {e.start})") from None
