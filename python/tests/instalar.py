"""Installs the qvconsulta package as the README says, and uses it.

usage: instalar.py README PACKAGE_SOURCE WORK_FOLDER

Runs the commands of the README's install block (the sh block of "### From
Python" that runs pip) one by one, as written, in WORK_FOLDER laid out as the
repository for them: python/ a copy of PACKAGE_SOURCE (setuptools builds
inside the source tree), examples/ and the library the block names linked to
this repository's and this build's. The last command must print the query of
its parameter file as the package composes it; then, in the environment the
block made, the installed distribution has the package's version and
examples/python/compose.py prints the same query. Environment:
QVCONSULTA_LIB, QVCONSULTA_EXEMPLOS.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys


def bloco_de_instalacao(leiame):
    """The commands of the README's install block."""
    with open(leiame, encoding="utf-8") as f:
        texto = f.read()
    secao = re.search(r"\n### From Python\n(.*?)(?=\n##)", texto, re.S)
    if secao is None:
        sys.exit(f"{leiame} has no section \"### From Python\"")
    for bloco in re.findall(r"\n```sh\n(.*?)\n```\n", secao.group(1), re.S):
        if "pip install" in bloco:
            return [linha for linha in bloco.splitlines()
                    if linha.strip() and not linha.lstrip().startswith("#")]
    sys.exit(f"the section \"### From Python\" of {leiame} has no sh block that runs pip")


def rodar(comando, **kwargs):
    r = subprocess.run(comando, capture_output=True, **kwargs)
    if r.returncode != 0:
        mostrado = comando if isinstance(comando, str) else " ".join(comando)
        sys.exit(f"{mostrado} exited with {r.returncode}:\n"
                 f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
    return r


def main(leiame, fonte, trabalho):
    biblioteca = os.environ["QVCONSULTA_LIB"]
    exemplos = os.environ["QVCONSULTA_EXEMPLOS"]
    comandos = bloco_de_instalacao(leiame)
    for comando in comandos:
        programa = shlex.split(comando)[0]
        if os.path.isabs(programa) and not os.path.exists(programa):
            print(f"SKIPPED: the README's install commands run {programa}, "
                  "which this machine does not have")
            return

    shutil.rmtree(trabalho, ignore_errors=True)
    os.makedirs(trabalho)
    shutil.copytree(fonte, os.path.join(trabalho, "python"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    os.symlink(exemplos, os.path.join(trabalho, "examples"))
    nomeada = re.search(r"QVCONSULTA_LIB=(\S+)", comandos[-1])
    if nomeada is None or os.path.isabs(nomeada.group(1)):
        sys.exit(f"the block's last command names no library of the build: {comandos[-1]}")
    lugar = os.path.join(trabalho, nomeada.group(1))
    os.makedirs(os.path.dirname(lugar), exist_ok=True)
    os.symlink(biblioteca, lugar)

    # The block sets QVCONSULTA_LIB itself. No pip cache in the home folder
    # and no notice of a newer pip: neither changes what gets installed.
    ambiente = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "QVCONSULTA_LIB")}
    ambiente.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
    for comando in comandos:
        r = rodar(["bash", "-c", comando], env=ambiente, cwd=trabalho)

    # The query of the last command's parameter file, composed by the package
    # from its source over the same library.
    sys.path.insert(0, fonte)
    import qvconsulta
    qvconsulta.load(biblioteca)
    parametros = shlex.split(comandos[-1])[-1]
    esperado = (qvconsulta.compose(qvconsulta.read_parameters(os.path.join(trabalho, parametros)))
                + "\n").encode("utf-8", "surrogatepass")
    falhas = []
    if r.stdout != esperado:
        falhas.append(f"{comandos[-1]} printed another query:\n{r.stdout!r}")

    venv = os.path.join(trabalho, "venv")
    python = os.path.join(venv, "bin", "python")
    ambiente["QVCONSULTA_LIB"] = biblioteca
    r = rodar([python, "-c", "import importlib.metadata, qvconsulta; "
               "print(importlib.metadata.version('qvconsulta'), qvconsulta.__version__, "
               "qvconsulta.__file__)"], env=ambiente, cwd=trabalho)
    distribuicao, pacote, arquivo = r.stdout.decode().split()
    if distribuicao != pacote:
        falhas.append(f"the installed distribution is {distribuicao}, the package {pacote}")
    if not arquivo.startswith(venv + os.sep):
        falhas.append(f"qvconsulta came from {arquivo}, not from the environment")
    programa = [python, os.path.join(exemplos, "python", "compose.py"), parametros]
    r = rodar(programa, env=ambiente, cwd=trabalho)
    if r.stdout != esperado:
        falhas.append(f"{' '.join(programa)} printed another query:\n{r.stdout!r}")
    if falhas:
        sys.exit("\n".join(falhas))
    print(f"the README's {len(comandos)} commands installed qvconsulta {pacote} into {venv}; "
          "both programs print the query")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
