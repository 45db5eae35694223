"""qvconsulta-compose: the query of a JSON parameter file, through the
qvconsulta package.

Prints the query on standard output and the diagnosis' warnings and notes,
if any, on standard error. Exit status 0; 2 when the input cannot be read or
is not UTF-8, or on a usage error; 1 when the library cannot be loaded or
fails.
"""
import argparse
import sys

import qvconsulta


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="qvconsulta-compose",
        description="Composes the executive general query of a JSON parameter file (UTF-8).")
    parser.add_argument("file", nargs="?", default="-",
                        help="the parameter file; standard input when missing or -")
    parser.add_argument("--library", metavar="PATH",
                        help="the C API library to load (default: QVCONSULTA_LIB, then the "
                             "installed one)")
    args = parser.parse_args(argv)
    nome = args.file

    def falha(mensagem, estado):
        print(f"{parser.prog}: {mensagem}", file=sys.stderr)
        return estado

    try:
        texto = qvconsulta.read_parameters(sys.stdin.buffer if nome == "-" else nome)
    except OSError as e:
        return falha(f"cannot read '{nome}': {e.strerror or e}", 2)
    except qvconsulta.InvalidTextError as e:
        return falha(str(e), 2)
    try:
        if args.library is not None:
            qvconsulta.load(args.library)
        sql = qvconsulta.compose(texto)
        avisos = qvconsulta.diagnose(texto)["warnings"]
    except (qvconsulta.Error, MemoryError) as e:
        return falha(str(e), 1)
    try:
        sys.stdout.write(sql + "\n")
        sys.stdout.flush()
    except OSError as e:
        return falha(f"cannot write the query: {e.strerror or e}", 1)
    for aviso in avisos:
        print(f"{aviso['severity']}: {aviso['message']}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
