"""The wheel roda.py builds, installed into a fresh virtual environment.

usage: testar_roda.py WORK_FOLDER

Builds the wheel with this build's library inside, checks what it holds (the
library as built, py.typed, the README as its description, the licence,
its platform tag), installs it into a new environment of this interpreter
without the system's packages, and there, with no library named or on the
loader's path: qvconsulta-compose --version names the library inside the
environment; every parameter file of the repository composes as the
command-line tool composes it, with the same lines beside the query; and
mypy sees the installed package's types. Environment: QVCONSULTA_LIB,
QVCONSULTA_GOLDEN, QVCONSULTA_EXEMPLOS; QVCONSULTA_FERRAMENTA (the tool) and
QVCONSULTA_MYPY (Debian's mypy) when the build has them.
"""
from __future__ import annotations

import email.parser
import glob
import os
import subprocess
import sys
import sysconfig
import zipfile
from typing import Dict, List, Optional

PYTHON = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, PYTHON)
import qvconsulta  # noqa: E402  (the source's, for its version and file names)


def rodar(comando: List[str], env: Optional[Dict[str, str]] = None,
          cwd: Optional[str] = None) -> subprocess.CompletedProcess[bytes]:
    return subprocess.run(comando, capture_output=True, env=env, cwd=cwd)


def exigir(r: subprocess.CompletedProcess[bytes]) -> subprocess.CompletedProcess[bytes]:
    if r.returncode != 0:
        sys.exit(f"{' '.join(map(str, r.args))} exited with {r.returncode}:\n"
                 f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
    return r


def ler_bytes(caminho: str) -> bytes:
    with open(caminho, "rb") as f:
        return f.read()


def conteudo(roda: str, biblioteca: str) -> List[str]:
    """What is wrong with the wheel's files and metadata."""
    falhas = []
    versao = qvconsulta.__version__
    plataforma = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    nome = f"qvconsulta-{versao}-py3-none-{plataforma}.whl"
    if os.path.basename(roda) != nome:
        falhas.append(f"the wheel is {os.path.basename(roda)}, not {nome}")
    informacao = f"qvconsulta-{versao}.dist-info"
    with zipfile.ZipFile(roda) as z:
        nomes = set(z.namelist())
        dentro = f"qvconsulta/{qvconsulta._ARQUIVOS[0]}"
        esperados = {dentro, "qvconsulta/py.typed", "qvconsulta/__init__.py",
                     f"{informacao}/LICENSE", f"{informacao}/METADATA", f"{informacao}/WHEEL"}
        if esperados - nomes:
            return falhas + [f"the wheel lacks {sorted(esperados - nomes)}; it holds "
                             f"{sorted(nomes)}"]
        if z.read(dentro) != ler_bytes(biblioteca):
            falhas.append(f"the wheel's {dentro} is not {biblioteca}")
        if z.read(f"{informacao}/LICENSE") != ler_bytes(os.path.join(PYTHON, "LICENSE")):
            falhas.append("the wheel's licence is not the repository's LICENSE")
        metadados = email.parser.Parser().parsestr(z.read(f"{informacao}/METADATA").decode())
        roda_meta = email.parser.Parser().parsestr(z.read(f"{informacao}/WHEEL").decode())
    with open(os.path.join(PYTHON, "README.md"), encoding="utf-8") as f:
        if metadados.get_payload() != f.read():
            falhas.append("the wheel's description is not python/README.md")
    esperado = {"Version": versao, "License": "MIT", "Requires-Python": ">=3.9",
                "Description-Content-Type": "text/markdown"}
    for campo, valor in esperado.items():
        if metadados[campo] != valor:
            falhas.append(f"the wheel's {campo} is {metadados[campo]!r}, not {valor!r}")
    classificadores = metadados.get_all("Classifier") or []
    for c in ("License :: OSI Approved :: MIT License", "Typing :: Typed"):
        if c not in classificadores:
            falhas.append(f"the wheel has no classifier {c!r}: {classificadores}")
    if roda_meta["Root-Is-Purelib"] != "false":
        falhas.append("the wheel says it is pure")
    return falhas


def linhas_da_ferramenta(erro: bytes) -> List[str]:
    """The lines the tool writes beside the query, as qvconsulta-compose says them."""
    return [l.replace("qvconsulta: ", "qvconsulta-compose: ", 1).removesuffix(" (see --explain)")
            for l in erro.decode().splitlines()]


def main(trabalho: str) -> None:
    biblioteca = os.environ["QVCONSULTA_LIB"]
    ferramenta = os.environ.get("QVCONSULTA_FERRAMENTA")
    mypy = os.environ.get("QVCONSULTA_MYPY")
    golden = os.environ["QVCONSULTA_GOLDEN"]
    textos = sorted(glob.glob(os.path.join(golden, "*.json"))
                    + glob.glob(os.path.join(os.environ["QVCONSULTA_EXEMPLOS"], "*.json")))
    if not textos:
        sys.exit("no parameter file to compose")
    ambiente = {k: v for k, v in os.environ.items()
                if k not in ("PYTHONPATH", "QVCONSULTA_LIB", "LD_LIBRARY_PATH", "LD_PRELOAD")}
    ambiente.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")

    r = exigir(rodar([sys.executable, os.path.join(PYTHON, "roda.py"), biblioteca,
                      os.path.join(trabalho, "dist")], env=ambiente))
    roda = r.stdout.decode().strip()
    falhas = conteudo(roda, biblioteca)

    venv = os.path.join(trabalho, "venv")
    exigir(rodar([sys.executable, "-m", "venv", "--clear", venv], env=ambiente))
    exigir(rodar([os.path.join(venv, "bin", "pip"), "install", "--no-index", "--no-deps", roda],
                 env=ambiente))
    compor = os.path.join(venv, "bin", "qvconsulta-compose")

    linhas = exigir(rodar([compor, "--version"], env=ambiente, cwd=trabalho)).stdout
    versao = linhas.decode().splitlines()
    dentro = os.path.join("qvconsulta", qvconsulta._ARQUIVOS[0])
    if (len(versao) != 2 or versao[0] != f"qvconsulta-compose {qvconsulta.__version__}"
            or not versao[1].startswith(f"library: QvConsulta {qvconsulta.__version__}, {venv}")
            or not versao[1].endswith(os.sep + dentro)):
        falhas.append(f"qvconsulta-compose --version printed {versao}, not the library in {venv}")

    for texto in textos:
        obtido = rodar([compor, texto], env=ambiente)
        if obtido.returncode != 0:
            falhas.append(f"qvconsulta-compose {texto} exited with {obtido.returncode}: "
                          f"{obtido.stderr.decode(errors='replace')}")
            continue
        if ferramenta is not None:
            c = exigir(rodar([ferramenta, texto], env=ambiente))
            esperado, linhas_esperadas = c.stdout, linhas_da_ferramenta(c.stderr)
        else:
            if not texto.startswith(golden + os.sep):
                continue
            esperado, linhas_esperadas = ler_bytes(texto[:-5] + ".sql") + b"\n", None
        if obtido.stdout != esperado:
            falhas.append(f"qvconsulta-compose {texto} printed another query than the tool")
        linhas_obtidas = [l for l in obtido.stderr.decode().splitlines()
                          if l.startswith("qvconsulta-compose: ")]
        if linhas_esperadas is not None and linhas_obtidas != linhas_esperadas:
            falhas.append(f"qvconsulta-compose {texto} said {linhas_obtidas}, the tool "
                          f"{linhas_esperadas}")

    tipos = "(not checked: the build found no mypy)"
    if mypy is not None:
        # One wrong assignment: mypy finds it only if it reads the installed
        # package's types (without py.typed it would not look at them).
        programa = os.path.join(trabalho, "usa.py")
        with open(programa, "w", encoding="utf-8") as f:
            f.write("import qvconsulta\n"
                    "d: qvconsulta.Diagnosis = qvconsulta.diagnose(qvconsulta.Parameters())\n"
                    "n: int = qvconsulta.compose(d.parameters)\n")
        r = rodar([mypy, "--strict", "--no-error-summary", "--python-executable",
                   os.path.join(venv, "bin", "python"), "--cache-dir",
                   os.path.join(trabalho, "mypy"), programa], env=ambiente, cwd=trabalho)
        esperada = ('usa.py:3: error: Incompatible types in assignment (expression has type '
                    '"str", variable has type "int")  [assignment]')
        if r.stdout.decode().splitlines() != [esperada]:
            falhas.append(f"mypy over a program that uses the installed package said:\n"
                          f"{r.stdout.decode()}{r.stderr.decode()}")
        tipos = "mypy reads its types"

    if falhas:
        sys.exit("\n".join(falhas))
    print(f"{os.path.basename(roda)} installed into {venv}: it loads its own library, composes "
          f"{len(textos)} parameter files as the tool does, and {tipos}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
