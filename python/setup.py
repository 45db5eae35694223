"""The qvconsulta package's build; pyproject.toml holds its metadata.

A native library placed in qvconsulta/ (roda.py puts the C API library there)
goes into the wheel, which is then for this platform alone: tagged
py3-none-<platform>, since ctypes loads the library and no interpreter's ABI
is involved. Without one the wheel is pure and finds the library elsewhere.
"""
import glob
import os

from setuptools import Distribution, setup

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70.1: the wheel package's
    from wheel.bdist_wheel import bdist_wheel

PACOTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qvconsulta")
NATIVAS = sorted({os.path.basename(p) for padrao in ("*.so", "*.so.*", "*.dll")
                  for p in glob.glob(os.path.join(PACOTE, padrao))})


class DistribuicaoNativa(Distribution):
    # A library in the package makes the build a platform's: no longer pure.
    def has_ext_modules(self):
        return bool(NATIVAS)


class RodaDaPlataforma(bdist_wheel):
    def get_tag(self):
        python, abi, plataforma = super().get_tag()
        return ("py3", "none", plataforma) if NATIVAS else (python, abi, plataforma)


setup(package_data={"qvconsulta": ["py.typed", *NATIVAS]},
      distclass=DistribuicaoNativa, cmdclass={"bdist_wheel": RodaDaPlataforma})
