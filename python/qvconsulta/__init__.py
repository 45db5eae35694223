"""QvConsulta from Python, through its C API (libqvconsulta_c).

    import qvconsulta
    sql = qvconsulta.compose(text)      # the query, a str
    found = qvconsulta.diagnose(text)   # what the text did, as a Diagnosis
    traced = qvconsulta.trace(text)     # the query, and where each of its spans comes from
    sql = qvconsulta.compose(qvconsulta.Parameters(VendaDireta=True, Periodo="..."))

A parameter text is a str, bytes of UTF-8, or a Parameters record (its
to_json()). A str passes to the library as UTF-16, unpaired surrogates
included, as the module takes its strings.

The library is loaded on first use from the first of these that exists: the
file QVCONSULTA_LIB names; the library beside this package (a wheel carries
it there); the system's (the dynamic loader's search,
ctypes.util.find_library, the multiarch folder of the Debian package). load()
names the file instead.
"""
from __future__ import annotations

import bisect
import ctypes
import ctypes.util
import dataclasses
import itertools
import json
import os
import re
import sys
import threading
from typing import Any, BinaryIO, Dict, List, Literal, Optional, Tuple, Union

__all__ = [
    "Branch",
    "Diagnosis",
    "Error",
    "FieldMapping",
    "Finding",
    "InvalidTextError",
    "JsonError",
    "LibraryError",
    "ParameterText",
    "Parameters",
    "Place",
    "Span",
    "Stop",
    "Traced",
    "Trailing",
    "UnknownMember",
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
# The library's file names, the one a wheel carries beside the package first.
_ARQUIVOS = ([f"lib{_NOME}.dll"] if os.name == "nt"
             else [f"lib{_NOME}.so.{_MAIOR}", f"lib{_NOME}.so"])

# The functions of qvconsulta/qvconsulta_c.h, with their argument and result
# types.
_SAIDA = [ctypes.c_void_p, ctypes.c_size_t,
          ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
_FUNCOES: Dict[str, Tuple[List[Any], Any]] = {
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
    """The library cannot be found or loaded, lacks the C API's functions, is
    of another major version, or takes other parameter fields than
    Parameters."""


@dataclasses.dataclass
class Parameters:
    """The parameter record of one query: its fields, named as their JSON
    members, in the order the mapping visits them, each at its default unless
    given. An Integer field (int) holds 32 bits with a sign, a Boolean field
    is a bool, a text field a str. compose(), diagnose() and trace() take a
    record as its to_json() text. The library loaded has the same fields (the
    package checks when it loads it)."""
    ConsiderarRevenda: int = 0
    EmpresaPadrao: int = 0
    RevendaPadrao: int = 0
    VendasInternas: bool = False
    Separa_Val_Industrializacao: bool = False
    nf_honda: bool = False
    Nao_Subtrair_Franquia: bool = False
    SomarPCC_Servicos: bool = False
    VendaDireta: bool = False
    OutrosServicos: bool = False
    OutrosServicosDevolucao: bool = False
    EmpresaRevenda: str = ""
    Transacoes: str = ""
    BancoDados: str = ""
    LinhasExcluidas: str = ""
    DeducoesVeiculos: str = ""
    Departamento: str = ""
    Times: str = ""
    Transacao_DescLivre: str = ""
    Transacao_DescLivreDevolucao: str = ""
    Periodo: str = ""
    Periodo2: str = ""
    Periodo3: str = ""

    def to_json(self) -> str:
        """The record as one JSON object on one line, every field a member in
        the mapping's order, as `qvconsulta --params` writes it: the text the
        mapping reads back to this record (an Integer or Boolean field
        without its member would stop the mapping there). Raises TypeError
        for a value of another type than its field's (a bool is no Integer),
        ValueError for an int beyond 32 bits."""
        return "{" + ",".join(f"{_texto_json(c.name)}:{_valor_json(c.name, getattr(self, c.name))}"
                              for c in dataclasses.fields(self)) + "}"


# The type of each field, from its default.
_TIPOS = {c.name: type(c.default) for c in dataclasses.fields(Parameters)}
_TIPO_NOMEADO = {int: "an Integer", bool: "a Boolean", str: "a text"}

# A str, bytes of UTF-8 (or any buffer of them), or a record.
ParameterText = Union[str, bytes, bytearray, memoryview, Parameters]


def _valor_json(nome: str, valor: object) -> str:
    tipo = _TIPOS[nome]
    if tipo is bool and isinstance(valor, bool):
        return "true" if valor else "false"
    if tipo is int and isinstance(valor, int) and not isinstance(valor, bool):
        if not -2**31 <= valor < 2**31:
            raise ValueError(f"Parameters.{nome} is {valor}, beyond the 32 bits of an Integer "
                             "field")
        return str(int(valor))
    if tipo is str and isinstance(valor, str):
        return _texto_json(valor)
    raise TypeError(f"Parameters.{nome} is {_TIPO_NOMEADO[tipo]} field ({tipo.__name__}), not "
                    f"{type(valor).__name__}: {valor!r}")


# What a JSON string literal escapes, as the library writes one: the quote,
# the backslash, control characters and unpaired surrogates (a str holds a
# pair as one character), so that the text is valid UTF-8 once encoded.
_ESCAPAR = re.compile("[\"\\\\\x00-\x1f\ud800-\udfff]")
_CURTOS = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\t": "\\t", "\r": "\\r"}


def _texto_json(s: str) -> str:
    return '"' + _ESCAPAR.sub(lambda m: _CURTOS.get(m.group(), f"\\u{ord(m.group()):04x}"),
                              s) + '"'


def _verificar_campos(caminho: str, diagnostico: Dict[str, Any]) -> None:
    """Raises LibraryError unless the fields of the diagnosis of the empty
    text, the library's own, are those of Parameters, in the same order, of
    the same kinds, with the same defaults."""
    def descrever(c: Optional[Tuple[str, type, object]]) -> str:
        return "missing" if c is None else f"{c[0]} ({c[1].__name__}, default {c[2]!r})"

    da_biblioteca = [(c["name"], type(c["value"]), c["value"]) for c in diagnostico["fields"]]
    do_pacote = [(c.name, _TIPOS[c.name], c.default) for c in dataclasses.fields(Parameters)]
    for i, (lib, pacote) in enumerate(itertools.zip_longest(da_biblioteca, do_pacote), 1):
        if lib != pacote:
            raise LibraryError(f"{caminho} takes other parameters than this package: its field "
                               f"{i} is {descrever(lib)}, that of Parameters "
                               f"{descrever(pacote)}")


_Bruto = Union[str, bytes, bytearray, memoryview]


class _Biblioteca:
    """The loaded C library with its functions declared."""

    def __init__(self, caminho: str) -> None:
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
        self.versao: str = self._lib.qvconsulta_versao().decode("ascii")
        if int(self.versao.split(".")[0]) != _MAIOR:
            raise LibraryError(f"{caminho} is QvConsulta {self.versao}; this package needs "
                               f"version {_MAIOR}")
        _verificar_campos(caminho, json.loads(self.chamar("diagnosticar", b"")))

    def chamar(self, nome: str, texto: _Bruto) -> str:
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
            raise TypeError("the parameter text must be str, bytes or Parameters, not "
                            f"{type(texto).__name__}")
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
            saida: str = ctypes.string_at(resultado, tamanho.value * unidade).decode(
                codificacao, "surrogatepass")
            return saida
        finally:
            # The library allocated the text: only it may release it.
            self._lib.qvconsulta_liberar(resultado)


_biblioteca: Optional[_Biblioteca] = None
_trava = threading.Lock()


def _candidatos() -> List[str]:
    """The places to look for the library, in order."""
    pasta = os.path.dirname(os.path.abspath(__file__))
    lugares = [os.path.join(pasta, a) for a in _ARQUIVOS]
    # By name: the dynamic loader's own search (LD_LIBRARY_PATH, its cache,
    # the system folders; PATH on Windows).
    lugares += _ARQUIVOS
    encontrada = ctypes.util.find_library(_NOME)
    if encontrada:
        lugares.append(encontrada)
    multiarch = getattr(sys.implementation, "_multiarch", None)
    if multiarch:
        lugares += [os.path.join("/usr/lib", multiarch, a) for a in _ARQUIVOS]
    return lugares


def load(path: Union[str, os.PathLike[str], None] = None) -> str:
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


def _carregada() -> _Biblioteca:
    if _biblioteca is None:
        load()
    assert _biblioteca is not None
    return _biblioteca


def _bruto(text: ParameterText) -> _Bruto:
    return text.to_json() if isinstance(text, Parameters) else text


def compose(text: ParameterText) -> str:
    """The SQL query of the JSON parameter text `text` (str, bytes of UTF-8,
    or Parameters), as a str. The text's content never makes it fail: the
    mapping reads what it can. Raises InvalidTextError for bytes that are not
    UTF-8, TypeError for anything else than those (and Parameters' to_json()
    errors), MemoryError when memory runs out or the query would be longer
    than the library can hold."""
    return _carregada().chamar("compor", _bruto(text))


class _Indices:
    """Turns offsets in UTF-16 code units of a text, as the library counts
    them, into indices of its str. An offset inside a character outside the
    Basic Multilingual Plane (two code units, one character of a str) gives
    that character's index."""

    def __init__(self, texto: str) -> None:
        self._inicios: Optional[List[int]] = None
        if texto and max(texto) > "\uffff":
            inicios, n = [], 0
            for c in texto:
                inicios.append(n)
                n += 2 if ord(c) > 0xFFFF else 1
            inicios.append(n)
            self._inicios = inicios

    def __call__(self, unidade: int) -> int:
        if self._inicios is None:
            return unidade
        return bisect.bisect_right(self._inicios, unidade) - 1


@dataclasses.dataclass(frozen=True)
class Span:
    """Where one span of a composed query comes from: sql[begin:end] of its
    Traced or Diagnosis, in the branch `branch` (the builder routine,
    "MontarRamoPecas"; None for the " union " between two branches), in the
    clause `clause`, and the value of the parameter field `field` (a text as
    given, an integer in decimal, a key list's whole filter), or None for the
    composition's own text. A field's span may be empty."""
    begin: int
    end: int
    branch: Optional[str]
    clause: Literal["select", "from", "where", "group by", "union"]
    field: Optional[str]


def _spans(json_spans: List[Dict[str, Any]], sql: str) -> List[Span]:
    indice = _Indices(sql)
    return [Span(indice(s["begin"]), indice(s["end"]), s["branch"], s["clause"], s["field"])
            for s in json_spans]


@dataclasses.dataclass(frozen=True)
class Traced:
    """A query and its spans, in order, covering it."""
    sql: str
    spans: List[Span]


def trace(text: ParameterText) -> Traced:
    """The query of `text` with the provenance of each of its spans, as a
    Traced whose spans index the str. Arguments and exceptions as for
    compose()."""
    j = json.loads(_carregada().chamar("rastrear", _bruto(text)))
    return Traced(j["sql"], _spans(j["spans"], j["sql"]))


@dataclasses.dataclass(frozen=True)
class Place:
    """Where something stands in a Diagnosis' parameter text: text[offset]
    is its first character (for a member, its name's opening quote); line
    and column count from 1, a column in characters."""
    offset: int
    line: int
    column: int


@dataclasses.dataclass(frozen=True)
class JsonError:
    """Where and why the text stops being JSON, when it holds no complete
    value."""
    place: Place
    message: str


@dataclasses.dataclass(frozen=True)
class Trailing:
    """What follows the first JSON value (the mapping ignores it), and where."""
    place: Place
    text: str


@dataclasses.dataclass(frozen=True)
class Stop:
    """Where and why the mapping stopped: `reason` is "MembroAusente",
    "Nulo", "Fracao", "ObjetoOuLista", "TextoSemNumero" or "RaizNaoObjeto"
    (the text is no object; then `field` and `position` are None); `field`
    is the field it stopped at, `position` that field's number from 1; it
    and every later field keep their defaults, and `ignored_members` of the
    text's members go unread."""
    reason: str
    field: Optional[str]
    position: Optional[int]
    ignored_members: int
    message: str


@dataclasses.dataclass(frozen=True)
class FieldMapping:
    """What the mapping did with one field: `state` says whether it took its
    value from its member, had none (a text field, which goes on empty), is
    the one the mapping stopped at, or was not read; `member` is the JSON
    kind of its member ("missing" without one, "number", "string", ...),
    `text` the member's value as written, `place` where the member stands
    (None without one), and `value` what the composition reads."""
    name: str
    state: Literal["mapped", "missing", "stop", "not_read"]
    member: str
    text: Optional[str]
    place: Optional[Place]
    value: Union[int, bool, str]


@dataclasses.dataclass(frozen=True)
class UnknownMember:
    """A member that matches no field: `field` is the field it probably
    means (None when none is close), the same name in another letter case
    when `case_only`."""
    name: str
    field: Optional[str]
    case_only: bool
    place: Place


@dataclasses.dataclass(frozen=True)
class Branch:
    """One branch of the query: its ORIGEM letter and builder routine."""
    origin: str
    name: str


@dataclasses.dataclass(frozen=True)
class Finding:
    """A warning (SQL the database rejects, or that does something other than
    the text suggests) or a note (a value with no effect), its code
    ("PeriodoVazio", docs/diagnostics.md lists them), the field it is about,
    one English sentence, the place of that field's member (None without
    one), and the spans of the query it is about."""
    severity: Literal["warning", "note"]
    code: str
    field: Optional[str]
    message: str
    place: Optional[Place]
    spans: List[Span]


@dataclasses.dataclass(frozen=True)
class Diagnosis:
    """What a parameter text did, as `qvconsulta --explain --json` tells it
    (docs/diagnostics.md, "The JSON form"): places index `text` (the
    parameter text as a str), spans index `sql` (its query)."""
    text: str
    sql: str
    root: Literal["object", "none", "null", "array", "string", "number", "boolean"]
    consumed: int  # characters of `text` the first JSON value took
    error: Optional[JsonError]
    trailing: Optional[Trailing]
    mapped: int  # fields mapped before the stop, all of them when none
    stop: Optional[Stop]
    fields: List[FieldMapping]
    unknown_members: List[UnknownMember]
    branches: List[Branch]
    vehicle_form: Literal["DB2", "expression"]
    warnings: List[Finding]
    spans: List[Span]
    strict_ok: bool  # whether `qvconsulta --strict` passes, a NUL in the text aside
    # The JSON form this was read from, as diagnose() returned it before.
    json: Dict[str, Any] = dataclasses.field(repr=False, compare=False)

    def __getitem__(self, member: str) -> Any:
        """The member of the JSON form (d["warnings"], d["stop"], ...), offsets
        in UTF-16 code units as there: code written for the dict diagnose()
        returned keeps working."""
        return self.json[member]

    @property
    def parameters(self) -> Parameters:
        """The record the text maps to: the values the composition reads."""
        valores: Dict[str, Any] = {c.name: c.value for c in self.fields}
        return Parameters(**valores)


def _diagnostico(j: Dict[str, Any], texto: str, sql: str) -> Diagnosis:
    indice = _Indices(texto)

    def lugar(o: Dict[str, Any]) -> Place:
        return Place(indice(o["offset"]), o["line"], o["column"])

    def talvez(o: Dict[str, Any]) -> Optional[Place]:
        return None if o["offset"] is None else lugar(o)

    spans = _spans(j["spans"], sql)
    erro, resto, parada = j["error"], j["trailing"], j["stop"]
    return Diagnosis(
        text=texto,
        sql=sql,
        root=j["root"],
        consumed=indice(j["consumed"]),
        error=None if erro is None else JsonError(lugar(erro), erro["message"]),
        trailing=None if resto is None else Trailing(lugar(resto), resto["text"]),
        mapped=j["mapped"],
        stop=None if parada is None else Stop(parada["reason"], parada["field"],
                                              parada["position"], parada["ignored_members"],
                                              parada["message"]),
        fields=[FieldMapping(c["name"], c["state"], c["member"], c["text"], talvez(c), c["value"])
                for c in j["fields"]],
        unknown_members=[UnknownMember(m["name"], m["field"], m["case_only"], lugar(m))
                         for m in j["unknown_members"]],
        branches=[Branch(r["origin"], r["name"]) for r in j["branches"]],
        vehicle_form=j["vehicle_form"],
        warnings=[Finding(a["severity"], a["code"], a["field"], a["message"], talvez(a),
                          [spans[i] for i in a["spans"]]) for a in j["warnings"]],
        spans=spans,
        strict_ok=j["strict_ok"],
        json=j,
    )


def diagnose(text: ParameterText) -> Diagnosis:
    """The diagnosis of the JSON parameter text `text`: how each field was
    mapped, where and why the mapping stopped, the query's branches and the
    warnings about its SQL, with the places in the text and the spans of the
    query they are about. Bytes give their text as a str. Arguments and
    exceptions as for compose()."""
    biblioteca = _carregada()
    bruto = _bruto(text)
    j = json.loads(biblioteca.chamar("diagnosticar", bruto))
    texto = bruto if isinstance(bruto, str) else bytes(bruto).decode("utf-8")
    return _diagnostico(j, texto, biblioteca.chamar("compor", bruto))


def library_version() -> str:
    """The version of the loaded library, as "1.0.0"."""
    return _carregada().versao


def read_parameters(file: Union[str, os.PathLike[str], BinaryIO]) -> str:
    """The parameter text of a file (a path, or a binary file object such as
    sys.stdin.buffer), which must be UTF-8. Raises OSError when it cannot be
    read and InvalidTextError, which says where, when it is not UTF-8."""
    if isinstance(file, (str, os.PathLike)):
        nome = os.fspath(file)
        with open(nome, "rb") as f:
            dados = f.read()
    else:
        nome = getattr(file, "name", "the input")
        dados = file.read()
    try:
        return dados.decode("utf-8")
    except UnicodeDecodeError as e:
        raise InvalidTextError(f"{nome} is not valid UTF-8 (byte offset {e.start})") from None
