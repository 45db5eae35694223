// A host of the installed module, as a host application uses it: loads
// QvConsulta by file name, binds borlndmm's entry points in the library the
// module brought in (found beside the module through the module's run path),
// passes the parameter text as a boundary string and prints the query it gets
// back. Every reference it handed over must come back, and every block must
// be returned to borlndmm at the end. The texts are ASCII here.
//   hospedeiro PARAMS.json
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "borlndmm_standin.h"

namespace {

namespace fs = std::filesystem;

using Exportada = void (*)(char16_t** Result, const char16_t* Params);

// The boundary-string layout: code page, element size, reference count and
// length in the 12 bytes in front of the characters; on 64-bit hosts the
// block starts 16 bytes before them.
constexpr std::size_t kCabecalho = sizeof(void*) == 8 ? 16 : 12;

template <typename T>
T Ler(const char16_t* texto, int posicao) {
  T valor;
  std::memcpy(&valor, reinterpret_cast<const unsigned char*>(texto) + posicao, sizeof valor);
  return valor;
}

template <typename T>
void Escrever(char16_t* texto, int posicao, T valor) {
  std::memcpy(reinterpret_cast<unsigned char*>(texto) + posicao, &valor, sizeof valor);
}

void* Bloco(char16_t* texto) { return reinterpret_cast<unsigned char*>(texto) - kCabecalho; }

// A counted string with one reference, allocated through borlndmm.
char16_t* NovoTexto(BorlndmmGetMem GetMem, const std::string& ascii) {
  void* bloco = GetMem(static_cast<std::intptr_t>(kCabecalho + (ascii.size() + 1) * 2));
  if (bloco == nullptr) return nullptr;
  auto* texto = reinterpret_cast<char16_t*>(static_cast<unsigned char*>(bloco) + kCabecalho);
  Escrever<std::uint16_t>(texto, -12, 1200);
  Escrever<std::uint16_t>(texto, -10, 2);
  Escrever<std::int32_t>(texto, -8, 1);
  Escrever<std::int32_t>(texto, -4, static_cast<std::int32_t>(ascii.size()));
  for (std::size_t i = 0; i < ascii.size(); ++i) texto[i] = static_cast<char16_t>(ascii[i]);
  texto[ascii.size()] = u'\0';
  return texto;
}

int Falha(const std::string& mensagem) {
  std::cerr << "hospedeiro: " << mensagem << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hospedeiro PARAMS.json\n";
    return 2;
  }
  std::ifstream arquivo(argv[1], std::ios::binary);
  const std::string json{std::istreambuf_iterator<char>(arquivo), {}};
  if (!arquivo) return Falha(std::string("cannot read ") + argv[1]);
  for (const char c : json) {
    if (static_cast<unsigned char>(c) > 0x7F) return Falha("the parameter text is not ASCII");
  }

  void* modulo = dlopen(QVCONSULTA_MODULO, RTLD_NOW | RTLD_LOCAL);
  if (modulo == nullptr) return Falha(std::string("the module does not load: ") + dlerror());
  void* borlndmm = dlopen(BORLNDMM_STANDIN_FILE, RTLD_NOW | RTLD_NOLOAD);
  if (borlndmm == nullptr) return Falha("the module did not bring borlndmm in");
  link_map* mapa = nullptr;
  if (dlinfo(borlndmm, RTLD_DI_LINKMAP, &mapa) != 0) return Falha(dlerror());
  const fs::path de_borlndmm = fs::canonical(mapa->l_name).parent_path();
  const fs::path do_modulo = fs::canonical(QVCONSULTA_MODULO).parent_path();
  if (de_borlndmm != do_modulo) {
    return Falha("borlndmm came from " + de_borlndmm.string() + ", not from the module's folder " +
                 do_modulo.string());
  }

  auto GetMem = reinterpret_cast<BorlndmmGetMem>(dlsym(borlndmm, BORLNDMM_NAME_GETMEM));
  auto FreeMem = reinterpret_cast<BorlndmmFreeMem>(dlsym(borlndmm, BORLNDMM_NAME_FREEMEM));
  auto BlocosVivos = reinterpret_cast<long (*)()>(dlsym(borlndmm, "borlndmm_standin_live_blocks"));
  auto Consulta = reinterpret_cast<Exportada>(dlsym(modulo, "DLLConsultaExecutivaGeral"));
  if (!GetMem || !FreeMem || !BlocosVivos || !Consulta) return Falha("an entry point is missing");

  char16_t* params = NovoTexto(GetMem, json);
  if (params == nullptr) return Falha("borlndmm refused the parameter text");
  char16_t* result = nullptr;
  Consulta(&result, params);

  if (Ler<std::int32_t>(params, -8) != 1) return Falha("the module kept a reference on Params");
  if (result == nullptr) return Falha("the module returned no text");
  if (Ler<std::uint16_t>(result, -12) != 1200 || Ler<std::uint16_t>(result, -10) != 2 ||
      Ler<std::int32_t>(result, -8) != 1) {
    return Falha("the result is not a counted UTF-16 string with one reference");
  }
  const auto comprimento = static_cast<std::size_t>(Ler<std::int32_t>(result, -4));
  if (result[comprimento] != u'\0') return Falha("the result has no terminator");
  std::string sql;
  for (std::size_t i = 0; i < comprimento; ++i) {
    if (result[i] > 0x7F) return Falha("the query is not ASCII");
    sql += static_cast<char>(result[i]);
  }

  if (FreeMem(Bloco(result)) != 0 || FreeMem(Bloco(params)) != 0) {
    return Falha("borlndmm refused a block");
  }
  if (BlocosVivos() != 0) return Falha("blocks are left with borlndmm");
  std::cout << sql << '\n';
  return 0;
}
