#!/usr/bin/env python3
"""Composes the executive general query of a JSON parameter file with the
qvconsulta Python package (python/ in this repository).

usage: compose.py [PARAMETERS]

PARAMETERS is a JSON parameter file in UTF-8 (standard input when missing).
Prints the query on standard output and the diagnosis' warnings, if any, on
standard error. The package finds the C API library by itself once it is
installed (the Debian package), or where QVCONSULTA_LIB says.
"""
import sys
from typing import List

try:
    import qvconsulta
except ImportError:
    sys.exit("compose.py: the qvconsulta package is missing: install it "
             "(pip install ./python) or run with PYTHONPATH=python")


def main(argv: List[str]) -> int:
    if len(argv) > 2:
        sys.stderr.write(__doc__)
        return 2
    nome = argv[1] if len(argv) == 2 else "-"
    try:
        texto = qvconsulta.read_parameters(sys.stdin.buffer if nome == "-" else nome)
    except OSError as e:
        print(f"compose.py: cannot read '{nome}': {e.strerror or e}", file=sys.stderr)
        return 2
    except qvconsulta.InvalidTextError as e:
        print(f"compose.py: {e}", file=sys.stderr)
        return 2

    try:
        sql = qvconsulta.compose(texto)
        diagnostico = qvconsulta.diagnose(texto)
    except (qvconsulta.Error, MemoryError) as e:
        print(f"compose.py: {e}", file=sys.stderr)
        return 1
    try:
        print(sql, flush=True)
    except OSError as e:
        print(f"compose.py: cannot write the query: {e.strerror or e}", file=sys.stderr)
        return 1
    for aviso in diagnostico.warnings:
        if aviso.severity == "warning":
            print(f"warning: {aviso.message}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
