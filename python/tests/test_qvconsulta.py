"""The qvconsulta package against the built C API library.

Environment: QVCONSULTA_LIB, the library; QVCONSULTA_MODULO, the module
libQvConsulta, a library without the C API; QVCONSULTA_GOLDEN, tests/golden;
QVCONSULTA_EXEMPLOS, examples/; QVCONSULTA_FERRAMENTA, the command-line tool
(optional); the package on PYTHONPATH.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import qvconsulta

BIBLIOTECA = os.environ["QVCONSULTA_LIB"]
MODULO = os.environ["QVCONSULTA_MODULO"]
GOLDEN = os.environ["QVCONSULTA_GOLDEN"]
EXEMPLOS = os.environ["QVCONSULTA_EXEMPLOS"]
FERRAMENTA = os.environ.get("QVCONSULTA_FERRAMENTA")
PACOTE = os.path.dirname(os.path.dirname(os.path.abspath(qvconsulta.__file__)))


def ler(caminho, modo="r"):
    with open(caminho, modo, **({} if "b" in modo else {"encoding": "utf-8"})) as f:
        return f.read()


def ambiente(**mudancas):
    """This process's environment with `mudancas` (None removes a variable)."""
    env = dict(os.environ)
    for chave, valor in mudancas.items():
        if valor is None:
            env.pop(chave, None)
        else:
            env[chave] = valor
    return env


class Composicao(unittest.TestCase):
    def test_golden_queries_from_str_and_from_utf8_bytes(self):
        casos = sorted(glob.glob(os.path.join(GOLDEN, "*.json")))
        self.assertTrue(casos)
        for caso in casos:
            with self.subTest(caso=os.path.basename(caso)):
                esperado = ler(caso[:-5] + ".sql")
                self.assertEqual(qvconsulta.compose(ler(caso)), esperado)
                self.assertEqual(qvconsulta.compose(ler(caso, "rb")), esperado)

    def test_unpaired_surrogates_of_a_str_pass_through(self):
        mensal = ler(os.path.join(GOLDEN, "mensal.json"))
        periodo = "'2024-03-01' and '2024-03-31'"
        esperado = ler(os.path.join(GOLDEN, "mensal.sql"))
        self.assertIn(periodo, mensal)
        self.assertIn(periodo, esperado)
        marcado = "'2024-03-01\ud800' and '\udc002024-03-31'"
        self.assertEqual(qvconsulta.compose(mensal.replace(periodo, marcado)),
                         esperado.replace(periodo, marcado))

    def test_bytes_that_are_not_utf8_fail_as_a_value_error(self):
        for dados in (b'{"Periodo": "\xe9"}', b"\xff", b'{"Periodo": "\xed\xa0\x80"}'):
            with self.subTest(dados=dados):
                with self.assertRaises(qvconsulta.InvalidTextError) as contexto:
                    qvconsulta.compose(dados)
                self.assertIsInstance(contexto.exception, ValueError)
                with self.assertRaises(qvconsulta.InvalidTextError):
                    qvconsulta.diagnose(dados)

    def test_only_str_and_bytes_are_texts(self):
        for valor in (None, 1, {"Periodo": "x"}, ["{}"]):
            with self.subTest(valor=valor):
                with self.assertRaises(TypeError):
                    qvconsulta.compose(valor)


class Diagnostico(unittest.TestCase):
    def test_the_example_with_warnings(self):
        texto = ler(os.path.join(EXEMPLOS, "com_avisos.json"))
        d = qvconsulta.diagnose(texto)
        self.assertEqual(d["stop"]["field"], "VendaDireta")
        self.assertEqual([a["code"] for a in d["warnings"] if a["severity"] == "warning"],
                         ["MembroDesconhecido", "DeducoesVeiculosVazia", "PeriodoVazio"])
        self.assertIs(d["strict_ok"], False)
        self.assertEqual(qvconsulta.diagnose(texto.encode("utf-8")), d)

    def test_a_clean_example(self):
        d = qvconsulta.diagnose(ler(os.path.join(EXEMPLOS, "mensal.json")))
        self.assertIsNone(d["stop"])
        self.assertEqual(d["warnings"], [])
        self.assertIs(d["strict_ok"], True)


class Rastreio(unittest.TestCase):
    def test_the_spans_cover_the_query_and_name_the_fields_they_hold(self):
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
        def __init__(self, estado):
            self.estado = estado
            self.liberados = []

        def qvconsulta_compor_utf16(self, *argumentos):
            return self.estado

        qvconsulta_compor_utf8 = qvconsulta_compor_utf16

        def qvconsulta_mensagem(self, estado):
            return f"status {estado}".encode()

        def qvconsulta_liberar(self, texto):
            self.liberados.append(texto)

    def test_statuses(self):
        casos = [(1, qvconsulta.Error), (2, qvconsulta.InvalidTextError), (3, MemoryError),
                 (4, qvconsulta.Error), (99, qvconsulta.Error)]
        for estado, excecao in casos:
            for texto in ("{}", b"{}"):
                with self.subTest(estado=estado, texto=texto):
                    biblioteca = object.__new__(qvconsulta._Biblioteca)
                    biblioteca._lib = self.Falsa(estado)
                    with self.assertRaises(excecao) as contexto:
                        biblioteca.chamar("compor", texto)
                    self.assertEqual(str(contexto.exception), f"status {estado}")
                    self.assertEqual(biblioteca._lib.liberados, [])


class Carga(unittest.TestCase):
    """Where the package finds the library. Each case runs in a fresh
    interpreter, since a process loads it once."""

    PROGRAMA = "import qvconsulta; qvconsulta.compose('{}'); print(qvconsulta._biblioteca.caminho)"

    def rodar(self, pythonpath, **mudancas):
        return subprocess.run([sys.executable, "-c", self.PROGRAMA], capture_output=True,
                              text=True, env=ambiente(PYTHONPATH=pythonpath, **mudancas))

    def test_the_version_is_the_librarys(self):
        self.assertEqual(qvconsulta.library_version(), qvconsulta.__version__)

    def test_explicit_path(self):
        self.assertEqual(qvconsulta.load(BIBLIOTECA), BIBLIOTECA)
        self.assertEqual(qvconsulta.compose("{}"), ler(os.path.join(GOLDEN, "vazio.sql")))

    def test_a_missing_library_is_a_library_error_that_names_it(self):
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

    def test_a_library_without_the_c_api_is_a_library_error_that_says_what_it_lacks(self):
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
        self.assertEqual(qvconsulta._biblioteca.caminho, BIBLIOTECA)
        self.assertEqual(qvconsulta.compose("{}"), ler(os.path.join(GOLDEN, "vazio.sql")))

        r = self.rodar(PACOTE, QVCONSULTA_LIB=MODULO)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(f"qvconsulta.LibraryError: {MODULO} is not QvConsulta's C API library",
                      r.stderr)
        self.assertNotIn("AttributeError", r.stderr)

    def test_found_by_the_dynamic_loader(self):
        r = self.rodar(PACOTE, QVCONSULTA_LIB=None,
                       LD_LIBRARY_PATH=os.path.dirname(BIBLIOTECA))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), "libqvconsulta_c.so.1")

    def test_found_beside_the_package(self):
        with tempfile.TemporaryDirectory() as pasta:
            copia = os.path.join(pasta, "qvconsulta")
            shutil.copytree(os.path.join(PACOTE, "qvconsulta"), copia)
            shutil.copy(BIBLIOTECA, os.path.join(copia, "libqvconsulta_c.so.1"))
            r = self.rodar(pasta, QVCONSULTA_LIB=None, LD_LIBRARY_PATH=None)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.strip(), os.path.join(copia, "libqvconsulta_c.so.1"))

    def test_not_found_anywhere(self):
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
    def test_utf8_file_missing_file_and_other_encodings(self):
        with tempfile.TemporaryDirectory() as pasta:
            utf8 = os.path.join(pasta, "utf8.json")
            latin1 = os.path.join(pasta, "latin1.json")
            with open(utf8, "wb") as f:
                f.write('{"Periodo": "é"}'.encode("utf-8"))
            with open(latin1, "wb") as f:
                f.write('{"Periodo": "é"}'.encode("latin-1"))
            self.assertEqual(qvconsulta.read_parameters(utf8), '{"Periodo": "é"}')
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

    def rodar(self, programa, argumentos, entrada=b"", **mudancas):
        return subprocess.run(self.PROGRAMAS[programa] + argumentos, input=entrada,
                              capture_output=True, env=ambiente(PYTHONPATH=PACOTE, **mudancas))

    def test_query_from_a_file_and_from_standard_input(self):
        mensal = os.path.join(GOLDEN, "mensal.json")
        esperado = ler(os.path.join(GOLDEN, "mensal.sql"), "rb") + b"\n"
        for programa in self.PROGRAMAS:
            for argumentos, entrada in (([mensal], b""), ([], ler(mensal, "rb"))):
                with self.subTest(programa=programa, argumentos=argumentos):
                    r = self.rodar(programa, argumentos, entrada)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout, esperado)
                    # The golden text draws one warning: Times filters nothing.
                    self.assertIn(b"warning: Times is given", r.stderr)

    def test_the_lines_beside_the_query_are_qvconsultas(self):
        """A stop, a text that holds no object and a NUL are said as the C
        tool says them, but for its own name and its pointer to --explain."""
        textos = [
            ler(os.path.join(EXEMPLOS, "com_avisos.json"), "rb"),
            ler(os.path.join(EXEMPLOS, "mensal.json"), "rb"),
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
                # The tool carries its own sanitizer run-time, if any: not the
                # one preloaded for the interpreter.
                c = subprocess.run([FERRAMENTA, "-"], input=texto, capture_output=True,
                                   env=ambiente(LD_PRELOAD=None))
                self.assertEqual(c.returncode, 0, c.stderr)
                esperadas = [l.replace("qvconsulta: ", "qvconsulta-compose: ", 1)
                             .removesuffix(" (see --explain)")
                             for l in c.stderr.decode().splitlines()]
                self.assertEqual(obtidas, esperadas)

    def test_failures(self):
        with tempfile.TemporaryDirectory() as pasta:
            latin1 = os.path.join(pasta, "latin1.json")
            with open(latin1, "wb") as f:
                f.write('{"Periodo": "é"}'.encode("latin-1"))
            nada = os.path.join(pasta, "nada.json")
            casos = [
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
                        r = self.rodar(programa, argumentos, **mudancas)
                        self.assertEqual(r.returncode, estado, r.stderr)
                        self.assertEqual(r.stdout, b"")
                        erro = r.stderr.decode()
                        self.assertTrue(erro.startswith(f"{programa}: {mensagem}"), erro)
                        self.assertNotIn("Traceback", erro)


if __name__ == "__main__":
    unittest.main()
