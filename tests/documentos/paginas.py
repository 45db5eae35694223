"""Checks the Markdown pages of the repository.

usage: paginas.py ligacoes PAGE...
       paginas.py exemplos TOOL SOURCE PAGE...

ligacoes: every relative link and image of the pages names a file or folder
that exists, and a link's #anchor a heading of the page it names, as GitHub
makes anchors from headings. exemplos: every fenced block that starts with a
command line (`$ qvconsulta ...`) holds what each of its commands prints
(standard output and standard error together), run by bash from SOURCE with
TOOL as `qvconsulta`; a line `...` stands for any run of lines. With QVCONSULTA_ABENCOAR
set in the environment, exemplos writes what the commands print into the
blocks instead, keeping each `...` where it stands, and fails only where it
cannot tell which lines a `...` stands for.
"""
from __future__ import annotations

import difflib
import os
import re
import subprocess
import sys
import unicodedata
import urllib.parse
from typing import Dict, Iterator, List, NamedTuple, Optional, Tuple

CERCA = re.compile(r"^ {0,3}(`{3,}|~{3,})")
TITULO = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$")
CODIGO = re.compile(r"(`+)(.+?)\1")
LIGACAO = re.compile(r"\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCIA = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+\"[^\"]*\")?\s*$")
ESQUEMA = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


class Linha(NamedTuple):
    numero: int
    texto: str
    no_bloco: bool  # inside a fenced block, fences included


def Linhas(texto: str) -> Iterator[Linha]:
    """The page's lines, each saying whether it belongs to a fenced block."""
    cerca: Optional[str] = None
    for numero, linha in enumerate(texto.split("\n"), 1):
        m = CERCA.match(linha)
        if cerca is None:
            if m:
                cerca = m.group(1)
                yield Linha(numero, linha, True)
                continue
            yield Linha(numero, linha, False)
        else:
            yield Linha(numero, linha, True)
            if m and m.group(1)[0] == cerca[0] and len(m.group(1)) >= len(cerca) \
                    and linha.strip() == m.group(1):
                cerca = None


def Ancora(titulo: str) -> str:
    """The anchor GitHub gives a heading: its text as shown (code spans and
    emphasis marks off, a link's text kept), in lower case, without
    punctuation but `-` and `_`, each blank a `-`."""
    texto = CODIGO.sub(lambda m: m.group(2).strip(), titulo)
    texto = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", texto)
    texto = re.sub(r"(\*+|(?<![A-Za-z0-9])_+|_+(?![A-Za-z0-9]))", "", texto)
    ancora = []
    for c in texto.strip().lower():
        if c == " ":
            ancora.append("-")
        elif c in "-_" or c.isalnum() or unicodedata.category(c).startswith("M"):
            ancora.append(c)
    return "".join(ancora)


def Ancoras(texto: str) -> List[str]:
    """The anchors of a page's headings, in order; a repeated one takes -1,
    -2, ... as GitHub numbers them."""
    vistas: Dict[str, int] = {}
    ancoras = []
    for linha in Linhas(texto):
        m = TITULO.match(linha.texto)
        if linha.no_bloco or not m:
            continue
        base = Ancora(m.group(2))
        n = vistas.get(base, 0)
        vistas[base] = n + 1
        ancoras.append(base if n == 0 else f"{base}-{n}")
    return ancoras


def Ligacoes(texto: str) -> Iterator[Tuple[int, str]]:
    """(line, target) of each link and image outside code."""
    for linha in Linhas(texto):
        if linha.no_bloco:
            continue
        sem_codigo = CODIGO.sub(lambda m: " " * len(m.group(0)), linha.texto)
        m = REFERENCIA.match(sem_codigo)
        if m:
            yield linha.numero, m.group(1)
            continue
        for m in LIGACAO.finditer(sem_codigo):
            yield linha.numero, m.group(1)


def ConferirLigacoes(paginas: List[str]) -> Tuple[List[str], int]:
    """What is wrong with the pages' relative links, and how many there are."""
    falhas = []
    vistas = 0
    ancoras: Dict[str, List[str]] = {}

    def AncorasDe(caminho: str) -> List[str]:
        if caminho not in ancoras:
            with open(caminho, encoding="utf-8") as f:
                ancoras[caminho] = Ancoras(f.read())
        return ancoras[caminho]

    for pagina in paginas:
        with open(pagina, encoding="utf-8") as f:
            texto = f.read()
        for numero, alvo in Ligacoes(texto):
            if not alvo or ESQUEMA.match(alvo) or alvo.startswith("//"):
                continue
            vistas += 1
            caminho, _, ancora = alvo.partition("#")
            caminho = urllib.parse.unquote(caminho)
            destino = (os.path.normpath(os.path.join(os.path.dirname(pagina), caminho))
                       if caminho else pagina)
            onde = f"{pagina}:{numero}: {alvo}"
            if caminho.startswith("/"):
                falhas.append(f"{onde}: an absolute path, which no copy of the pages keeps")
            elif not os.path.exists(destino):
                falhas.append(f"{onde}: {destino} does not exist")
            elif ancora and destino.endswith(".md"):
                if urllib.parse.unquote(ancora) not in AncorasDe(destino):
                    falhas.append(f"{onde}: {destino} has no heading whose anchor is #{ancora}")
            elif ancora and not os.path.isfile(destino):
                falhas.append(f"{onde}: a folder has no anchors")
    return falhas, vistas


class Exemplo(NamedTuple):
    numero: int          # the command's line, from 1
    comando: str
    linhas: List[str]    # the block's lines after it, up to the next command
                         # or the fence: lines numero to numero + len(linhas) - 1
                         # counted from 0


def Exemplos(texto: str) -> List[Exemplo]:
    """The commands of the blocks that start with a command line, with what
    the block says each prints."""
    exemplos = []
    bloco: List[Linha] = []
    for linha in Linhas(texto):
        if not linha.no_bloco:
            continue
        bloco.append(linha)
        if len(bloco) == 1 or not CERCA.match(linha.texto):
            continue
        corpo, bloco = bloco[1:-1], []
        if not corpo or not corpo[0].texto.startswith("$ "):
            continue
        comandos = [i for i, l in enumerate(corpo) if l.texto.startswith("$ ")] + [len(corpo)]
        for i, j in zip(comandos, comandos[1:]):
            exemplos.append(Exemplo(corpo[i].numero, corpo[i].texto[2:],
                                    [l.texto for l in corpo[i + 1:j]]))
    return exemplos


def Casa(esperado: List[str], obtido: List[str]) -> bool:
    """Whether the lines are the output, a `...` standing for any run of lines."""
    padrao = "".join("(?:.*\n)*?" if l == "..." else re.escape(l + "\n") for l in esperado)
    return re.fullmatch(padrao, "".join(l + "\n" for l in obtido)) is not None


def Abencoar(esperado: List[str], obtido: List[str]) -> Optional[List[str]]:
    """The block's lines rewritten from the output, each `...` kept where the
    output lines it stood for are; None where that cannot be told."""
    novo: List[str] = []
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, esperado, obtido,
                                                      autojunk=False).get_opcodes():
        velhas = esperado[i1:i2]
        if op == "equal":
            novo += velhas
        elif "..." not in velhas:
            # Lines the output gained after a `...` are its; others are new.
            if not (op == "insert" and novo and novo[-1] == "..."):
                novo += obtido[j1:j2]
        elif velhas.count("...") == 1:
            # The lines beside the ellipsis changed: they are the first and
            # the last of the output's lines here, the ellipsis the rest.
            antes = velhas.index("...")
            depois = len(velhas) - antes - 1
            novas = obtido[j1:j2]
            if antes + depois > len(novas):
                return None
            novo += novas[:antes] + ["..."] + novas[len(novas) - depois:]
        else:
            return None
    return novo if Casa(novo, obtido) else None


def ConferirExemplos(ferramenta: str, fonte: str, paginas: List[str],
                     abencoar: bool) -> Tuple[List[str], int]:
    """What differs between the pages' examples and the tool, and how many there are."""
    falhas = []
    vistos = 0
    ambiente = dict(os.environ, PATH=os.path.dirname(os.path.abspath(ferramenta)) + os.pathsep
                    + os.environ.get("PATH", ""), NO_COLOR="1")
    for pagina in paginas:
        with open(pagina, encoding="utf-8") as f:
            texto = f.read()
        linhas = texto.split("\n")
        trocas = []
        for e in Exemplos(texto):
            vistos += 1
            r = subprocess.run(["bash", "-c", e.comando], cwd=fonte, env=ambiente,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
            saida = r.stdout.decode("utf-8", "replace").split("\n")
            if saida and saida[-1] == "":
                saida.pop()
            if Casa(e.linhas, saida):
                continue
            novo = Abencoar(e.linhas, saida)
            if abencoar and novo is not None:
                trocas.append((e.numero, e.numero + len(e.linhas), novo))
                continue
            # The difference with the block as blessing would write it, its
            # ellipses kept, reads better than with the whole output.
            diferenca = "\n".join(difflib.unified_diff(e.linhas, saida if novo is None else novo,
                                                       "the page", "the tool", lineterm=""))
            falhas.append(f"{pagina}:{e.numero}: $ {e.comando} prints, unlike the page:\n"
                          f"{diferenca}")
        for inicio, fim, novo in reversed(trocas):
            linhas[inicio:fim] = novo
        if trocas:
            with open(pagina, "w", encoding="utf-8") as f:
                f.write("\n".join(linhas))
    return falhas, vistos


def main(argumentos: List[str]) -> int:
    if len(argumentos) >= 2 and argumentos[0] == "ligacoes":
        falhas, vistas = ConferirLigacoes(argumentos[1:])
        nada = "no relative link in the pages" if vistas == 0 else None
        print(f"{vistas} relative links in {len(argumentos) - 1} pages")
    elif len(argumentos) >= 4 and argumentos[0] == "exemplos":
        falhas, vistas = ConferirExemplos(argumentos[1], argumentos[2], argumentos[3:],
                                          "QVCONSULTA_ABENCOAR" in os.environ)
        nada = "no example `$ qvconsulta ...` in the pages" if vistas == 0 else None
        print(f"{vistas} examples in {len(argumentos) - 3} pages")
    else:
        sys.exit(__doc__)
    for falha in falhas + ([nada] if nada else []):
        print(falha, file=sys.stderr)
    return 1 if falhas or nada else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
