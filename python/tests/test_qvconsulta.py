"""The qvconsulta package against the built C API library.

Environment: QVCONSULTA_LIB, the library; QVCONSULTA_MODULO, the module
libQvConsulta, a library without the C API; QVCONSULTA_GOLDEN, tests/golden;
QVCONSULTA_EXEMPLOS, examples/; QVCONSULTA_FERRAMENTA, the command-line tool
(optional); the package on PYTHONPATH.
"""
from __future__ import annotations

import contextlib
import ctypes
import dataclasses
import glob
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from typing import Any, Dict, List, Optional, Tuple, Type, Union, cast

import qvconsulta

BIBLIOTECA = os.environ["QVCONSULTA_LIB"]
MODULO = os.environ["QVCONSULTA_MODULO"]
GOLDEN = os.environ["QVCONSULTA_GOLDEN"]
EXEMPLOS = os.environ["QVCONSULTA_EXEMPLOS"]
FERRAMENTA = os.environ.get("QVCONSULTA_FERRAMENTA")
PACOTE = os.path.dirname(os.path.dirname(os.path.abspath(qvconsulta.__file__)))
# Every parameter file of the repository.
TEXTOS = sorted(glob.glob(os.path.join(GOLDEN, "*.json")) + glob.glob(os.path.join(EXEMPLOS, "*.json")))


def ler(caminho: str) -> str:
    with open(caminho, encoding="utf-8") as f:
        return f.read()


def ler_bytes(caminho: str) -> bytes:
    with open(caminho, "rb") as f:
        return f.read()


def ambiente(**mudancas: Optional[str]) -> Dict[str, str]:
    """This process's environment with `mudancas` (None removes a variable)."""
    env = dict(os.environ)
    for chave, valor in mudancas.items():
        if valor is None:
            env.pop(chave, None)
        else:
            env[chave] = valor
    return env


def ferramenta(*argumentos: str, entrada: bytes = b"") -> subprocess.CompletedProcess[bytes]:
    """The command-line tool's run, which carries its own sanitizer run-time,
    if any: not the one preloaded for the interpreter."""
    assert FERRAMENTA is not None
    r = subprocess.run([FERRAMENTA, *argumentos], input=entrada, capture_output=True,
                       env=ambiente(LD_PRELOAD=None))
    assert r.returncode == 0, r.stderr
    return r


class Composicao(unittest.TestCase):
    def test_golden_queries_from_str_and_from_utf8_bytes(self) -> None:
        casos = sorted(glob.glob(os.path.join(GOLDEN, "*.json")))
        self.assertTrue(casos)
        for caso in casos:
            with self.subTest(caso=os.path.basename(caso)):
                esperado = ler(caso[:-5] + ".sql")
                self.assertEqual(qvconsulta.compose(ler(caso)), esperado)
                self.assertEqual(qvconsulta.compose(ler_bytes(caso)), esperado)

    def test_unpaired_surrogates_of_a_str_pass_through(self) -> None:
        mensal = ler(os.path.join(GOLDEN, "mensal.json"))
        periodo = "'2024-03-01' and '2024-03-31'"
        esperado = ler(os.path.join(GOLDEN, "mensal.sql"))
        self.assertIn(periodo, mensal)
        self.assertIn(periodo, esperado)
        marcado = "'2024-03-01\ud800' and '\udc002024-03-31'"
        self.assertEqual(qvconsulta.compose(mensal.replace(periodo, marcado)),
                         esperado.replace(periodo, marcado))

    def test_bytes_that_are_not_utf8_fail_as_a_value_error(self) -> None:
        for dados in (b'{"Periodo": "\xe9"}', b"\xff", b'{"Periodo": "\xed\xa0\x80"}'):
            with self.subTest(dados=dados):
                with self.assertRaises(qvconsulta.InvalidTextError) as contexto:
                    qvconsulta.compose(dados)
                self.assertIsInstance(contexto.exception, ValueError)
                with self.assertRaises(qvconsulta.InvalidTextError):
                    qvconsulta.diagnose(dados)

    def test_only_str_bytes_and_records_are_texts(self) -> None:
        for valor in (None, 1, {"Periodo": "x"}, ["{}"]):
            with self.subTest(valor=valor):
                for funcao in (qvconsulta.compose, qvconsulta.diagnose, qvconsulta.trace):
                    with self.assertRaises(TypeError):
                        funcao(cast(Any, valor))


def lugar_no_texto(texto: str, deslocamento: int) -> Tuple[int, int]:
    """The line and column (both from 1, a column in characters) of texto[deslocamento]."""
    linha = texto.count("\n", 0, deslocamento) + 1
    return linha, deslocamento - (texto.rfind("\n", 0, deslocamento) + 1) + 1


class Diagnostico(unittest.TestCase):
    # Characters outside the Basic Multilingual Plane before the members and
    # in the query: two code units each for the library, one character of a
    # str.
    RISO = "\U0001F600"
    TEXTOS = {
        "com_avisos": ler(os.path.join(EXEMPLOS, "com_avisos.json")).replace(
            "{", '{"' + RISO * 2 + '": 1,', 1),
        "mensal": ler(os.path.join(EXEMPLOS, "mensal.json")).replace(
            "'2024-03-01' and '2024-03-31'", "'2024-03-01' and '" + RISO + "'").replace(
            '"Departamento": "1.1.10,1.2.10"', '"Departamento": "1.1.10,1.2.10", "' + RISO + '": 2'),
    }

    def test_the_example_with_warnings(self) -> None:
        texto = ler(os.path.join(EXEMPLOS, "com_avisos.json"))
        d = qvconsulta.diagnose(texto)
        assert d.stop is not None
        self.assertEqual((d.stop.reason, d.stop.field, d.stop.position),
                         ("TextoSemNumero", "VendaDireta", 9))
        self.assertEqual([a.code for a in d.warnings if a.severity == "warning"],
                         ["MembroDesconhecido", "DeducoesVeiculosVazia", "PeriodoVazio"])
        self.assertEqual(d.unknown_members[0].field, "Periodo")
        self.assertIs(d.unknown_members[0].case_only, True)
        self.assertEqual([c.state for c in d.fields[7:10]], ["mapped", "stop", "not_read"])
        self.assertIs(d.strict_ok, False)
        self.assertEqual(qvconsulta.diagnose(texto.encode("utf-8")), d)

    def test_a_clean_example(self) -> None:
        d = qvconsulta.diagnose(ler(os.path.join(EXEMPLOS, "mensal.json")))
        self.assertIsNone(d.stop)
        self.assertEqual(d.warnings, [])
        self.assertEqual(d.mapped, len(d.fields))
        self.assertIs(d.strict_ok, True)

    def test_the_json_form_still_reads_as_a_dict(self) -> None:
        # What code written for the dict diagnose() returned reads.
        d = qvconsulta.diagnose(ler(os.path.join(EXEMPLOS, "com_avisos.json")))
        self.assertEqual(d["stop"]["field"], "VendaDireta")
        self.assertEqual([a["code"] for a in d["warnings"]], [w.code for w in d.warnings])
        self.assertEqual(d["spans"][-1]["end"], len(d.sql.encode("utf-16-le")) // 2)
        with self.assertRaises(KeyError):
            d["no such member"]

    def test_places_index_the_text_and_spans_the_query(self) -> None:
        for nome, texto in self.TEXTOS.items():
            with self.subTest(texto=nome):
                self.assertIn(self.RISO, texto)
                d = qvconsulta.diagnose(texto)
                self.assertEqual(d.text, texto)
                self.assertEqual(d.sql, qvconsulta.compose(texto))
                self.assertEqual(d.spans, qvconsulta.trace(texto).spans)
                json.loads(texto[:d.consumed])
                self.assertEqual(texto[d.consumed:].strip(), "")
                membros = [(c.name, c.place) for c in d.fields if c.place is not None]
                membros += [(m.name, m.place) for m in d.unknown_members]
                self.assertTrue(d.unknown_members)
                for membro, lugar in membros:
                    self.assertTrue(texto.startswith(f'"{membro}"', lugar.offset), membro)
                    self.assertEqual((lugar.line, lugar.column),
                                     lugar_no_texto(texto, lugar.offset))
                for c in d.fields:
                    if c.text is not None:
                        assert c.place is not None
                        depois = texto[c.place.offset:]
                        self.assertEqual(depois[depois.index(":") + 1:].lstrip()[:len(c.text)],
                                         c.text)
                lugares = {lugar for _, lugar in membros}
                for a in d.warnings:
                    with self.subTest(aviso=a.code):
                        if a.place is not None:
                            self.assertIn(a.place, lugares)
                        for s in a.spans:
                            self.assertIn(s, d.spans)
                            self.assertEqual(s.field, a.field)
                self.assertEqual(qvconsulta.diagnose(texto.encode("utf-8")), d)

    def test_a_text_that_is_no_json_and_one_with_text_after_it(self) -> None:
        d = qvconsulta.diagnose(self.RISO + "[1")
        self.assertEqual(d.root, "none")
        assert d.error is not None
        self.assertEqual(d.error.place.offset, 0)
        d = qvconsulta.diagnose('{"' + self.RISO + '": 1} /* x */ x' + self.RISO)
        self.assertEqual(d.root, "object")
        assert d.trailing is not None
        self.assertEqual(d.trailing.text, "x" + self.RISO)
        self.assertEqual(d.text[d.trailing.place.offset:], d.trailing.text)
        self.assertEqual(d.trailing.place.column, d.trailing.place.offset + 1)
        self.assertEqual(d.text[:d.consumed], '{"' + self.RISO + '": 1}')


class Parametros(unittest.TestCase):
    def test_the_record_of_every_text_composes_its_query(self) -> None:
        """The record a text maps to, written by to_json() as the tool's
        --params writes it, gives the text's query."""
        for caso in TEXTOS:
            with self.subTest(caso=os.path.relpath(caso, os.path.dirname(GOLDEN))):
                texto = ler(caso)
                registro = qvconsulta.diagnose(texto).parameters
                self.assertEqual(qvconsulta.compose(registro), qvconsulta.compose(texto))
                if FERRAMENTA is not None:
                    self.assertEqual(registro.to_json() + "\n",
                                     ferramenta("--params", caso).stdout.decode())

    def test_every_member_is_written_and_read_back(self) -> None:
        """Defaults and values that a text has to escape map whole, with no
        stop: every Integer and Boolean field has its member."""
        estranho = '"quoted" \\ \n\t\r \x00 \x01 \x7f \ud800 \udc00 é \U0001F600'
        registros = [
            qvconsulta.Parameters(),
            qvconsulta.Parameters(ConsiderarRevenda=-2**31, EmpresaPadrao=2**31 - 1,
                                  VendaDireta=True, Periodo2=estranho, Periodo3=estranho,
                                  EmpresaRevenda="1.1, 1.2", BancoDados="DB2"),
        ]
        for registro in registros:
            with self.subTest(registro=registro):
                d = qvconsulta.diagnose(registro)
                self.assertIsNone(d.stop)
                self.assertEqual(d.unknown_members, [])
                self.assertEqual({c.state for c in d.fields}, {"mapped"})
                self.assertEqual(d.parameters, registro)
                self.assertEqual(d.text, registro.to_json())
                self.assertEqual(qvconsulta.trace(registro).sql, d.sql)
                d.text.encode("utf-8")
        # A text that leaves a Boolean member out loses the fields after it.
        sem_booleano = json.loads(registros[1].to_json())
        del sem_booleano["VendasInternas"]
        d = qvconsulta.diagnose(json.dumps(sem_booleano))
        self.assertEqual(d.parameters, qvconsulta.Parameters(ConsiderarRevenda=-2**31,
                                                             EmpresaPadrao=2**31 - 1))

    def test_values_of_another_type_or_beyond_32_bits(self) -> None:
        casos: List[Tuple[str, object, Type[Exception]]] = [
            ("EmpresaPadrao", True, TypeError),
            ("EmpresaPadrao", "1", TypeError),
            ("EmpresaPadrao", 1.0, TypeError),
            ("EmpresaPadrao", 2**31, ValueError),
            ("ConsiderarRevenda", -2**31 - 1, ValueError),
            ("VendaDireta", 1, TypeError),
            ("VendaDireta", None, TypeError),
            ("Periodo", None, TypeError),
            ("Periodo", b"x", TypeError),
        ]
        for campo, valor, excecao in casos:
            with self.subTest(campo=campo, valor=valor):
                registro = qvconsulta.Parameters(**{campo: valor})  # type: ignore[arg-type]
                with self.assertRaises(excecao) as contexto:
                    registro.to_json()
                self.assertIn(f"Parameters.{campo} is ", str(contexto.exception))
                with self.assertRaises(excecao):
                    qvconsulta.compose(registro)

    def test_a_library_with_other_fields_is_refused(self) -> None:
        """The package's record against the library's fields: one renamed,
        of another kind, with another default, missing or added."""
        proprio = json.loads(qvconsulta._carregada().chamar("diagnosticar", ""))
        qvconsulta._verificar_campos("lib", proprio)

        def mudado(i: int, **mudancas: Any) -> Dict[str, Any]:
            j = json.loads(json.dumps(proprio))
            j["fields"][i].update(mudancas)
            return cast(Dict[str, Any], j)

        mais = json.loads(json.dumps(proprio))
        mais["fields"].append({"name": "Periodo4", "value": ""})
        menos = json.loads(json.dumps(proprio))
        del menos["fields"][3]
        casos = [
            (mudado(1, name="Empresa"), "its field 2 is Empresa (int, default 0), that of "
             "Parameters EmpresaPadrao (int, default 0)"),
            (mudado(3, value=0), "its field 4 is VendasInternas (int, default 0), that of "
             "Parameters VendasInternas (bool, default False)"),
            (mudado(20, value="x"), "its field 21 is Periodo (str, default 'x')"),
            (menos, "its field 4 is Separa_Val_Industrializacao (bool, default False), that "
             "of Parameters VendasInternas"),
            (mais, f"its field {len(mais['fields'])} is Periodo4 (str, default ''), that of "
             "Parameters missing"),
        ]
        for diagnostico, mensagem in casos:
            with self.subTest(mensagem=mensagem):
                with self.assertRaises(qvconsulta.LibraryError) as contexto:
                    qvconsulta._verificar_campos("lib", diagnostico)
                self.assertIn("lib takes other parameters than this package: " + mensagem,
                              str(contexto.exception))


class Leiame(unittest.TestCase):
    def test_the_readme_example_runs(self) -> None:
        """The package README's Python block, on the example with warnings:
        it prints the stop, each finding with its place and the query's parts."""
        leiame = ler(os.path.join(PACOTE, "README.md"))
        bloco = re.search(r"\n```python\n(.*?)\n```\n", leiame, re.S)
        assert bloco is not None
        saida = io.StringIO()
        with contextlib.redirect_stdout(saida):
            exec(bloco.group(1), {"text": ler(os.path.join(EXEMPLOS, "com_avisos.json"))})
        linhas = saida.getvalue().splitlines()
        self.assertEqual(linhas[0], 'VendaDireta VendaDireta is "sim", a string that reads as '
                         "no number or boolean")
        self.assertIn("22:3 warning MembroDesconhecido the member \"periodo\" matches no "
                      "field and is ignored; it differs from Periodo only in letter case, and "
                      "names are case-sensitive", linhas)
        self.assertIn("    MontarRamoPecas where ''", linhas)


class Rastreio(unittest.TestCase):
    def test_the_spans_cover_the_query_and_name_the_fields_they_hold(self) -> None:
        # A period with a character beyond the Basic Multilingual Plane: the
        # spans index the str, where it is one character, not two.
        periodo = "'2024-03-01' and '\U0001F600'"
        texto = ler(os.path.join(EXEMPLOS, "mensal.json")).replace(
            "'2024-03-01' and '2024-03-31'", periodo)
        self.assertIn(periodo, texto)
        r = qvconsulta.trace(texto)
        self.assertEqual(r.sql, qvconsulta.compose(texto))
        self.assertEqual(r.spans[0].begin, 0)
        self.assertEqual(r.spans[-1].end, len(r.sql))
        for antes, depois in zip(r.spans, r.spans[1:]):
            self.assertEqual(antes.end, depois.begin)
        periodos = [s for s in r.spans if s.field == "Periodo"]
        self.assertTrue(periodos)
        for s in periodos:
            self.assertEqual(r.sql[s.begin:s.end], periodo)
            self.assertEqual(s.clause, "where")
        self.assertEqual({s.branch for s in r.spans if s.clause == "union"}, {None})
        self.assertEqual(qvconsulta.trace(texto.encode("utf-8")), r)


class Estados(unittest.TestCase):
    """Each status the library returns becomes its exception, and a failed
    call leaves nothing to release."""

    class Falsa:
        def __init__(self, estado: int) -> None:
            self.estado = estado
            self.liberados: List[object] = []

        def qvconsulta_compor_utf16(self, *argumentos: object) -> int:
            return self.estado

        qvconsulta_compor_utf8 = qvconsulta_compor_utf16

        def qvconsulta_mensagem(self, estado: int) -> bytes:
            return f"status {estado}".encode()

        def qvconsulta_liberar(self, texto: object) -> None:
            self.liberados.append(texto)

    def test_statuses(self) -> None:
        casos = [(1, qvconsulta.Error), (2, qvconsulta.InvalidTextError), (3, MemoryError),
                 (4, qvconsulta.Error), (99, qvconsulta.Error)]
        for estado, excecao in casos:
            textos: Tuple[Union[str, bytes], ...] = ("{}", b"{}")
            for texto in textos:
                with self.subTest(estado=estado, texto=texto):
                    biblioteca = object.__new__(qvconsulta._Biblioteca)
                    falsa = self.Falsa(estado)
                    biblioteca._lib = cast(ctypes.CDLL, falsa)
                    with self.assertRaises(excecao) as contexto:
                        biblioteca.chamar("compor", texto)
                    self.assertEqual(str(contexto.exception), f"status {estado}")
                    self.assertEqual(falsa.liberados, [])


class Carga(unittest.TestCase):
    """Where the package finds the library. Each case runs in a fresh
    interpreter, since a process loads it once."""

    PROGRAMA = "import qvconsulta; qvconsulta.compose('{}'); print(qvconsulta._biblioteca.caminho)"

    def rodar(self, pythonpath: str, **mudancas: Optional[str]) -> subprocess.CompletedProcess[str]:
        return subprocess.run([sys.executable, "-c", self.PROGRAMA], capture_output=True,
                              text=True, env=ambiente(PYTHONPATH=pythonpath, **mudancas))

    def test_the_version_is_the_librarys(self) -> None:
        self.assertEqual(qvconsulta.library_version(), qvconsulta.__version__)

    def test_explicit_path(self) -> None:
        self.assertEqual(qvconsulta.load(BIBLIOTECA), BIBLIOTECA)
        self.assertEqual(qvconsulta.compose("{}"), ler(os.path.join(GOLDEN, "vazio.sql")))

    def test_a_missing_library_is_a_library_error_that_names_it(self) -> None:
        ausente = os.path.join(tempfile.gettempdir(), "nao", "libqvconsulta_c.so")
        with self.assertRaises(qvconsulta.LibraryError) as contexto:
            qvconsulta.load(ausente)
        self.assertIsInstance(contexto.exception, OSError)
        self.assertIn(ausente, str(contexto.exception))
        qvconsulta.load(BIBLIOTECA)

        r = self.rodar(PACOTE, QVCONSULTA_LIB=ausente)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("LibraryError", r.stderr)
        self.assertIn(ausente, r.stderr)

    def test_a_library_without_the_c_api_is_a_library_error_that_says_what_it_lacks(self) -> None:
        qvconsulta.load(BIBLIOTECA)
        with self.assertRaises(qvconsulta.LibraryError) as contexto:
            qvconsulta.load(MODULO)
        self.assertEqual(str(contexto.exception),
                         f"{MODULO} is not QvConsulta's C API library: it has no "
                         "qvconsulta_compor_utf8, qvconsulta_compor_utf16, "
                         "qvconsulta_diagnosticar_utf8, qvconsulta_diagnosticar_utf16, "
                         "qvconsulta_rastrear_utf8, qvconsulta_rastrear_utf16, "
                         "qvconsulta_liberar, qvconsulta_mensagem, qvconsulta_versao")
        # The library loaded before stays in use.
        assert qvconsulta._biblioteca is not None
        self.assertEqual(qvconsulta._biblioteca.caminho, BIBLIOTECA)
        self.assertEqual(qvconsulta.compose("{}"), ler(os.path.join(GOLDEN, "vazio.sql")))

        r = self.rodar(PACOTE, QVCONSULTA_LIB=MODULO)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(f"qvconsulta.LibraryError: {MODULO} is not QvConsulta's C API library",
                      r.stderr)
        self.assertNotIn("AttributeError", r.stderr)

    def test_found_by_the_dynamic_loader(self) -> None:
        r = self.rodar(PACOTE, QVCONSULTA_LIB=None,
                       LD_LIBRARY_PATH=os.path.dirname(BIBLIOTECA))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), "libqvconsulta_c.so.1")

    def test_found_beside_the_package(self) -> None:
        with tempfile.TemporaryDirectory() as pasta:
            copia = os.path.join(pasta, "qvconsulta")
            shutil.copytree(os.path.join(PACOTE, "qvconsulta"), copia)
            shutil.copy(BIBLIOTECA, os.path.join(copia, "libqvconsulta_c.so.1"))
            r = self.rodar(pasta, QVCONSULTA_LIB=None, LD_LIBRARY_PATH=None)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.strip(), os.path.join(copia, "libqvconsulta_c.so.1"))

    def test_not_found_anywhere(self) -> None:
        r = self.rodar(PACOTE, QVCONSULTA_LIB=None, LD_LIBRARY_PATH=None)
        if r.returncode == 0:
            self.skipTest(f"the library is installed on this machine ({r.stdout.strip()})")
        with tempfile.TemporaryDirectory() as pasta:
            shutil.copytree(os.path.join(PACOTE, "qvconsulta"), os.path.join(pasta, "qvconsulta"))
            r = self.rodar(pasta, QVCONSULTA_LIB=None, LD_LIBRARY_PATH=None)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("libqvconsulta_c not found", r.stderr)
        self.assertIn("QVCONSULTA_LIB", r.stderr)


class LeituraDeArquivos(unittest.TestCase):
    def test_utf8_file_missing_file_and_other_encodings(self) -> None:
        with tempfile.TemporaryDirectory() as pasta:
            utf8 = os.path.join(pasta, "utf8.json")
            latin1 = os.path.join(pasta, "latin1.json")
            with open(utf8, "wb") as f:
                f.write('{"Periodo": "é"}'.encode("utf-8"))
            with open(latin1, "wb") as f:
                f.write('{"Periodo": "é"}'.encode("latin-1"))
            self.assertEqual(qvconsulta.read_parameters(utf8), '{"Periodo": "é"}')
            with open(utf8, "rb") as f:
                self.assertEqual(qvconsulta.read_parameters(f), '{"Periodo": "é"}')
            with self.assertRaises(qvconsulta.InvalidTextError) as contexto:
                qvconsulta.read_parameters(latin1)
            self.assertEqual(str(contexto.exception),
                             f"{latin1} is not valid UTF-8 (byte offset 13)")
            with self.assertRaises(FileNotFoundError):
                qvconsulta.read_parameters(os.path.join(pasta, "nada.json"))


class Programas(unittest.TestCase):
    """The command-line entry point and the example over the package: the
    query on standard output, one line on standard error for each failure,
    and no traceback."""

    PROGRAMAS = {
        "qvconsulta-compose": [sys.executable, "-m", "qvconsulta"],
        "compose.py": [sys.executable, os.path.join(EXEMPLOS, "python", "compose.py")],
    }

    def rodar(self, programa: str, argumentos: List[str], entrada: bytes = b"",
              **mudancas: Optional[str]) -> subprocess.CompletedProcess[bytes]:
        return subprocess.run(self.PROGRAMAS[programa] + argumentos, input=entrada,
                              capture_output=True, env=ambiente(PYTHONPATH=PACOTE, **mudancas))

    def test_query_from_a_file_and_from_standard_input(self) -> None:
        mensal = os.path.join(GOLDEN, "mensal.json")
        esperado = ler_bytes(os.path.join(GOLDEN, "mensal.sql")) + b"\n"
        for programa in self.PROGRAMAS:
            casos: List[Tuple[List[str], bytes]] = [([mensal], b""), ([], ler_bytes(mensal))]
            for argumentos, entrada in casos:
                with self.subTest(programa=programa, argumentos=argumentos):
                    r = self.rodar(programa, argumentos, entrada)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout, esperado)
                    # The golden text draws one warning: Times filters nothing.
                    self.assertIn(b"warning: Times is given", r.stderr)

    def test_the_lines_beside_the_query_are_qvconsultas(self) -> None:
        """A stop, a text that holds no object and a NUL are said as the C
        tool says them, but for its own name and its pointer to --explain."""
        textos = [
            ler_bytes(os.path.join(EXEMPLOS, "com_avisos.json")),
            ler_bytes(os.path.join(EXEMPLOS, "mensal.json")),
            b'{"ConsiderarRevenda": 0}',
            b'{"ConsiderarRevenda": 1,\0 "EmpresaPadrao": 2}',
            b'{"ConsiderarRevenda": 0, "EmpresaPadrao": 1}\0{"x"',
            b"[1]", b'"texto"', b"12", b"true", b"null", b"", b"{",
        ]
        if FERRAMENTA is None:
            self.skipTest("the build has no command-line tool to compare with")
        for texto in textos:
            with self.subTest(texto=texto[:60]):
                r = self.rodar("qvconsulta-compose", [], texto)
                self.assertEqual(r.returncode, 0, r.stderr)
                obtidas = [l for l in r.stderr.decode().splitlines()
                           if l.startswith("qvconsulta-compose: ")]
                esperadas = [l.replace("qvconsulta: ", "qvconsulta-compose: ", 1)
                             .removesuffix(" (see --explain)")
                             for l in ferramenta("-", entrada=texto).stderr.decode().splitlines()]
                self.assertEqual(obtidas, esperadas)

    def test_version_names_the_library_it_loads(self) -> None:
        r = self.rodar("qvconsulta-compose", ["--version", "--library", BIBLIOTECA])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines(), [
            f"qvconsulta-compose {qvconsulta.__version__}",
            f"library: QvConsulta {qvconsulta.library_version()}, {BIBLIOTECA}"])
        r = self.rodar("qvconsulta-compose", ["-V"], QVCONSULTA_LIB=MODULO)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.decode(), f"qvconsulta-compose {qvconsulta.__version__}\n")
        self.assertTrue(r.stderr.decode().startswith(
            f"qvconsulta-compose: {MODULO} is not QvConsulta's C API library"), r.stderr)

    def test_failures(self) -> None:
        with tempfile.TemporaryDirectory() as pasta:
            latin1 = os.path.join(pasta, "latin1.json")
            with open(latin1, "wb") as f:
                f.write('{"Periodo": "é"}'.encode("latin-1"))
            nada = os.path.join(pasta, "nada.json")
            casos: List[Tuple[List[str], Dict[str, Optional[str]], int, str]] = [
                ([nada], {}, 2, f"cannot read '{nada}': No such file or directory"),
                ([latin1], {}, 2, f"{latin1} is not valid UTF-8 (byte offset 13)"),
                ([os.path.join(GOLDEN, "vazio.json")], {"QVCONSULTA_LIB": nada}, 1,
                 f"cannot load {nada}"),
                ([os.path.join(GOLDEN, "vazio.json")], {"QVCONSULTA_LIB": MODULO}, 1,
                 f"{MODULO} is not QvConsulta's C API library: it has no "
                 "qvconsulta_compor_utf8, "),
            ]
            for programa in self.PROGRAMAS:
                for argumentos, mudancas, estado, mensagem in casos:
                    with self.subTest(programa=programa, mensagem=mensagem):
                        r = self.rodar(programa, argumentos, b"", **mudancas)
                        self.assertEqual(r.returncode, estado, r.stderr)
                        self.assertEqual(r.stdout, b"")
                        erro = r.stderr.decode()
                        self.assertTrue(erro.startswith(f"{programa}: {mensagem}"), erro)
                        self.assertNotIn("Traceback", erro)


if __name__ == "__main__":
    unittest.main()
