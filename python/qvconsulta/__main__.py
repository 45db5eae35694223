"""qvconsulta-compose: the query of a JSON parameter file, through the
qvconsulta package.

Prints the query on standard output and, on standard error, what `qvconsulta`
says beside it (where a NUL ends the text the library reads, where the
mapping stopped or that the text holds no object), then the diagnosis'
warnings and notes, if any. --version prints the package's version and the
library it loads. Exit status 0; 2 when the input cannot be read or is not
UTF-8, or on a usage error; 1 when the library cannot be loaded or fails.
"""
from __future__ import annotations

import argparse
import sys
from typing import List, Optional, Sequence

import qvconsulta

# The first value of a text, by the diagnosis' "root", as qvconsulta names it.
_RAIZES = {
    "none": "no JSON",
    "null": "JSON null",
    "array": "a JSON array, not an object",
    "string": "a JSON string, not an object",
    "number": "a JSON number, not an object",
    "boolean": "a JSON boolean, not an object",
}


def linhas_do_mapeamento(texto: str, diagnostico: qvconsulta.Diagnosis) -> List[str]:
    """The lines qvconsulta writes beside the query of `texto` (a str), whose
    diagnosis is `diagnostico`: where a NUL ends the text the library reads,
    then where the mapping stopped or that the text holds no object."""
    linhas = []
    nul = texto.find("\0")
    if nul >= 0:
        byte = len(texto[:nul].encode("utf-8", "surrogatepass"))
        linhas.append(f"the text ends at a NUL at byte {byte}: what follows is not read")
    parada = diagnostico.stop
    if diagnostico.root != "object":
        linhas.append(f"the text is {_RAIZES[diagnostico.root]}: every field keeps its default")
    elif parada is not None and parada.position is not None:
        campos = len(diagnostico.fields)
        posicao = parada.position
        linhas.append(f"the mapping stopped at field {posicao} of {campos}, {parada.field}: "
                      f"it and the {campos - posicao} fields after it keep their defaults")
    return linhas


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="qvconsulta-compose",
        description="Composes the executive general query of a JSON parameter file (UTF-8).")
    parser.add_argument("file", nargs="?", default="-",
                        help="the parameter file; standard input when missing or -")
    parser.add_argument("--library", metavar="PATH",
                        help="the C API library to load (default: QVCONSULTA_LIB, then the "
                             "installed one)")
    parser.add_argument("-V", "--version", action="store_true",
                        help="print the package's version and the library it loads, and exit")
    args = parser.parse_args(argv)
    nome: str = args.file

    def falha(mensagem: str, estado: int) -> int:
        print(f"{parser.prog}: {mensagem}", file=sys.stderr)
        return estado

    if args.version:
        saida, erro = f"{parser.prog} {qvconsulta.__version__}\n", None
        try:
            caminho = qvconsulta.load(args.library)
            saida += f"library: QvConsulta {qvconsulta.library_version()}, {caminho}\n"
        except qvconsulta.Error as e:
            erro = str(e)
        try:
            sys.stdout.write(saida)
            sys.stdout.flush()
        except OSError as e:
            return falha(f"cannot write the version: {e.strerror or e}", 1)
        return 0 if erro is None else falha(erro, 1)

    try:
        texto = qvconsulta.read_parameters(sys.stdin.buffer if nome == "-" else nome)
    except OSError as e:
        return falha(f"cannot read '{nome}': {e.strerror or e}", 2)
    except qvconsulta.InvalidTextError as e:
        return falha(str(e), 2)
    try:
        if args.library is not None:
            qvconsulta.load(args.library)
        diagnostico = qvconsulta.diagnose(texto)
    except (qvconsulta.Error, MemoryError) as e:
        return falha(str(e), 1)
    try:
        sys.stdout.write(diagnostico.sql + "\n")
        sys.stdout.flush()
    except OSError as e:
        return falha(f"cannot write the query: {e.strerror or e}", 1)
    for linha in linhas_do_mapeamento(texto, diagnostico):
        print(f"{parser.prog}: {linha}", file=sys.stderr)
    for aviso in diagnostico.warnings:
        print(f"{aviso.severity}: {aviso.message}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
