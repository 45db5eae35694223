"""Builds the qvconsulta wheel for this platform, with the C API library inside.

usage: /usr/bin/python3 python/roda.py LIBRARY FOLDER

LIBRARY is a built C API library (build/release/capi/libqvconsulta_c.so).
The wheel, qvconsulta-<version>-py3-none-<platform>.whl, goes into FOLDER
(made when missing; a wheel of the same name there is replaced) and its path
is printed. It installs into any virtual environment of this platform and
needs no library installed: the package finds its own beside it. Offline,
with the setuptools and wheel of the interpreter that runs this (on Debian,
/usr/bin/python3 with python3-setuptools and python3-wheel). The library must
be one the package loads: it is loaded once, from its place in the package,
before the wheel is built.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from typing import List

FONTE = os.path.dirname(os.path.abspath(__file__))


def construir(biblioteca: str, destino: str) -> str:
    """Builds the wheel with `biblioteca` inside into `destino`; returns its path."""
    with tempfile.TemporaryDirectory() as pasta:
        # setuptools builds inside the tree it is given: a copy, so that the
        # source stays clean and holds no library.
        arvore = os.path.join(pasta, "python")
        shutil.copytree(FONTE, arvore, ignore=shutil.ignore_patterns(
            "tests", "__pycache__", "build", "dist", "*.egg-info", "*.so", "*.so.*", "*.dll"))
        sys.path.insert(0, arvore)
        import qvconsulta
        dentro = os.path.join(arvore, "qvconsulta", qvconsulta._ARQUIVOS[0])
        shutil.copyfile(biblioteca, dentro)
        qvconsulta.load(dentro)

        rodas = os.path.join(pasta, "dist")
        ambiente = dict(os.environ, PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
        r = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation",
                            "--no-index", "--no-deps", "--wheel-dir", rodas, arvore],
                           capture_output=True, text=True, env=ambiente)
        feitas = os.listdir(rodas) if os.path.isdir(rodas) else []
        if r.returncode != 0 or len(feitas) != 1:
            raise RuntimeError(f"pip wheel exited with {r.returncode}, leaving {feitas}:\n"
                               f"{r.stdout}{r.stderr}")
        os.makedirs(destino, exist_ok=True)
        roda = os.path.join(destino, feitas[0])
        shutil.move(os.path.join(rodas, feitas[0]), roda)
        return roda


def main(argv: List[str]) -> int:
    if len(argv) != 3:
        sys.stderr.write(__doc__ or "")
        return 2
    if not os.path.isfile(argv[1]):
        print(f"roda.py: {argv[1]}: no such file", file=sys.stderr)
        return 1
    try:
        print(construir(argv[1], argv[2]))
    except (OSError, RuntimeError) as e:
        print(f"roda.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
