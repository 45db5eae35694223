// Boundary strings: counting, allocation and the store into the caller's
// variable.
#include "TextoBorda.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "GerenciadorMemoria.h"

namespace qvconsulta::borda {
namespace {

CabecalhoTexto* Cabecalho(const char16_t* texto) noexcept {
  // The header is in memory the host (or this module) allocated as one
  // block, so it is never const, even when the characters are passed as such.
  auto* bytes = reinterpret_cast<std::byte*>(const_cast<char16_t*>(texto));
  return reinterpret_cast<CabecalhoTexto*>(bytes - sizeof(CabecalhoTexto));
}

// The count is shared with other threads of the host: every access is atomic.
std::atomic_ref<std::int32_t> Contagem(const char16_t* texto) noexcept {
  return std::atomic_ref<std::int32_t>(Cabecalho(texto)->contagem);
}

bool Constante(const char16_t* texto) noexcept {
  return Contagem(texto).load(std::memory_order_relaxed) == kContagemConstante;
}

// Drops one reference and says whether it was the last.
bool SoltarReferencia(const char16_t* texto) noexcept {
  if (texto == nullptr || Constante(texto)) return false;
  return Contagem(texto).fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// What is wrong with a string a caller passes, or nothing.
std::string Defeito(const char16_t* texto) {
  // The header is read in place, its count atomically: at any other address
  // its fields are not where the host's run-time writes them.
  if (reinterpret_cast<std::uintptr_t>(texto) % alignof(CabecalhoTexto) != 0) {
    return "is not aligned to " + std::to_string(alignof(CabecalhoTexto)) + " bytes";
  }
  const CabecalhoTexto* c = Cabecalho(texto);
  if (c->tamanho_elemento != kTamanhoElemento) {
    return "has element size " + std::to_string(c->tamanho_elemento) + ", not 2";
  }
  if (c->comprimento < 0) return "has a negative length (" + std::to_string(c->comprimento) + ")";
  const std::int32_t contagem = Contagem(texto).load(std::memory_order_relaxed);
  if (contagem == 0 || contagem < kContagemConstante) {
    return "has reference count " + std::to_string(contagem) + ", neither -1 nor positive";
  }
  return {};
}

}  // namespace

void TextoBorda::Verificar(const char16_t* texto, const char* nome) {
  if (texto == nullptr) return;
  const std::string falha = Defeito(texto);
  if (!falha.empty()) {
    throw std::invalid_argument(std::string("Invalid argument: ") + nome + ' ' + falha);
  }
}

TextoBorda TextoBorda::Referenciar(const char16_t* texto) noexcept {
  if (texto != nullptr && !Constante(texto)) {
    Contagem(texto).fetch_add(1, std::memory_order_relaxed);
  }
  return TextoBorda(const_cast<char16_t*>(texto));
}

namespace {

// The size of the block of a string of `comprimento` code units. The length
// field is 32 bits signed, and the block size must fit too.
std::size_t TamanhoBloco(std::size_t comprimento) {
  constexpr std::size_t kMaximo =
      (static_cast<std::size_t>(INTPTR_MAX) - sizeof(CabecalhoTexto)) / sizeof(char16_t) - 1;
  if (comprimento > static_cast<std::size_t>(INT32_MAX) || comprimento > kMaximo) {
    throw ESemMemoria("Out of memory: the text would be longer than a string can hold");
  }
  return sizeof(CabecalhoTexto) + (comprimento + 1) * sizeof(char16_t);
}

// Sets the length in a block's header and the terminator; the characters.
char16_t* FixarComprimento(CabecalhoTexto* cabecalho, std::size_t comprimento) noexcept {
  cabecalho->comprimento = static_cast<std::int32_t>(comprimento);
  auto* caracteres = reinterpret_cast<char16_t*>(cabecalho + 1);
  caracteres[comprimento] = u'\0';
  return caracteres;
}

}  // namespace

TextoBorda TextoBorda::Novo(std::size_t comprimento) {
  if (comprimento == 0) return TextoBorda();
  auto* cabecalho = new (ObterMemoria(TamanhoBloco(comprimento))) CabecalhoTexto{};
  cabecalho->pagina_codigo = kPaginaUtf16;
  cabecalho->tamanho_elemento = kTamanhoElemento;
  cabecalho->contagem = 1;
  return TextoBorda(FixarComprimento(cabecalho, comprimento));
}

void TextoBorda::Redimensionar(std::size_t comprimento) {
  if (texto_ == nullptr || comprimento == 0) {
    *this = Novo(comprimento);
    return;
  }
  void* bloco = RedimensionarMemoria(Cabecalho(texto_), TamanhoBloco(comprimento));
  texto_ = FixarComprimento(static_cast<CabecalhoTexto*>(bloco), comprimento);
}

void TextoBorda::Encurtar(std::size_t comprimento) noexcept {
  if (comprimento == 0) {
    *this = TextoBorda();
    return;
  }
  texto_ = FixarComprimento(Cabecalho(texto_), comprimento);
}

TextoBorda::TextoBorda(TextoBorda&& outro) noexcept
    : texto_(std::exchange(outro.texto_, nullptr)) {}

TextoBorda& TextoBorda::operator=(TextoBorda&& outro) noexcept {
  TextoBorda antigo(std::move(*this));
  texto_ = std::exchange(outro.texto_, nullptr);
  return *this;
}

TextoBorda::~TextoBorda() {
  if (SoltarReferencia(texto_)) LiberarMemoriaSemFalha(Cabecalho(texto_));
}

std::u16string_view TextoBorda::Vista() const noexcept {
  if (texto_ == nullptr) return {};
  return {texto_, static_cast<std::size_t>(Cabecalho(texto_)->comprimento)};
}

void Armazenar(char16_t*& variavel, TextoBorda texto) {
  if (texto.texto_ != nullptr && Constante(texto.texto_)) {
    const std::u16string_view constante = texto.Vista();
    TextoBorda copia = TextoBorda::Novo(constante.size());
    std::memcpy(copia.texto_, constante.data(), constante.size() * sizeof(char16_t));
    texto = std::move(copia);
  }
  char16_t* antigo = std::exchange(variavel, std::exchange(texto.texto_, nullptr));
  if (SoltarReferencia(antigo)) LiberarMemoria(Cabecalho(antigo));
}

}  // namespace qvconsulta::borda
