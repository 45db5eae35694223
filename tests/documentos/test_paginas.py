"""The checks of paginas.py on pages made for them."""
from __future__ import annotations

import os
import tempfile
import unittest

import paginas


class Ancoras(unittest.TestCase):
    def test_anchors_are_githubs(self) -> None:
        casos = [
            ("In C++", "in-c"),
            ("`--explain --html`", "--explain---html"),
            ("`run`: the report on a database", "run-the-report-on-a-database"),
            ("The result's block", "the-results-block"),
            ("5. Separa_Val_Industrializacao", "5-separa_val_industrializacao"),
            ("From a C or C++ build: the CMake package", "from-a-c-or-c-build-the-cmake-package"),
            ("**Bold** and _emphasis_", "bold-and-emphasis"),
            ("A [link](x.md) in it", "a-link-in-it"),
            ("Ação, é", "ação-é"),
        ]
        for titulo, ancora in casos:
            with self.subTest(titulo=titulo):
                self.assertEqual(paginas.Ancora(titulo), ancora)

    def test_a_repeated_heading_is_numbered_and_code_is_no_heading(self) -> None:
        texto = "# A\n## B\n```sh\n# not a heading\n```\n### B\n## B ##\n"
        self.assertEqual(paginas.Ancoras(texto), ["a", "b", "b-1", "b-2"])


class Ligacoes(unittest.TestCase):
    def setUp(self) -> None:
        self.pasta = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.pasta.name, "docs"))
        self.escrever("docs/b.md", "# B\n## The `x`: part\n")
        self.escrever("docs/f.png", "")

    def tearDown(self) -> None:
        self.pasta.cleanup()

    def escrever(self, nome: str, texto: str) -> str:
        caminho = os.path.join(self.pasta.name, nome)
        with open(caminho, "w", encoding="utf-8") as f:
            f.write(texto)
        return caminho

    def test_only_links_outside_code_count(self) -> None:
        texto = ("[a](a.md) `[no](no.md)` ![f](f.png \"title\")\n"
                 "```\n[no](no.md)\n```\n[r]: r.md\n<https://x.org> [w](https://x.org)\n")
        self.assertEqual(list(paginas.Ligacoes(texto)),
                         [(1, "a.md"), (1, "f.png"), (5, "r.md"), (6, "https://x.org")])

    def test_each_broken_link_is_named_with_its_line(self) -> None:
        pagina = self.escrever("README.md", "\n".join([
            "# Top",
            "[ok](docs/b.md) [ok](docs/b.md#the-x-part) [ok](#top) ![ok](docs/f.png) [ok](docs/)",
            "[external](https://example.org/missing.md)",
            "[gone](docs/c.md)",
            "[no heading](docs/b.md#the-x)",
            "[no heading here](#bottom)",
            "[folder](docs/#x)",
            "[absolute](/etc/passwd)",
        ]))
        falhas, vistas = paginas.ConferirLigacoes([pagina])
        self.assertEqual(vistas, 10)
        d = os.path.join(self.pasta.name, "docs")
        self.assertEqual(falhas, [
            f"{pagina}:4: docs/c.md: {d}/c.md does not exist",
            f"{pagina}:5: docs/b.md#the-x: {d}/b.md has no heading whose anchor is #the-x",
            f"{pagina}:6: #bottom: {pagina} has no heading whose anchor is #bottom",
            f"{pagina}:7: docs/#x: a folder has no anchors",
            f"{pagina}:8: /etc/passwd: an absolute path, which no copy of the pages keeps",
        ])


class Exemplos(unittest.TestCase):
    def test_the_commands_of_blocks_that_start_with_one(self) -> None:
        texto = ("```\n$ qvconsulta a\nx\n...\n$ qvconsulta b\n```\n"
                 "```sh\nqvconsulta c\n```\n```\n$ printf 'y'\ny\n```\n")
        self.assertEqual(paginas.Exemplos(texto), [
            paginas.Exemplo(2, "qvconsulta a", ["x", "..."]),
            paginas.Exemplo(5, "qvconsulta b", []),
            paginas.Exemplo(11, "printf 'y'", ["y"]),
        ])

    def test_an_ellipsis_stands_for_any_run_of_lines(self) -> None:
        casos = [
            (["a", "...", "d"], ["a", "b", "c", "d"], True),
            (["a", "...", "d"], ["a", "d"], True),
            (["...", "c"], ["a", "b", "c"], True),
            (["a", "..."], ["a"], True),
            (["a", "d"], ["a", "b", "d"], False),
            (["a", "...", "d"], ["a", "b", "d", "e"], False),
            (["a.*"], ["ab"], False),
        ]
        for esperado, obtido, casa in casos:
            with self.subTest(esperado=esperado, obtido=obtido):
                self.assertEqual(paginas.Casa(esperado, obtido), casa)

    def test_blessing_keeps_each_ellipsis_over_the_lines_it_stood_for(self) -> None:
        casos = [
            # A line changed; a line added outside the ellipses; lines gone.
            (["a", "...", "x 23", "y"], ["a", "b", "x 24", "y"], ["a", "...", "x 24", "y"]),
            (["a", "b", "...", "z"], ["a", "new", "b", "c", "z"], ["a", "new", "b", "...", "z"]),
            (["a", "old", "b", "...", "z"], ["a", "b", "c", "z"], ["a", "b", "...", "z"]),
            # What stood under the ellipsis grew: the ellipsis still covers it.
            (["a", "...", "z"], ["a", "b", "c", "d", "z"], ["a", "...", "z"]),
            # Two ellipses that the changed lines fall between: no telling.
            (["a", "...", "m", "...", "z"], ["a", "b", "n", "c", "y"], None),
        ]
        for esperado, obtido, novo in casos:
            with self.subTest(esperado=esperado):
                self.assertEqual(paginas.Abencoar(esperado, obtido), novo)


if __name__ == "__main__":
    unittest.main()
