// Passwords of connection strings, the timeout, what a connection carries,
// dates and decimals as databases write them.
#include "Valores.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {
namespace {

// The cast matters: std::tolower is undefined for a negative char, which bytes above 0x7F are
// where char is signed.
char Minuscula(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// ---------------------------------------------------------------------------
// Passwords: the values of PWD= and PASSWORD= keys, as the connection string
// syntax writes them.

struct Intervalo {
  // Half open: `inicio` is the value's first byte and `fim` the one after its last.
  std::size_t inicio, fim;
};

bool Branco(char c) { return c == ' ' || c == '\t'; }

// Where the value of each PWD= and PASSWORD= key of `cadeia` stands. A value
// in braces may hold ';' and, doubled, '}'; a brace after blanks is read as
// one too, and what follows the closing brace up to the next ';' goes with
// the value, so that no reading of the syntax leaves a piece of it outside.
std::vector<Intervalo> ValoresDeSenha(std::string_view cadeia) {
  // The ranges come out in order and never overlap, which MascararCadeia needs to copy the text
  // between them.
  std::vector<Intervalo> trechos;
  std::size_t i = 0;
  while (i < cadeia.size()) {
    const std::size_t igual = cadeia.find('=', i);
    if (igual == std::string_view::npos) break;
    std::string_view chave = cadeia.substr(i, igual - i);
    // An attribute without '=' before this one ends at its ';'.
    if (const std::size_t ponto = chave.rfind(';'); ponto != std::string_view::npos) {
      chave.remove_prefix(ponto + 1);
    }
    while (!chave.empty() && Branco(chave.front())) chave.remove_prefix(1);
    while (!chave.empty() && Branco(chave.back())) chave.remove_suffix(1);
    std::size_t fim = igual + 1;
    while (fim < cadeia.size() && Branco(cadeia[fim])) ++fim;
    // Finds the closing brace, so that a ';' inside does not end the value: in PWD={a;}}b}x;UID=u
    // the value is {a;}}b}x. A brace that is never closed takes the rest of the string.
    if (fim < cadeia.size() && cadeia[fim] == '{') {
      for (++fim; fim < cadeia.size(); ++fim) {
        if (cadeia[fim] != '}') continue;
        if (fim + 1 < cadeia.size() && cadeia[fim + 1] == '}') {
          ++fim;
          continue;
        }
        ++fim;
        break;
      }
    }
    // With no ';' left, find gives npos and the minimum turns it into the end of the string.
    fim = std::min(cadeia.find(';', fim), cadeia.size());
    // An empty value gets no range, so "PWD=;" is left as it stands.
    if ((IguaisSemCaixa(chave, "PWD") || IguaisSemCaixa(chave, "PASSWORD")) && fim > igual + 1) {
      trechos.push_back({igual + 1, fim});
    }
    i = fim + 1;
  }
  return trechos;
}

// ---------------------------------------------------------------------------
// Dates as drivers write them in text.

// `n` digits of `s` from `i` as a number, `i` moved past them.
std::optional<long> Digitos(std::string_view s, std::size_t& i, std::size_t n) {
  // Needs i <= s.size(), or the unsigned difference wraps. On a character that is no digit `i`
  // stays there, part of the way, so a caller cannot retry from where it began.
  if (s.size() - i < n) return std::nullopt;
  long v = 0;
  for (const std::size_t fim = i + n; i < fim; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Moves `i` only on a match, so callers can try one separator after another or treat one as
// optional.
bool Aceita(std::string_view s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

// ---------------------------------------------------------------------------
// Decimals, summed exactly.

struct Decimal {
  bool negativo = false;
  std::string digitos;  // most significant first, no leading zeros ("" is 0)
  std::size_t escala = 0;
};

// Takes a sign, digits with at most one point, and an exponent, and refuses anything left over.
// "1.5e3" reads as digits 15, scale 1 - 3 = -2, and so becomes 1500 with scale 0; "-1.50e1"
// becomes 150 with scale 1, negative.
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
      // Checked at each digit, so the exponent cannot overflow and the zeros appended below stay
      // few.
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
  // Zero carries no sign, so "-0.00" and "0.00" read alike; the scale is kept.
  if (d.digitos.empty()) d.negativo = false;
  return d;
}

// |a| compared with |b|, both at one scale.
int CompararMagnitudes(const std::string& a, const std::string& b) {
  // Without leading zeros the longer number is the larger, and at equal length the order of the
  // text is the order of the values.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::string SomarMagnitudes(const std::string& a, const std::string& b) {
  std::string r;
  int vai = 0;
  // Works from the last digit, and a carry left at the end gets a turn of its own: 95 + 7 writes
  // 2, 0, 1, reversed to 102.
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
    // A borrow is taken off the next digit, which may become -1 before the ten is added: 102 - 7
    // writes 5, 9, 0 and ends as 95. A borrow left after the first digit would be lost, hence the
    // condition on a and b.
    int x = a[a.size() - 1 - i] - '0' - empresta;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    empresta = x < y ? 1 : 0;
    x += empresta * 10;
    r += static_cast<char>('0' + x - y);
  }
  while (r.size() > 1 && r.back() == '0') r.pop_back();
  std::reverse(r.begin(), r.end());
  // Equal numbers leave "0", turned into the empty string that stands for zero in Decimal.
  return r == "0" ? "" : r;
}

std::string EscreverDecimal(const Decimal& d) {
  std::string digitos = d.digitos;
  // Pads with zeros until one digit stands before the point: digits 5 at scale 2 become 005, then
  // 0.05. Zero at scale 2 gives 0.00.
  if (digitos.size() <= d.escala) digitos.insert(0, d.escala + 1 - digitos.size(), '0');
  if (d.escala > 0) digitos.insert(digitos.size() - d.escala, ".");
  return (d.negativo ? "-" : "") + digitos;
}

}  // namespace

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Minuscula(x) == Minuscula(y);
         });
}

std::string MascararCadeia(std::string_view cadeia) {
  std::string out;
  std::size_t copiado = 0;
  // Copies what lies between the ranges and puts three asterisks for each, whatever its length:
  // "UID=u;PWD=abc;" gives "UID=u;PWD=***;".
  for (const Intervalo& t : ValoresDeSenha(cadeia)) {
    out.append(cadeia.substr(copiado, t.inicio - copiado));
    out += "***";
    copiado = t.fim;
  }
  out.append(cadeia.substr(copiado));
  return out;
}

std::string MascararMensagem(std::string_view mensagem, std::string_view cadeia) {
  std::string out(mensagem);
  // An empty string is found at every position and its replacement is empty too, so the loop below
  // would never advance.
  if (cadeia.empty()) return out;
  const std::string mascarada = MascararCadeia(cadeia);
  // Each step goes past the masked text just written, so the replacement is not searched again.
  for (std::size_t p = 0; (p = out.find(cadeia, p)) != std::string::npos; p += mascarada.size()) {
    out.replace(p, cadeia.size(), mascarada);
  }
  return out;
}

std::optional<unsigned long> LerSegundos(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  unsigned long n = 0;
  for (const char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
    // Past kTempoMaximo the number stops growing, so it cannot overflow, but the remaining
    // characters are still checked: a long number ending in a letter gives nothing.
    if (n <= kTempoMaximo) n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  // Every number above the limit comes back as kTempoMaximo + 1, which tells a caller "too large"
  // apart from "not a number".
  return std::min(n, kTempoMaximo + 1);
}

std::string CaracteresSemPassagem(std::u16string_view texto, bool apenas_ascii) {
  constexpr std::size_t kMostrados = 5;
  std::vector<char32_t> vistos;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char32_t c = texto[i];
    const bool alto = c >= 0xD800 && c <= 0xDBFF;
    if (alto && i + 1 < texto.size() && texto[i + 1] >= 0xDC00 && texto[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (texto[++i] - 0xDC00);
    }
    // Pairs have been joined by now, so a value still in the surrogate range is an unpaired one.
    // It is listed whatever `apenas_ascii` says.
    const bool isolado = c >= 0xD800 && c <= 0xDFFF;
    if ((isolado || (apenas_ascii && c > 0x7F)) &&
        std::find(vistos.begin(), vistos.end(), c) == vistos.end()) {
      vistos.push_back(c);
    }
  }
  std::string out;
  for (std::size_t k = 0; k < std::min(vistos.size(), kMostrados); ++k) {
    const char32_t c = vistos[k];
    char ponto[16];
    std::snprintf(ponto, sizeof ponto, "U+%04X", static_cast<unsigned>(c));
    out += (k > 0 ? ", " : "") + std::string(ponto);
    // Controls and surrogates by their code point alone: the line stays text.
    if (c >= 0xA0 && !(c >= 0xD800 && c <= 0xDFFF)) {
      std::u16string unidades;
      if (c >= 0x10000) {
        // ParaUtf8 takes UTF-16, so a code point above U+FFFF is split into its pair again.
        unidades = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                    static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
      } else {
        unidades = {static_cast<char16_t>(c)};
      }
      out += " '" + detalhe::ParaUtf8(unidades) + "'";
    }
  }
  // With seven distinct characters, five are shown and the text ends in " and 2 more".
  if (vistos.size() > kMostrados) {
    out += " and " + std::to_string(vistos.size() - kMostrados) + " more";
  }
  return out;
}

// Brings a date to one form: "2024-01-05T10:20:30.500" becomes "2024-01-05 10:20:30.5". Text it
// cannot read as a date is returned exactly as it came, the " BC" included.
std::string EscreverData(std::string_view texto) {
  std::string_view s = texto;
  const bool marcada = s.ends_with(" BC");
  if (marcada) s.remove_suffix(3);
  std::size_t i = 0;
  const bool negativa = Aceita(s, i, '-');
  std::size_t digitos = 0;
  while (i + digitos < s.size() && s[i + digitos] >= '0' && s[i + digitos] <= '9') ++digitos;
  // Nine digits at most keep the year, and the 1 that may be added to it, within a 32-bit long.
  if (digitos < 4 || digitos > 9 || (marcada && negativa)) return std::string(texto);
  const std::optional<long> ano = Digitos(s, i, digitos);
  // Only `segundo` starts with a value, so a time without seconds, "10:20", is written 10:20:00.
  std::optional<long> mes, dia, hora, minuto, segundo = 0;
  if (!Aceita(s, i, '-') || !(mes = Digitos(s, i, 2)) || !Aceita(s, i, '-') ||
      !(dia = Digitos(s, i, 2))) {
    return std::string(texto);
  }
  std::string_view fracao;
  const bool com_hora = Aceita(s, i, ' ') || Aceita(s, i, 'T');
  if (com_hora) {
    if (!(hora = Digitos(s, i, 2)) || !Aceita(s, i, ':') || !(minuto = Digitos(s, i, 2))) {
      return std::string(texto);
    }
    if (Aceita(s, i, ':') && !(segundo = Digitos(s, i, 2))) return std::string(texto);
    if (Aceita(s, i, '.')) {
      const std::size_t inicio = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == inicio) return std::string(texto);
      // Trailing zeros of the fraction go; one made of zeros alone becomes empty and is dropped
      // with its point.
      fracao = s.substr(inicio, i - inicio);
      while (!fracao.empty() && fracao.back() == '0') fracao.remove_suffix(1);
    }
  }
  // The hour and minute are read only when there is a time, since they are empty otherwise. Second
  // 60 is let through for leap seconds, and the day is held to 31 in every month.
  if (i != s.size() || *mes < 1 || *mes > 12 || *dia < 1 || *dia > 31 ||
      (com_hora && (*hora > 23 || *minuto > 59 || *segundo > 60)) || (marcada && *ano == 0)) {
    return std::string(texto);
  }
  // ISO 8601 counts 1 BC as the year 0, 2 BC as -1.
  const bool antes = marcada || negativa || *ano == 0;
  // A year marked BC is already counted in its era. A signed one moves by one: -0001 has ano 1 and
  // is written 0002 BC, and 0000 is written 0001 BC.
  const long ano_da_era = marcada || !antes ? *ano : 1 + *ano;
  char out[64];
  int n = std::snprintf(out, sizeof out, "%04ld-%02ld-%02ld", ano_da_era, *mes, *dia);
  std::string escrita(out, static_cast<std::size_t>(n));
  if (com_hora) {
    n = std::snprintf(out, sizeof out, " %02ld:%02ld:%02ld", *hora, *minuto, *segundo);
    escrita.append(out, static_cast<std::size_t>(n));
    if (!fracao.empty()) (escrita += '.') += fracao;
  }
  if (antes) escrita += " BC";
  return escrita;
}

std::string SomarDecimais(std::string_view a, std::string_view b) {
  const std::optional<Decimal> x = LerDecimal(a), y = LerDecimal(b);
  // The empty string means that one of the texts is no decimal; a sum of zero is never empty,
  // which NumeroJson relies on.
  if (!x || !y) return {};
  Decimal p = *x, q = *y;
  const std::size_t escala = std::max(p.escala, q.escala);
  // Brings both to the larger scale: for 1.5 and -0.25 the digits become 150 and 25, and the
  // difference 125 is written 1.25. Zero stays empty, since zeros added to it would be leading
  // zeros and upset the comparison by length.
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
  // Opposite numbers cancel: -1.5 and 1.50 would otherwise be written -0.00.
  if (r.digitos.empty()) r.negativo = false;
  return EscreverDecimal(r);
}

std::string DecimalCanonico(std::string_view s) {
  std::optional<Decimal> d = LerDecimal(s);
  if (!d) return {};
  // Only zeros after the point are dropped: 1.50 gives 1.5, while 100 has scale 0 and stays whole,
  // the same text that 1e2 gives.
  while (d->escala > 0 && !d->digitos.empty() && d->digitos.back() == '0') {
    d->digitos.pop_back();
    --d->escala;
  }
  // Zero has no digits for the loop to remove, so its scale is dropped here and 0.00 and 0 both
  // give "0".
  if (d->digitos.empty()) d->escala = 0;
  return EscreverDecimal(*d);
}

}  // namespace qvconsulta::ferramenta
