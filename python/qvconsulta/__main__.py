"""qvconsulta-compose: the query of a JSON parameter file, through the
qvconsulta package.

Prints the query on standard output and, on standard error, what `qvconsulta`
says beside it (where a NUL ends the text the library reads, where the
mapping stopped or that the text holds no object), then the diagnosis'
warnings and notes, if any. Exit status 0; 2 when the input cannot be read or
is not UTF-8, or on a usage error; 1 when the library cannot be loaded or
fails.
"""
import argparse
import sys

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


def linhas_do_mapeamento(texto, diagnostico):
    """The lines qvconsulta writes beside the query of `texto` (a str), whose
    diagnosis is `diagnostico`: where a NUL ends the text the library reads,
    then where the mapping stopped or that the text holds no object."""
    linhas = []
    nul = texto.find("\0")
    if nul >= 0:
        byte = len(texto[:nul].encode("utf-8", "surrogatepass"))
        linhas.append(f"the text ends at a NUL at byte {byte}: what follows is not read")
    parada = diagnostico["stop"]
    if diagnostico["root"] != "object":
        linhas.append(f"the text is {_RAIZES[diagnostico['root']]}: every field keeps its default")
    elif parada is not None:
        campos = len(diagnostico["fields"])
        posicao = parada["position"]
        linhas.append(f"the mapping stopped at field {posicao} of {campos}, {parada['field']}: "
                      f"it and the {campos - posicao} fields after it keep their defaults")
    return linhas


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
        diagnostico = qvconsulta.diagnose(texto)
    except (qvconsulta.Error, MemoryError) as e:
        return falha(str(e), 1)
    try:
        sys.stdout.write(sql + "\n")
        sys.stdout.flush()
    except OSError as e:
        return falha(f"cannot write the query: {e.strerror or e}", 1)
    for linha in linhas_do_mapeamento(texto, diagnostico):
        print(f"{parser.prog}: {linha}", file=sys.stderr)
    for aviso in diagnostico["warnings"]:
        print(f"{aviso['severity']}: {aviso['message']}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
