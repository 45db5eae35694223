// Seeds for the targets that read their input as UTF-16: writes every .json
// file of the given folders into the output folder (same name) as UTF-16LE.
//
//   qvconsulta_utf16 OUTPUT FOLDER...
//
// JSON files are UTF-8 as a rule, but seed folders hold deliberately broken
// ones too, and each oddity should reach the target as an odd code unit
// rather than be lost: encoded surrogates give lone surrogates, every byte
// that is no part of a UTF-8 sequence gives the code unit of its value, and a
// file that starts with a UTF-16 byte-order mark is taken as UTF-16 already
// (big-endian ones are swapped), mark included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

// The code point of a UTF-8 sequence at s[i], surrogates allowed, or -1 when
// none starts there; n gets its length.
long Sequencia(const std::string& s, std::size_t i, std::size_t& n) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  long ponto;
  if (c < 0x80) {
    n = 1;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    ponto = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    ponto = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    ponto = c & 0x07;
  } else {
    return -1;
  }
  if (i + n > s.size()) return -1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return -1;
    ponto = ponto << 6 | (b(i + k) & 0x3F);
  }
  const long minimo[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ponto < minimo[n] || ponto > 0x10FFFF) return -1;
  return ponto;
}

std::u16string ParaUtf16(const std::string& s) {
  std::u16string r;
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (s.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    const bool grande = b(0) == 0xFE;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      r += static_cast<char16_t>(grande ? b(i) << 8 | b(i + 1) : b(i + 1) << 8 | b(i));
    }
    return r;
  }
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    const long ponto = Sequencia(s, i, n);
    if (ponto < 0) {
      r += static_cast<char16_t>(b(i));
      ++i;
      continue;
    }
    if (ponto >= 0x10000) {
      r += static_cast<char16_t>(0xD800 + ((ponto - 0x10000) >> 10));
      r += static_cast<char16_t>(0xDC00 + ((ponto - 0x10000) & 0x3FF));
    } else {
      r += static_cast<char16_t>(ponto);
    }
    i += n;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT FOLDER...\n", argv[0]);
    return 2;
  }
  const fs::path saida(argv[1]);
  std::error_code erro;
  fs::create_directories(saida, erro);
  if (erro) {
    std::fprintf(stderr, "%s: %s\n", argv[1], erro.message().c_str());
    return 2;
  }
  std::size_t escritos = 0;
  for (int i = 2; i < argc; ++i) {
    if (!fs::is_directory(argv[i], erro)) {
      std::fprintf(stderr, "%s: not a folder\n", argv[i]);
      return 2;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(argv[i])) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      std::ifstream entrada(e.path(), std::ios::binary);
      if (!entrada) {
        std::fprintf(stderr, "%s: cannot be read\n", e.path().string().c_str());
        return 2;
      }
      const std::string bytes{std::istreambuf_iterator<char>(entrada),
                              std::istreambuf_iterator<char>()};
      std::string utf16le;
      for (char16_t c : ParaUtf16(bytes)) {
        utf16le += static_cast<char>(c & 0xFF);
        utf16le += static_cast<char>(c >> 8);
      }
      std::ofstream arquivo(saida / e.path().filename(), std::ios::binary | std::ios::trunc);
      arquivo.write(utf16le.data(), static_cast<std::streamsize>(utf16le.size()));
      if (!arquivo) {
        std::fprintf(stderr, "%s: cannot be written\n",
                     (saida / e.path().filename()).string().c_str());
        return 2;
      }
      ++escritos;
    }
  }
  std::printf("%zu files written to %s\n", escritos, argv[1]);
  return escritos == 0 ? 1 : 0;
}
