// Runs a fuzz target without libFuzzer: every file of the folders named on
// the command line (and every file named itself), in name order, through
// LLVMFuzzerTestOneInput. Fails when no input ran, so that a corpus folder
// gone missing or empty does not pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> entradas;
  for (int i = 1; i < argc; ++i) {
    const fs::path caminho(argv[i]);
    std::error_code erro;
    if (fs::is_directory(caminho, erro)) {
      for (const fs::directory_entry& e : fs::directory_iterator(caminho)) {
        if (e.is_regular_file()) entradas.push_back(e.path());
      }
    } else if (fs::is_regular_file(caminho, erro)) {
      entradas.push_back(caminho);
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 2;
    }
  }
  std::sort(entradas.begin(), entradas.end());

  for (const fs::path& entrada : entradas) {
    std::ifstream arquivo(entrada, std::ios::binary);
    if (!arquivo) {
      std::fprintf(stderr, "%s: cannot be read\n", entrada.string().c_str());
      return 2;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(arquivo),
                                          std::istreambuf_iterator<char>()};
    // Named first, so that the input of a crash is the last name printed.
    std::printf("%s\n", entrada.string().c_str());
    std::fflush(stdout);
    static const std::uint8_t kNada = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &kNada : bytes.data(), bytes.size());
  }

  std::printf("%zu inputs ran\n", entradas.size());
  if (entradas.empty()) {
    std::fprintf(stderr, "no input ran\n");
    return 1;
  }
  return 0;
}
