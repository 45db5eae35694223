/* Reads the version resource of each Windows file named, as Explorer and
   deployment scripts do (GetFileVersionInfoW, VerQueryValueW), and checks it
   against the version that qvconsulta_versao() of the C API library LIBRARY
   gives at run time: the fixed FileVersion and ProductVersion numbers, the
   FileVersion and ProductVersion texts, OriginalFilename (the file's own
   name), InternalName (that name without its extension), LegalCopyright,
   ProductName, a FileDescription, and the file type (an application or a
   DLL). Prints one line per file; exit status 0 when all match.
     RecursosVersao COPYRIGHT LIBRARY FILE...                                */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef const char* (*FuncaoVersao)(void);

/* The text under \StringFileInfo\<block>\<name>, or NULL. */
static const wchar_t* Texto(void* info, const wchar_t* bloco, const wchar_t* nome) {
  wchar_t caminho[128];
  swprintf(caminho, sizeof caminho / sizeof caminho[0], L"\\StringFileInfo\\%ls\\%ls", bloco, nome);
  void* valor = NULL;
  UINT tamanho = 0;
  if (!VerQueryValueW(info, caminho, &valor, &tamanho) || tamanho == 0) return NULL;
  return (const wchar_t*)valor;
}

/* Compares one text of the resource; counts a mismatch in *falhas. */
static void Conferir(const wchar_t* arquivo, void* info, const wchar_t* bloco, const wchar_t* nome,
                     const wchar_t* esperado, int* falhas) {
  const wchar_t* valor = Texto(info, bloco, nome);
  if (valor == NULL) {
    wprintf(L"%ls: no %ls\n", arquivo, nome);
    ++*falhas;
  } else if (esperado != NULL ? wcscmp(valor, esperado) != 0 : valor[0] == L'\0') {
    wprintf(L"%ls: %ls is \"%ls\", not \"%ls\"\n", arquivo, nome, valor,
            esperado != NULL ? esperado : L"(some text)");
    ++*falhas;
  }
}

/* The failures found in the resource of the file at `caminho`. */
static int ConferirArquivo(const wchar_t* caminho, const wchar_t* versao, const unsigned numeros[3],
                           const wchar_t* copyright) {
  /* The file's own name: what follows the last separator, '/' or '\'. */
  const wchar_t* arquivo = caminho;
  for (const wchar_t* p = caminho; *p != L'\0'; ++p) {
    if (*p == L'/' || *p == L'\\') arquivo = p + 1;
  }
  DWORD ignorado = 0;
  const DWORD tamanho = GetFileVersionInfoSizeW(caminho, &ignorado);
  if (tamanho == 0) {
    wprintf(L"%ls: no version resource (error %lu)\n", arquivo, GetLastError());
    return 1;
  }
  void* info = malloc(tamanho);
  if (info == NULL || !GetFileVersionInfoW(caminho, 0, tamanho, info)) {
    wprintf(L"%ls: GetFileVersionInfoW failed\n", arquivo);
    free(info);
    return 1;
  }

  int falhas = 0;
  VS_FIXEDFILEINFO* fixo = NULL;
  UINT n = 0;
  const DWORD ms = (numeros[0] << 16) | numeros[1], ls = numeros[2] << 16;
  const int exe = wcslen(arquivo) > 4 && _wcsicmp(arquivo + wcslen(arquivo) - 4, L".exe") == 0;
  if (!VerQueryValueW(info, L"\\", (void**)&fixo, &n) || n < sizeof *fixo ||
      fixo->dwSignature != 0xFEEF04BD) {
    wprintf(L"%ls: no fixed version information\n", arquivo);
    ++falhas;
  } else {
    if (fixo->dwFileVersionMS != ms || fixo->dwFileVersionLS != ls ||
        fixo->dwProductVersionMS != ms || fixo->dwProductVersionLS != ls) {
      wprintf(L"%ls: fixed versions %lu.%lu.%lu.%lu and %lu.%lu.%lu.%lu, not %ls.0\n", arquivo,
              fixo->dwFileVersionMS >> 16, fixo->dwFileVersionMS & 0xFFFF,
              fixo->dwFileVersionLS >> 16, fixo->dwFileVersionLS & 0xFFFF,
              fixo->dwProductVersionMS >> 16, fixo->dwProductVersionMS & 0xFFFF,
              fixo->dwProductVersionLS >> 16, fixo->dwProductVersionLS & 0xFFFF, versao);
      ++falhas;
    }
    if (fixo->dwFileType != (DWORD)(exe ? VFT_APP : VFT_DLL)) {
      wprintf(L"%ls: file type %lu\n", arquivo, fixo->dwFileType);
      ++falhas;
    }
  }

  /* The string block of the first translation the resource lists. */
  WORD* traducao = NULL;
  if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", (void**)&traducao, &n) || n < 4) {
    wprintf(L"%ls: no translation\n", arquivo);
    free(info);
    return falhas + 1;
  }
  wchar_t bloco[9];
  swprintf(bloco, 9, L"%04x%04x", traducao[0], traducao[1]);
  wchar_t interno[MAX_PATH];
  wcscpy(interno, arquivo);
  wchar_t* ponto = wcsrchr(interno, L'.');
  if (ponto != NULL) *ponto = L'\0';
  Conferir(arquivo, info, bloco, L"FileVersion", versao, &falhas);
  Conferir(arquivo, info, bloco, L"ProductVersion", versao, &falhas);
  Conferir(arquivo, info, bloco, L"OriginalFilename", arquivo, &falhas);
  Conferir(arquivo, info, bloco, L"InternalName", interno, &falhas);
  Conferir(arquivo, info, bloco, L"LegalCopyright", copyright, &falhas);
  Conferir(arquivo, info, bloco, L"ProductName", L"QvConsulta", &falhas);
  Conferir(arquivo, info, bloco, L"FileDescription", NULL, &falhas);
  if (falhas == 0) {
    wprintf(L"%ls: %ls, \"%ls\"\n", arquivo, versao, Texto(info, bloco, L"FileDescription"));
  }
  free(info);
  return falhas;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fputws(L"usage: RecursosVersao COPYRIGHT LIBRARY FILE...\n", stderr);
    return 2;
  }
  const wchar_t* biblioteca = argv[2];
  HMODULE c = LoadLibraryW(biblioteca);
  FuncaoVersao qvconsulta_versao =
      c != NULL ? (FuncaoVersao)(void (*)(void))GetProcAddress(c, "qvconsulta_versao") : NULL;
  if (qvconsulta_versao == NULL) {
    wprintf(L"cannot load qvconsulta_versao from %ls (error %lu)\n", biblioteca, GetLastError());
    return 1;
  }
  const char* texto = qvconsulta_versao();
  unsigned numeros[3];
  char resto;
  if (sscanf(texto, "%u.%u.%u%c", &numeros[0], &numeros[1], &numeros[2], &resto) != 3 ||
      numeros[0] > 0xFFFF || numeros[1] > 0xFFFF || numeros[2] > 0xFFFF) {
    printf("qvconsulta_versao() is \"%s\", not MAJOR.MINOR.PATCH\n", texto);
    return 1;
  }
  wchar_t versao[64];
  if (MultiByteToWideChar(CP_UTF8, 0, texto, -1, versao, 64) == 0) {
    printf("qvconsulta_versao() is too long: \"%s\"\n", texto);
    return 1;
  }

  int falhas = 0;
  for (int i = 3; i < argc; ++i) falhas += ConferirArquivo(argv[i], versao, numeros, argv[1]);
  return falhas == 0 ? 0 : 1;
}
