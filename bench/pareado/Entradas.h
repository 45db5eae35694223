// The parameter texts of the differential run: files read two ways, deep
// nesting, mutations of those texts, and generated objects that use every
// leniency of the reader.
#ifndef QVCONSULTA_BENCH_PAREADO_ENTRADAS_H_
#define QVCONSULTA_BENCH_PAREADO_ENTRADAS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Operacoes.h"

namespace pareado {

// Receives each text with the name of the set it belongs to.
using Receptor = std::function<void(std::string_view conjunto, std::u16string_view texto)>;

// Every file under `caminhos` (folders are read whole): its bytes as
// little-endian UTF-16 code units (an odd last byte left out), and its bytes
// as UTF-8, decoded when they are UTF-8, else one code unit per byte. Each
// text is also kept in `sementes`.
void Arquivos(const std::vector<std::string>& caminhos, std::vector<std::u16string>& sementes,
              const Receptor& receber);

// Arrays, objects and both mixed, nested 1, 10, ... up to `maximo` deep, closed
// and left open, alone and as a member's value in a parameter object.
void Aninhados(std::size_t maximo, const Receptor& receber);

// `por_semente` mutants of each seed: one to four edits among replacing,
// inserting or deleting a code unit (mostly one the reader gives a meaning
// to), doubling or dropping a stretch, cutting the text short.
void Mutacoes(const std::vector<std::u16string>& sementes, std::size_t por_semente,
              std::mt19937_64& aleatorio, const Receptor& receber);

// `quantos` parameter objects. Half give the fields in their order, mostly
// with values that convert, now and then a member twice or one of no field
// between them; the others any members: field names, near misses and other
// names, given twice at times. Values of every kind, numbers at the edges of
// the conversions, strings with every escape, surrogate pairs escaped and
// raw, unpaired surrogates, strings that read as numbers, key lists of up to
// 80 keys; comments, blanks, trailing commas, nested values; now and then
// cut short or followed by more text.
void Geradas(std::size_t quantos, const std::vector<Campo>& campos, std::mt19937_64& aleatorio,
             const Receptor& receber);

}  // namespace pareado

#endif  // QVCONSULTA_BENCH_PAREADO_ENTRADAS_H_
