// The TC4 and CSV line parsers against the bare number conversion of the same fields: the
// parsers' own cost (trimming, syntax checks, channel naming) should stay within twice it.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/parsers/csv_parser.hpp"
#include "hardware/parsers/tc4_parser.hpp"

namespace {

using quillmor::hardware::CsvParser;
using quillmor::hardware::Tc4Parser;

const std::string kTc4Line = "24.8,187.3,205.9,0.0,0.0,55,40,220\r\n";
const std::string kCsvLine = "187.3,205.9,198.4,24.8,210.1,176.0\r\n";

// Splits at commas and converts every field, the least any parser must do.
double from_chars_reference(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::vector<double> values;
  values.reserve(8);
  std::size_t start = 0;
  while (true) {
    std::size_t comma = line.find(',', start);
    std::string_view field = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    double v = 0;
    std::from_chars(field.data(), field.data() + field.size(), v);
    values.push_back(v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return values.back();
}

void Tc4Ours(benchmark::State& state) {
  Tc4Parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(parser.parse_line(kTc4Line));
}
void Tc4Reference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(from_chars_reference(kTc4Line));
}
void CsvOurs(benchmark::State& state) {
  CsvParser parser(',');
  for (auto _ : state) benchmark::DoNotOptimize(parser.parse_line(kCsvLine));
}
void CsvReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(from_chars_reference(kCsvLine));
}

BENCHMARK(Tc4Ours)->Name("Tc4Line/ours");
BENCHMARK(Tc4Reference)->Name("Tc4Line/reference");
BENCHMARK(CsvOurs)->Name("CsvLine/ours");
BENCHMARK(CsvReference)->Name("CsvLine/reference");

}  // namespace

BENCHMARK_MAIN();
