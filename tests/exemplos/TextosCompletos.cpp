// The parameter texts the suite and the examples hold whole give every
// Integer and Boolean member: the mapping stops at the first that is
// missing, so that a text without one reads as a text that stopped. A field
// added to the table is missing from them all, and this says which and
// where; blessed (QVCONSULTA_ABENCOAR set), it writes the member into each,
// at its default, after the member of the field before it, as that member
// stands.
//
//   qvconsulta_textos_completos FILE...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>

#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/interno/Codificacao.h"

namespace {

using namespace qvconsulta;

// The field's default as JSON writes it.
std::u16string Padrao(std::size_t i) {
  std::u16string s;
  const TConsultaGeralPar padrao;
  PercorrerCampos<std::u16string>(padrao, [&](std::size_t k, auto, const auto& v) {
    if (k == i) detalhe::AnexarValorJson(s, v);
    return k < i;
  });
  return s;
}

// `texto` with the missing Integer and Boolean members written in, or
// nothing when none is missing; `faltam` names them.
std::optional<std::u16string> Completar(std::u16string texto, std::string& faltam) {
  bool mudou = false;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (kTiposCampos[i] == TipoCampo::Texto) continue;
    const DiagnosticoParametros d = DiagnosticarParametros(texto);
    if (d.raiz != RaizParametros::Objeto || d.campos[i].tipo != TipoMembro::Ausente) continue;
    faltam += (faltam.empty() ? "" : ", ") + detalhe::ParaUtf8(kNomesCampos[i]);
    // After the member of the nearest field before it that the text gives,
    // with what separates that member from the next; else before the first
    // member, with what follows that one.
    std::optional<std::size_t> antes;
    for (std::size_t k = i; k-- > 0;) {
      if (d.campos[k].posicao) {
        antes = k;
        break;
      }
    }
    auto separador = [&](std::size_t fim) {
      std::size_t proximo = texto.size();
      for (const CampoDiagnostico& c : d.campos) {
        if (c.posicao && c.membro.inicio >= fim && c.membro.inicio < proximo) {
          proximo = c.membro.inicio;
        }
      }
      return proximo < texto.size() ? texto.substr(fim, proximo - fim) : std::u16string(u", ");
    };
    const std::u16string membro = u"\"" + std::u16string(kNomesCampos[i]) + u"\": " + Padrao(i);
    if (antes) {
      const std::size_t fim = d.campos[*antes].membro.fim;
      texto.insert(fim, separador(fim) + membro);
    } else {
      const CampoDiagnostico* primeiro = nullptr;
      for (const CampoDiagnostico& c : d.campos) {
        if (c.posicao && (primeiro == nullptr || c.membro.inicio < primeiro->membro.inicio)) {
          primeiro = &c;
        }
      }
      if (primeiro == nullptr) continue;
      texto.insert(primeiro->membro.inicio, membro + separador(primeiro->membro.fim));
    }
    mudou = true;
  }
  if (!mudou) return std::nullopt;
  return texto;
}

}  // namespace

int main(int argc, char** argv) {
  const bool abencoar = std::getenv("QVCONSULTA_ABENCOAR") != nullptr;
  int falhas = 0;
  for (int a = 1; a < argc; ++a) {
    std::ifstream f(argv[a], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), {}};
    std::size_t erro = 0;
    const std::optional<std::u16string> texto = detalhe::DeUtf8(bytes, erro);
    if (!f || !texto) {
      std::fprintf(stderr, "%s: cannot be read as UTF-8\n", argv[a]);
      ++falhas;
      continue;
    }
    std::string faltam;
    const std::optional<std::u16string> completo = Completar(*texto, faltam);
    if (!completo) continue;
    if (abencoar) {
      std::ofstream(argv[a], std::ios::binary) << detalhe::ParaUtf8(*completo);
      std::printf("%s: wrote %s\n", argv[a], faltam.c_str());
    } else {
      std::fprintf(stderr, "%s lacks %s (scripts/abencoar.sh writes them in)\n", argv[a],
                   faltam.c_str());
      ++falhas;
    }
  }
  return falhas == 0 ? 0 : 1;
}
