// Passwords of connection strings, and decimals as databases write them.
#include "Valores.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace qvconsulta::ferramenta {
namespace {

char Minuscula(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// ---------------------------------------------------------------------------
// Passwords: the values of PWD= and PASSWORD= keys, as the connection string
// syntax writes them (a value in braces may hold ';', and "}}" stands for "}").

std::vector<std::string> Senhas(std::string_view cadeia) {
  std::vector<std::string> senhas;
  std::size_t i = 0;
  while (i < cadeia.size()) {
    const std::size_t igual = cadeia.find('=', i);
    if (igual == std::string_view::npos) break;
    std::string_view chave = cadeia.substr(i, igual - i);
    while (!chave.empty() && (chave.front() == ' ' || chave.front() == ';')) chave.remove_prefix(1);
    while (!chave.empty() && chave.back() == ' ') chave.remove_suffix(1);
    std::size_t fim = igual + 1;
    std::string valor;
    if (fim < cadeia.size() && cadeia[fim] == '{') {
      for (++fim; fim < cadeia.size(); ++fim) {
        if (cadeia[fim] == '}') {
          if (fim + 1 < cadeia.size() && cadeia[fim + 1] == '}') {
            valor += '}';
            ++fim;
            continue;
          }
          ++fim;
          break;
        }
        valor += cadeia[fim];
      }
      const std::size_t ponto = cadeia.find(';', fim);
      fim = ponto == std::string_view::npos ? cadeia.size() : ponto;
    } else {
      const std::size_t ponto = cadeia.find(';', fim);
      const std::size_t ate = ponto == std::string_view::npos ? cadeia.size() : ponto;
      valor = std::string(cadeia.substr(fim, ate - fim));
      fim = ate;
    }
    if (IguaisSemCaixa(chave, "PWD") || IguaisSemCaixa(chave, "PASSWORD")) {
      // Drivers may take the value with or without the blanks around it.
      const std::size_t a = valor.find_first_not_of(' ');
      if (a != std::string::npos) {
        senhas.push_back(valor);
        senhas.push_back(valor.substr(a, valor.find_last_not_of(' ') + 1 - a));
      }
    }
    i = fim + 1;
  }
  return senhas;
}

// ---------------------------------------------------------------------------
// Decimals, summed exactly.

struct Decimal {
  bool negativo = false;
  std::string digitos;  // most significant first, no leading zeros ("" is 0)
  std::size_t escala = 0;
};

std::optional<Decimal> LerDecimal(std::string_view s) {
  Decimal d;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negativo = s[i++] == '-';
  long expoente = 0;
  bool algum = false, ponto = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      d.digitos += c;
      algum = true;
      if (ponto) ++d.escala;
    } else if (c == '.' && !ponto) {
      ponto = true;
    } else {
      break;
    }
  }
  if (!algum) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool menos = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) menos = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      expoente = expoente * 10 + (s[i] - '0');
      if (expoente > 4096) return std::nullopt;
    }
    if (menos) expoente = -expoente;
  }
  if (i != s.size()) return std::nullopt;
  // The exponent moves the scale; a negative scale becomes trailing zeros.
  long escala = static_cast<long>(d.escala) - expoente;
  if (escala < 0) {
    d.digitos.append(static_cast<std::size_t>(-escala), '0');
    escala = 0;
  }
  d.escala = static_cast<std::size_t>(escala);
  const std::size_t primeiro = d.digitos.find_first_not_of('0');
  d.digitos = primeiro == std::string::npos ? "" : d.digitos.substr(primeiro);
  if (d.digitos.empty()) d.negativo = false;
  return d;
}

// |a| compared with |b|, both at one scale.
int CompararMagnitudes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::string SomarMagnitudes(const std::string& a, const std::string& b) {
  std::string r;
  int vai = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || vai != 0; ++i) {
    const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    const int s = x + y + vai;
    r += static_cast<char>('0' + s % 10);
    vai = s / 10;
  }
  std::reverse(r.begin(), r.end());
  return r;
}

// a - b, for |a| >= |b|.
std::string SubtrairMagnitudes(const std::string& a, const std::string& b) {
  std::string r;
  int empresta = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int x = a[a.size() - 1 - i] - '0' - empresta;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    empresta = x < y ? 1 : 0;
    x += empresta * 10;
    r += static_cast<char>('0' + x - y);
  }
  while (r.size() > 1 && r.back() == '0') r.pop_back();
  std::reverse(r.begin(), r.end());
  return r == "0" ? "" : r;
}

std::string EscreverDecimal(const Decimal& d) {
  std::string digitos = d.digitos;
  if (digitos.size() <= d.escala) digitos.insert(0, d.escala + 1 - digitos.size(), '0');
  if (d.escala > 0) digitos.insert(digitos.size() - d.escala, ".");
  return (d.negativo ? "-" : "") + digitos;
}

}  // namespace

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Minuscula(x) == Minuscula(y);
         });
}

std::string MascararSenhas(std::string_view texto, std::string_view cadeia) {
  std::string out(texto);
  // The longest first, so that one password holding another goes whole.
  std::vector<std::string> senhas = Senhas(cadeia);
  std::sort(senhas.begin(), senhas.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& senha : senhas) {
    for (std::size_t p = 0; (p = out.find(senha, p)) != std::string::npos; p += 3) {
      out.replace(p, senha.size(), "***");
    }
  }
  return out;
}

std::string SomarDecimais(std::string_view a, std::string_view b) {
  const std::optional<Decimal> x = LerDecimal(a), y = LerDecimal(b);
  if (!x || !y) return {};
  Decimal p = *x, q = *y;
  const std::size_t escala = std::max(p.escala, q.escala);
  if (!p.digitos.empty()) p.digitos.append(escala - p.escala, '0');
  if (!q.digitos.empty()) q.digitos.append(escala - q.escala, '0');
  Decimal r;
  r.escala = escala;
  if (p.negativo == q.negativo) {
    r.digitos = SomarMagnitudes(p.digitos, q.digitos);
    r.negativo = p.negativo;
  } else if (CompararMagnitudes(p.digitos, q.digitos) >= 0) {
    r.digitos = SubtrairMagnitudes(p.digitos, q.digitos);
    r.negativo = p.negativo;
  } else {
    r.digitos = SubtrairMagnitudes(q.digitos, p.digitos);
    r.negativo = q.negativo;
  }
  const std::size_t primeiro = r.digitos.find_first_not_of('0');
  r.digitos = primeiro == std::string::npos ? "" : r.digitos.substr(primeiro);
  if (r.digitos.empty()) r.negativo = false;
  return EscreverDecimal(r);
}

}  // namespace qvconsulta::ferramenta
