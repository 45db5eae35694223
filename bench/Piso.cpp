#include "Piso.h"

#include <cstdint>
#include <cstring>

#include "qvconsulta/uConsulta.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvconsulta::bancada {

std::size_t VarrerAspasEBarras(std::u16string_view texto) {
  const char16_t* p = texto.data();
  const char16_t* const fim = p + texto.size();
  std::size_t achados = 0;
#if defined(__SSE2__)
  // Each lane counts down by one at every match (a match compares to all
  // ones, -1), added up into the total before a lane could wrap.
  const __m128i aspas = _mm_set1_epi16(u'"');
  const __m128i barra = _mm_set1_epi16(u'\\');
  while (fim - p >= 8) {
    __m128i contagem = _mm_setzero_si128();
    for (int i = 0; i < 32767 && fim - p >= 8; ++i, p += 8) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      contagem = _mm_add_epi16(contagem,
                               _mm_or_si128(_mm_cmpeq_epi16(s, aspas), _mm_cmpeq_epi16(s, barra)));
    }
    alignas(16) std::int16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), contagem);
    for (std::int16_t l : lanes) achados += static_cast<std::size_t>(-l);
  }
#endif
  for (; p != fim; ++p) achados += *p == u'"' || *p == u'\\';
  return achados;
}

Pecas::Pecas(std::u16string_view json) {
  ConsultaRastreada rastreada = ConsultaComProveniencia(json);
  fonte_ = std::move(rastreada.sql);
  bool anterior_propria = false;  // the last piece is of the composition's own text
  for (const Proveniencia& p : rastreada.proveniencias) {
    const bool propria = p.campo.empty();
    if (propria && anterior_propria) {
      faixas_.back().tamanho += p.fim - p.inicio;
    } else {
      faixas_.push_back({p.inicio, p.fim - p.inicio});
    }
    anterior_propria = propria;
  }
}

void Pecas::Escrever(char16_t* destino) const {
  for (const Faixa& t : faixas_) {
    std::memcpy(destino + t.inicio, fonte_.data() + t.inicio, t.tamanho * sizeof(char16_t));
  }
}

}  // namespace qvconsulta::bancada
