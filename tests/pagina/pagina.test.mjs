// The page of qvconsulta --explain --html in a real browser: the machine's
// Chromium, driven by playwright-core, which fetches no browser of its own.
//
//   node pagina.test.mjs MODULES TOOL CHROMIUM OUTDIR TEXT...
//
// MODULES is the folder whose node_modules holds playwright-core; each TEXT
// is a parameter file; OUTDIR receives the pages, a text of hostile names
// and values made here, and a screenshot of the first text's page. For each
// page:
//  - it loads from the disk with no console error, no dialog and no request
//    but for the file itself, with its script and without;
//  - the text of #sql is what --pretty prints for the same text;
//  - the spans of each field (--explain --json) are its elements
//    data-field="..." in #sql, in number and in content, and each branch of
//    the query is a box data-branch="<routine>", in order;
//  - pointing at a field's row lights up its spans and its member, and
//    pointing at one of its spans lights up its row and nothing of another
//    field;
//  - a text that writes markup in names and values shows it as text: the
//    page holds none of its elements, and #texto reads as the file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [modulos, ferramenta, navegador, saida, ...textos] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modulos, "package.json"))("playwright-core");

function qvconsulta(...args) {
  return execFileSync(ferramenta, args,
                      { encoding: "utf8", maxBuffer: 1 << 28, stdio: ["ignore", "pipe", "pipe"] });
}

const semBrancos = (s) => s.replace(/[ \t\n\r\f\v]/g, "");

// Names and values that would be markup, a script or a request if the page
// wrote them as they are.
const hostil = path.join(saida, "hostil.json");
writeFileSync(hostil, `{
  "ConsiderarRevenda": 0, "EmpresaPadrao": 1, "RevendaPadrao": 1, "VendasInternas": false,
  "Separa_Val_Industrializacao": false, "nf_honda": false, "Nao_Subtrair_Franquia": false,
  "SomarPCC_Servicos": false, "VendaDireta": false, "OutrosServicos": false,
  "OutrosServicosDevolucao": false,
  "EmpresaRevenda": "1.2,<b>3</b>.4",
  "Transacoes": "21' --></pre></span><script>alert(1)</script>",
  "DeducoesVeiculos": "sum(\\"<img src=x onerror=alert(2)>\\")",
  "Periodo": "'a' and 'b' &amp; &lt; ]]> <!--",
  "periodo</script><svg onload=alert(3)>": "x",
  "\\"><iframe src=\\"https://example.com/\\">": 1,
  "Times": "<style>body{display:none}</style>"
}
`);

const navegadorAberto = await chromium.launch({
  executablePath: navegador,
  // Chromium's sandbox refuses to start as root; for anyone else it stays on.
  chromiumSandbox: process.getuid?.() !== 0,
  // No background requests of the browser's own: this machine may have no
  // network, and the test watches every request.
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});

async function abrir(arquivo, script) {
  const contexto = await navegadorAberto.newContext({
    javaScriptEnabled: script, viewport: { width: 1400, height: 1100 } });
  const pagina = await contexto.newPage();
  const url = pathToFileURL(arquivo).href;
  const problemas = [];
  pagina.on("console", (m) => { if (m.type() === "error") problemas.push(`console: ${m.text()}`); });
  pagina.on("pageerror", (e) => problemas.push(`script error: ${e.message}`));
  pagina.on("dialog", (d) => { problemas.push(`dialog: ${d.message()}`); d.dismiss(); });
  pagina.on("request", (r) => {
    if (r.url() !== url && !r.url().startsWith("data:")) problemas.push(`request: ${r.url()}`);
  });
  await pagina.goto(url, { waitUntil: "load" });
  return { contexto, pagina, problemas };
}

const textoDe = (pagina, seletor) => pagina.$eval(seletor, (e) => e.textContent);

for (const texto of [...textos, hostil]) {
  const nome = path.basename(texto, ".json");
  const html = path.join(saida, `${nome}.html`);
  writeFileSync(html, qvconsulta("--explain", "--html", texto));
  const esperado = qvconsulta("--pretty", texto);
  const exato = qvconsulta(texto).replace(/\n$/, "");
  const diagnostico = JSON.parse(qvconsulta("--explain", "--json", texto));

  for (const script of [true, false]) {
    const { contexto, pagina, problemas } = await abrir(html, script);
    const onde = `${nome} (${script ? "with" : "without"} its script)`;
    assert.equal(await textoDe(pagina, "#sql"), esperado, `${onde}: #sql is not --pretty's output`);

    const campos = new Map();
    for (const s of diagnostico.spans) {
      if (s.field) campos.set(s.field, [...(campos.get(s.field) ?? []), s]);
    }
    assert.ok(campos.size > 0, `${onde}: no field has spans`);
    for (const [campo, trechos] of campos) {
      const marcados = await pagina.$$eval(`#sql [data-field="${campo}"]`,
                                           (es) => es.map((e) => e.textContent));
      assert.deepEqual(marcados.map(semBrancos),
                       trechos.map((s) => semBrancos(exato.slice(s.begin, s.end))),
                       `${onde}: the spans of ${campo}`);
    }
    assert.deepEqual(await pagina.$$eval("#sql [data-branch]",
                                         (es) => es.map((e) => e.dataset.branch)),
                     diagnostico.branches.map((b) => b.name), `${onde}: the branches' boxes`);
    if (nome === "hostil") {
      assert.equal(await pagina.$$eval("img, svg, iframe, b", (es) => es.length), 0,
                   `${onde}: the text's markup became elements`);
      assert.equal(await pagina.$$eval("script", (es) => es.length), 1, `${onde}: scripts`);
      assert.equal(await pagina.$$eval("style", (es) => es.length), 1, `${onde}: style sheets`);
      assert.equal(await textoDe(pagina, "#texto"), readFileSync(texto, "utf8"),
                   `${onde}: #texto does not read as the file`);
    }

    if (script) {
      if (texto === textos[0]) {
        // The picture of the README: the top of the page as it opens, pointing at a field.
        await pagina.hover('#consulta .chip[data-field="EmpresaRevenda"]');
        await pagina.screenshot({ path: path.join(saida, `${nome}.png`) });
      }
      for (const campo of campos.keys()) {
        await pagina.hover(`#registro tr[data-field="${campo}"]`);
        const acesos = await pagina.$$eval("#sql [data-field]",
          (es) => es.filter((e) => e.classList.contains("aceso")).map((e) => e.dataset.field));
        assert.deepEqual(acesos, Array(campos.get(campo).length).fill(campo),
                         `${onde}: pointing at ${campo}'s row lights up its spans, and only them`);
        const membro = await pagina.$(`#texto [id="m-${campo}"]`);
        if (membro) {
          assert.ok(await membro.evaluate((e) => e.classList.contains("aceso")),
                    `${onde}: pointing at ${campo}'s row lights up its member`);
        }
        await pagina.hover(`#sql [data-field="${campo}"]`);
        assert.ok(await pagina.$eval(`#registro tr[data-field="${campo}"]`,
                                     (e) => e.classList.contains("aceso")),
                  `${onde}: pointing at a span of ${campo} lights up its row`);
      }
    }
    assert.deepEqual(problemas, [], `${onde}: what went wrong`);
    await contexto.close();
  }
  console.log(`${nome}: the page checks out`);
}
await navegadorAberto.close();
