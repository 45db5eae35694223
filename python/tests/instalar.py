"""Installs the qvconsulta package as a user would, offline, and uses it.

usage: instalar.py PACKAGE_SOURCE WORK_FOLDER

In a fresh virtual environment that sees the system's packages (Debian's
setuptools and wheel), pip installs a copy of PACKAGE_SOURCE without build
isolation and without an index; then the environment's qvconsulta-compose
and examples/python/compose.py, with the environment's interpreter, print the
golden query of tests/golden/mensal.json, and the installed distribution has
the package's version. Environment: QVCONSULTA_LIB, QVCONSULTA_GOLDEN,
QVCONSULTA_EXEMPLOS.
"""
import os
import shutil
import subprocess
import sys


def rodar(comando, **kwargs):
    r = subprocess.run(comando, capture_output=True, **kwargs)
    if r.returncode != 0:
        sys.exit(f"{' '.join(comando)} exited with {r.returncode}:\n"
                 f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
    return r


def main(fonte, trabalho):
    golden = os.environ["QVCONSULTA_GOLDEN"]
    exemplos = os.environ["QVCONSULTA_EXEMPLOS"]
    shutil.rmtree(trabalho, ignore_errors=True)
    # A copy, since setuptools builds inside the source tree.
    copia = os.path.join(trabalho, "fonte")
    shutil.copytree(fonte, copia, ignore=shutil.ignore_patterns("__pycache__"))
    venv = os.path.join(trabalho, "venv")
    rodar([sys.executable, "-m", "venv", "--system-site-packages", venv])
    python = os.path.join(venv, "bin", "python")
    ambiente = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    ambiente["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    rodar([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
           "--no-cache-dir", copia], env=ambiente)

    falhas = []
    r = rodar([python, "-c", "import importlib.metadata, qvconsulta; "
               "print(importlib.metadata.version('qvconsulta'), qvconsulta.__version__, "
               "qvconsulta.__file__)"], env=ambiente, cwd=trabalho)
    distribuicao, pacote, arquivo = r.stdout.decode().split()
    if distribuicao != pacote:
        falhas.append(f"the installed distribution is {distribuicao}, the package {pacote}")
    if not arquivo.startswith(venv + os.sep):
        falhas.append(f"qvconsulta came from {arquivo}, not from the environment")

    mensal = os.path.join(golden, "mensal.json")
    with open(os.path.join(golden, "mensal.sql"), "rb") as f:
        esperado = f.read() + b"\n"
    for programa in ([os.path.join(venv, "bin", "qvconsulta-compose"), mensal],
                     [python, os.path.join(exemplos, "python", "compose.py"), mensal]):
        r = rodar(programa, env=ambiente, cwd=trabalho)
        if r.stdout != esperado:
            falhas.append(f"{' '.join(programa)} printed another query:\n{r.stdout!r}")
    if falhas:
        sys.exit("\n".join(falhas))
    print(f"installed qvconsulta {pacote} into {venv}; both programs print the golden query")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
