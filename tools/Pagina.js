"use strict";
// Pointing at a field (its row, its member in the text, one of its spans, a
// finding about it) lights up every element of that field; at a branch, its
// row and its box; at a finding, also the member and the spans it links to.
(function () {
  var acesos = [];
  function apagar() {
    acesos.forEach(function (e) { e.classList.remove("aceso"); });
    acesos = [];
  }
  function acender(e) {
    e.classList.add("aceso");
    acesos.push(e);
  }
  function todos(atributo, valor) {
    var seletor = "[" + atributo + '="' + CSS.escape(valor) + '"]';
    document.querySelectorAll(seletor).forEach(acender);
  }
  function apontar(alvo) {
    apagar();
    var e = alvo instanceof Element ? alvo.closest(".achado, [data-field], [data-branch]") : null;
    if (!e) return;
    if (e.hasAttribute("data-field")) {
      todos("data-field", e.getAttribute("data-field"));
    } else if (e.hasAttribute("data-branch")) {
      todos("data-branch", e.getAttribute("data-branch"));
    }
    if (e.classList.contains("achado")) {
      acender(e);
      e.querySelectorAll('a[href^="#"]').forEach(function (a) {
        var destino = document.getElementById(a.getAttribute("href").slice(1));
        if (destino) acender(destino);
      });
    }
  }
  document.addEventListener("mouseover", function (ev) { apontar(ev.target); });
  document.addEventListener("focusin", function (ev) { apontar(ev.target); });
  document.documentElement.classList.add("com-script");
})();
