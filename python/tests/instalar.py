"""Installs the qvconsulta package as docs/installing.md says, and uses it.

usage: instalar.py PAGE PACKAGE_SOURCE WORK_FOLDER

Runs the commands of each of the page's install blocks (the sh blocks of
"## The Python package" that run pip) one by one, as written, each block in a
folder of WORK_FOLDER laid out as the repository for them: python/ a copy of
PACKAGE_SOURCE (setuptools builds inside the source tree), examples/ and the
libraries the block names linked to this repository's and this build's. The
last command must print the query of its parameter file as the package
composes it; then, in the environment the block made and with the variables
its last command sets, the installed distribution has the package's version
and examples/python/compose.py prints the same query. A block that sets no
QVCONSULTA_LIB must leave the package using a library inside its
environment: a wheel's. Environment: QVCONSULTA_LIB, QVCONSULTA_EXEMPLOS.
"""
from __future__ import annotations

import os
import re
import shlex
import shutil
import subprocess
import sys
from typing import Dict, List

# A library of the build, as the page names it.
BIBLIOTECA_NOMEADA = re.compile(r"build/\S*libqvconsulta_c\.so\S*")


def blocos_de_instalacao(pagina: str) -> List[List[str]]:
    """The commands of each of the page's install blocks."""
    with open(pagina, encoding="utf-8") as f:
        texto = f.read()
    secao = re.search(r"\n## The Python package\n(.*?)(?=\n## |\Z)", texto, re.S)
    if secao is None:
        sys.exit(f"{pagina} has no section \"## The Python package\"")
    blocos = [[linha for linha in bloco.splitlines()
               if linha.strip() and not linha.lstrip().startswith("#")]
              for bloco in re.findall(r"\n```sh\n(.*?)\n```\n", secao.group(1), re.S)
              if "pip install" in bloco]
    if not blocos:
        sys.exit(f"the section \"## The Python package\" of {pagina} has no sh block that runs pip")
    return blocos


def rodar(comando: List[str], env: Dict[str, str], cwd: str) -> subprocess.CompletedProcess[bytes]:
    r = subprocess.run(comando, capture_output=True, env=env, cwd=cwd)
    if r.returncode != 0:
        sys.exit(f"{' '.join(comando)} exited with {r.returncode}:\n"
                 f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
    return r


def instalar(comandos: List[str], fonte: str, trabalho: str) -> str:
    """Runs one block in `trabalho` and checks what it installed; returns what it did."""
    biblioteca = os.environ["QVCONSULTA_LIB"]
    exemplos = os.environ["QVCONSULTA_EXEMPLOS"]
    shutil.rmtree(trabalho, ignore_errors=True)
    os.makedirs(trabalho)
    shutil.copytree(fonte, os.path.join(trabalho, "python"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    os.symlink(exemplos, os.path.join(trabalho, "examples"))
    for nomeada in set(BIBLIOTECA_NOMEADA.findall("\n".join(comandos))):
        lugar = os.path.join(trabalho, nomeada)
        os.makedirs(os.path.dirname(lugar), exist_ok=True)
        os.symlink(biblioteca, lugar)
    ambiente_venv = re.search(r"-m venv (?:--\S+ )*(\S+)", "\n".join(comandos))
    if ambiente_venv is None:
        sys.exit(f"the block makes no virtual environment: {comandos}")
    venv = os.path.join(trabalho, ambiente_venv.group(1))

    # The library is the block's to name. No pip cache in the home folder and
    # no notice of a newer pip: neither changes what gets installed.
    ambiente = {k: v for k, v in os.environ.items()
                if k not in ("PYTHONPATH", "QVCONSULTA_LIB", "LD_LIBRARY_PATH")}
    ambiente.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
    for comando in comandos:
        r = rodar(["bash", "-c", comando], env=ambiente, cwd=trabalho)

    # The query of the last command's parameter file, composed by the package
    # from its source over the same library.
    palavras = shlex.split(comandos[-1])
    parametros = palavras[-1]
    import qvconsulta
    qvconsulta.load(biblioteca)
    esperado = (qvconsulta.compose(qvconsulta.read_parameters(os.path.join(trabalho, parametros)))
                + "\n").encode("utf-8", "surrogatepass")
    falhas = []
    if r.stdout != esperado:
        falhas.append(f"{comandos[-1]} printed another query:\n{r.stdout!r}")

    # The variables the last command sets, for the programs below.
    variaveis: Dict[str, str] = {}
    for palavra in palavras:
        if not re.match(r"[A-Z_]+=", palavra):
            break
        nome, valor = palavra.split("=", 1)
        variaveis[nome] = valor
    ambiente.update(variaveis)
    python = os.path.join(venv, "bin", "python")
    r = rodar([python, "-c", "import importlib.metadata, qvconsulta; "
               "print(importlib.metadata.version('qvconsulta'), qvconsulta.__version__, "
               "qvconsulta.__file__, qvconsulta.load())"], env=ambiente, cwd=trabalho)
    distribuicao, pacote, arquivo, carregada = r.stdout.decode().split()
    if distribuicao != pacote:
        falhas.append(f"the installed distribution is {distribuicao}, the package {pacote}")
    if not arquivo.startswith(venv + os.sep):
        falhas.append(f"qvconsulta came from {arquivo}, not from the environment")
    if "QVCONSULTA_LIB" not in variaveis and not carregada.startswith(venv + os.sep):
        falhas.append(f"the package loaded {carregada}, not a library inside the environment")
    programa = [python, os.path.join(exemplos, "python", "compose.py"), parametros]
    r = rodar(programa, env=ambiente, cwd=trabalho)
    if r.stdout != esperado:
        falhas.append(f"{' '.join(programa)} printed another query:\n{r.stdout!r}")
    if falhas:
        sys.exit("\n".join(falhas))
    return (f"{len(comandos)} commands installed qvconsulta {pacote} into {venv}, which loads "
            f"{carregada}; both programs print the query")


def main(pagina: str, fonte: str, trabalho: str) -> None:
    blocos = blocos_de_instalacao(pagina)
    for comando in (c for bloco in blocos for c in bloco):
        programa = shlex.split(comando)[0]
        if os.path.isabs(programa) and not os.path.exists(programa):
            print(f"SKIPPED: the page's install commands run {programa}, "
                  "which this machine does not have")
            return
    sys.path.insert(0, fonte)
    for k, bloco in enumerate(blocos, 1):
        print(f"block {k}: {instalar(bloco, fonte, os.path.join(trabalho, str(k)))}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
